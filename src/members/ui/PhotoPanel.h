#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QWidget>

class QComboBox;
class QLabel;
class QPushButton;
class QCamera;
class QMediaCaptureSession;
class QVideoSink;

// The member photo of the card-issue screen: a camera with live view and
// snapshot, a picture file, or nothing.
class PhotoPanel : public QWidget {
    Q_OBJECT
public:
    explicit PhotoPanel(QWidget *parent = nullptr);
    ~PhotoPanel() override;

    // A member photo is kept no larger than this: it is shown at 150×180. A
    // picture file decodes scaled down to it, a camera's snapshot is scaled.
    static constexpr QSize Room{600, 720};

    bool hasPhoto() const { return !photo_.isNull(); }
    QImage photo() const { return photo_; }
    void setPhoto(const QImage &image);
    // A stored photo's JPEG; none when empty or it does not decode.
    void setStored(const QByteArray &jpeg);
    void clear();

    QComboBox *cameraList() const { return cameras_; }
    QLabel *cameraView() const { return view_; }
    QLabel *photoView() const { return photoView_; }
    QPushButton *connectButton() const { return connect_; }
    QPushButton *disconnectButton() const { return disconnect_; }
    QPushButton *snapshotButton() const { return snapshot_; }
    QPushButton *chooseButton() const { return choose_; }
    QPushButton *clearButton() const { return clear_; }

    void connectCamera();
    void disconnectCamera();
    void snapshot();
    void chooseFile();

private:
    void fillCameras();

    QComboBox *cameras_;
    QLabel *view_, *photoView_;
    QPushButton *connect_, *disconnect_, *snapshot_, *choose_, *clear_;
    QImage photo_;
    QImage lastFrame_;
    QCamera *camera_ = nullptr;
    QMediaCaptureSession *session_ = nullptr;
    QVideoSink *sink_ = nullptr;
};
