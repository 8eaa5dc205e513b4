#pragma once

#include "members/CardHistory.h"

#include <QDialog>
#include <QImage>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormzltpgl ("治疗图片管理"): a patient's treatment pictures.
class TreatmentPicturesDialog : public QDialog {
    Q_OBJECT
public:
    TreatmentPicturesDialog(const CardHistory::Holder &card, const QString &name, const QString &pictureTableNumber,
                            QWidget *parent = nullptr);

    void refresh();
    void choosePicture();
    void savePicture();
    void showRow(int row);
    void deletePicture();
    void downloadPicture();
    void enlarge();

    const QImage &preview() const { return image_; }
    bool previewFromFile() const { return fromFile_; }

    QTableWidget *grid;
    QLabel *previewLabel;
    QLineEdit *path, *title;
    QPushButton *chooseButton, *saveButton, *deleteButton, *downloadButton, *enlargeButton;

private:
    // Shows the picture of `bytes` decoded at the preview's size; the bytes
    // stay for the enlarged view and the download, which take it whole.
    void setPreview(const QByteArray &bytes, bool fromFile);

    CardHistory::Holder card_;
    QString name_, table_;
    QImage image_;
    QByteArray bytes_;
    bool fromFile_ = false;
};
