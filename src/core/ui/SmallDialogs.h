#pragma once

#include <QDate>
#include <QDialog>
#include <QString>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// The password typed into DiscountPasswordDialog; empty means nothing was
// accepted.
extern QString DiscountPasswordEntry;

// TForminputbox: the password asked before a manual discount at checkout.
class DiscountPasswordDialog : public QDialog {
    Q_OBJECT
public:
    explicit DiscountPasswordDialog(QWidget *parent = nullptr);
    QLineEdit *box() const { return box_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *backButton() const { return back_; }

    // Empties DiscountPasswordEntry, shows the dialog and returns the entry.
    static QString ask(QWidget *parent);

protected:
    void showEvent(QShowEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *box_;
    QPushButton *ok_;
    QPushButton *back_;
};

// TFormfdxx ("编辑显示信息"): one section of a medical record in a large box.
class TextZoomDialog : public QDialog {
    Q_OBJECT
public:
    TextZoomDialog(const QString &cardNumber, const QString &memberName, const QString &sectionTitle,
                   const QString &text, QWidget *parent = nullptr);
    QPlainTextEdit *textArea() const { return text_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *backButton() const { return back_; }

    // Shows the section; after "确定" its text is written back into `text`.
    static bool edit(QWidget *parent, const QString &cardNumber, const QString &memberName,
                     const QString &sectionTitle, QString &text);

private:
    QPlainTextEdit *text_;
    QPushButton *ok_;
    QPushButton *back_;
};

// TFormcdrts ("重打提示"): the card or record number and the day of the
// vouchers to print again.
class ReprintDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReprintDialog(const QString &number, QWidget *parent = nullptr);
    QLineEdit *numberBox() const { return number_; }
    QLineEdit *dateBox() const { return date_; }
    QPushButton *chooseButton() const { return choose_; }
    QPushButton *okButton() const { return ok_; }
    QString number() const;
    // The date box read as a date; invalid when it does not hold one.
    QDate date() const;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QLineEdit *number_;
    QLineEdit *date_;
    QPushButton *choose_;
    QPushButton *ok_;
};
