#pragma once

#include <QDate>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

// A date box ("yyyy-mm-dd") with its ">>>" button, visible only while the box
// has the focus, that opens the date picker.
class DateBox : public QWidget {
    Q_OBJECT
public:
    explicit DateBox(QWidget *parent = nullptr, const QString &buttonText = QStringLiteral(">>>"));

    QDate date() const;
    void setDate(const QDate &d);
    QString text() const { return edit_->text(); }
    void setText(const QString &t) { edit_->setText(t); }
    QLineEdit *edit() const { return edit_; }
    QPushButton *button() const { return button_; }

    // The picker: shows a calendar on `initial` and returns the chosen date, or
    // an invalid date when cancelled. The shared date picker unless replaced.
    static void setPicker(std::function<QDate(QWidget *parent, const QDate &initial)> picker);
    void pick();

signals:
    // A date was chosen in the picker (not emitted when it was cancelled).
    void picked(const QDate &date);

private:
    QLineEdit *edit_;
    QPushButton *button_;
};

// Enter moves to the next box in every line edit, combo box and date box below
// `form`.
void installEnterMovesNext(QWidget *form);
