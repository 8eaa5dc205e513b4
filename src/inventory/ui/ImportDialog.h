#pragma once

#include <QDialog>
#include <functional>

class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QVBoxLayout;

// The shape the goods and supplier imports share: a link to the folder of
// sample sheets, an import button and a progress bar along the bottom.
class ImportDialog : public QDialog {
    Q_OBJECT
public:
    QLabel *formatLink() const { return link_; }
    QPushButton *importButton() const { return import_; }
    QProgressBar *progress() const { return progress_; }

    // Heard after a finished import (the caller refreshes its list); its own
    // errors are ignored.
    std::function<void()> onImported;

    // Opens the folder of sample sheets with the desktop's file manager.
    static void openSamples();

protected:
    ImportDialog(const QString &title, const QString &linkText, const QString &buttonText, QWidget *parent);
    QVBoxLayout *body() const { return body_; }
    // What an import that finished stored: its rows, and a line to add to
    // its message (rows left out) or nothing.
    struct Imported {
        int rows = 0;
        QString note;
    };
    // Runs the import of the chosen file; returns normally when it finished.
    virtual Imported importFile(const QString &fileName) = 0;
    // Checks before the file dialog; false stops.
    virtual bool ready() { return true; }
    void advance(int done, int total);

private:
    void run();
    QLabel *link_;
    QPushButton *import_;
    QProgressBar *progress_;
    QVBoxLayout *body_;
};
