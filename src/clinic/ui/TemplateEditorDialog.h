#pragma once

#include <QDialog>
#include <QVariantMap>

class QComboBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// TFormxzmb ("编辑信息"): one record-section template.
class TemplateEditorDialog : public QDialog {
    Q_OBJECT
public:
    // `row` is the template to change; empty for new ones.
    explicit TemplateEditorDialog(const QVariantMap &row = {}, QWidget *parent = nullptr);

    void importFile();
    void save();

    QLineEdit *title, *code;
    QPlainTextEdit *content;
    QComboBox *category;
    QPushButton *importButton, *clearButton, *saveButton, *backButton;

signals:
    void saved();

private:
    bool editMode_;
};
