#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

// TFormxgt ("修改"): the new caption of a category.
class CategoryCaptionDialog : public QDialog {
    Q_OBJECT
public:
    explicit CategoryCaptionDialog(const QString &caption, QWidget *parent = nullptr);
    QLineEdit *captionBox() const { return caption_; }
    QPushButton *okButton() const { return ok_; }

private:
    QLineEdit *caption_;
    QPushButton *ok_;
};
