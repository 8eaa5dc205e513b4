/*
 * Gets a member photo from a camera, a picture file or stored bytes and keeps it, shrunk to fit
 * Room, in photo_. Camera frames arrive through a video sink into lastFrame_, and snapshot() turns
 * the latest one into the photo. All sources end in setPhoto(), which also updates the preview, so
 * the photo kept and the one shown change together. Built without VELMORA_HAVE_CAMERA, the panel
 * still works with files and stored pictures.
 */
#include "members/ui/PhotoPanel.h"

#include "core/PictureCheck.h"
#include "core/ProgramFolder.h"
#include "core/ui/Prompt.h"
#include "core/ui/TextFit.h"

#include <QComboBox>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#ifdef VELMORA_HAVE_CAMERA
#include <QCamera>
#include <QCameraDevice>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QVideoFrame>
#include <QVideoSink>
#endif

namespace {
void showScaled(QLabel *label, const QImage &image)
{
    // A null image empties the label. Others are fitted to it with their proportions kept: a
    // 640x480 frame fills the 200x150 view exactly.
    if (image.isNull()) label->clear();
    else label->setPixmap(QPixmap::fromImage(image.scaled(label->size(), Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}
}

PhotoPanel::PhotoPanel(QWidget *parent) : QWidget(parent)
{
    cameras_ = new QComboBox(this);
    view_ = new QLabel(this);
    view_->setFixedSize(200, 150);
    view_->setFrameShape(QFrame::Box);
    view_->setAlignment(Qt::AlignCenter);
    photoView_ = new QLabel(this);
    photoView_->setFixedSize(150, 180);
    photoView_->setFrameShape(QFrame::Box);
    photoView_->setAlignment(Qt::AlignCenter);
    connect_ = new QPushButton(QStringLiteral("连结摄像头"), this);
    disconnect_ = new QPushButton(QStringLiteral("断开"), this);
    snapshot_ = new QPushButton(QStringLiteral("拍照"), this);
    choose_ = new QPushButton(QStringLiteral("选择照片"), this);
    clear_ = new QPushButton(QStringLiteral("清除照片"), this);

    auto *camRow = new QHBoxLayout;
    camRow->addWidget(new QLabel(QStringLiteral("摄像设置"), this));
    camRow->addWidget(cameras_, 1);
    // As narrow as the picture above them, so that the card issue beside
    // them fits a 1024-wide screen.
    auto *camButtons = new QHBoxLayout;
    for (QPushButton *b : {connect_, disconnect_, snapshot_}) {
        TextFit::narrowToCaption(b);
        camButtons->addWidget(b);
    }
    auto *photoButtons = new QHBoxLayout;
    photoButtons->addWidget(choose_);
    photoButtons->addWidget(clear_);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(camRow);
    layout->addWidget(view_, 0, Qt::AlignHCenter);
    layout->addLayout(camButtons);
    auto *hint = new QLabel(QStringLiteral("提示:先点\"连结摄像头\"按钮，再点“拍照”按钮"), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);
    layout->addWidget(photoView_, 0, Qt::AlignHCenter);
    layout->addLayout(photoButtons);

    QObject::connect(connect_, &QPushButton::clicked, this, [this] { guarded(this, [this] { connectCamera(); }); });
    QObject::connect(disconnect_, &QPushButton::clicked, this, [this] { guarded(this, [this] { disconnectCamera(); }); });
    QObject::connect(snapshot_, &QPushButton::clicked, this, [this] { guarded(this, [this] { snapshot(); }); });
    QObject::connect(choose_, &QPushButton::clicked, this, [this] { guarded(this, [this] { chooseFile(); }); });
    QObject::connect(clear_, &QPushButton::clicked, this, [this] { clear(); });
    fillCameras();
}

PhotoPanel::~PhotoPanel()
{
    // Stops the camera while the panel's members still exist, since the frame handler writes to
    // lastFrame_ and view_.
    disconnectCamera();
}

void PhotoPanel::fillCameras()
{
    cameras_->clear();
#ifdef VELMORA_HAVE_CAMERA
    // The device id is kept with each entry, so connectCamera() can find the device without
    // relying on its name or position.
    for (const QCameraDevice &d : QMediaDevices::videoInputs()) cameras_->addItem(d.description(), d.id());
#endif
    const bool any = cameras_->count() > 0;
    if (!any) view_->setText(QStringLiteral("没有找到摄像头"));
    // With no camera, or none built in, the three camera buttons are off; choosing and clearing a
    // photo stay possible.
    for (QPushButton *b : {connect_, disconnect_, snapshot_}) b->setEnabled(any);
}

void PhotoPanel::connectCamera()
{
#ifdef VELMORA_HAVE_CAMERA
    // A camera already running is left alone, so a second click does not open another.
    if (camera_ || cameras_->currentIndex() < 0) return;
    const QByteArray id = cameras_->currentData().toByteArray();
    QCameraDevice device;
    // The devices are listed again because one may have been unplugged since the box was filled;
    // in that case device stays null and the error below is thrown.
    for (const QCameraDevice &d : QMediaDevices::videoInputs())
        if (d.id() == id) device = d;
    if (device.isNull()) throw std::runtime_error("没有找到摄像头");
    camera_ = new QCamera(device, this);
    session_ = new QMediaCaptureSession(this);
    sink_ = new QVideoSink(this);
    session_->setCamera(camera_);
    session_->setVideoSink(sink_);
    // Each new frame replaces the one before, so lastFrame_ holds just the latest.
    QObject::connect(sink_, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame &frame) {
        lastFrame_ = frame.toImage();
        showScaled(view_, lastFrame_);
    });
    camera_->start();
#endif
}

void PhotoPanel::disconnectCamera()
{
#ifdef VELMORA_HAVE_CAMERA
    if (camera_) camera_->stop();
    // The session goes first because it refers to the camera and the sink. Deleting a null pointer
    // does nothing, so this may run when no camera was connected.
    delete session_;
    delete camera_;
    delete sink_;
    // The null pointers let connectCamera() start again and keep a second call from deleting
    // twice.
    session_ = nullptr;
    camera_ = nullptr;
    sink_ = nullptr;
#endif
}

void PhotoPanel::snapshot()
{
    // No frame has arrived until the camera delivers its first, even if it was just connected.
    if (lastFrame_.isNull()) throw std::runtime_error("摄像头没有画面，请先连结摄像头");
    // The copy has its own pixels, apart from the frame the next one replaces.
    setPhoto(lastFrame_.copy());
}

// Loads a photo from a file the user picks. Cancelling keeps the present photo, while a file that
// cannot be opened or read as a picture clears it, so an old photo is not mistaken for the chosen
// one.
void PhotoPanel::chooseFile()
{
    const QString file = Prompt::get().openFileName(
        this, QStringLiteral("导入照片"), ProgramFolder::file(QStringLiteral("pic")),
        QStringLiteral("All (*.jpg *.jpeg *.bmp);;JPEG Image File (*.jpg);;JPEG Image File (*.jpeg);;Bitmaps (*.bmp)"));
    if (file.isEmpty()) return;
    QFile f(file);
    if (!f.exists() || !f.open(QIODevice::ReadOnly)) {
        clear();
        return;
    }
    const QByteArray bytes = f.readAll();
    f.close();
    try {
        setPhoto(PictureCheck::take(bytes, Room));
    } catch (const std::runtime_error &) {
        clear();
        // Passes the same exception on after clearing, so the caller still learns why the picture
        // was refused.
        throw;
    }
}

void PhotoPanel::setStored(const QByteArray &jpeg)
{
    // Empty bytes mean no photo and clear the panel without an attempt to decode them.
    setPhoto(jpeg.isEmpty() ? QImage() : PictureCheck::decodeToFit(jpeg, Room));
}

void PhotoPanel::setPhoto(const QImage &image)
{
    // One side over the limit is enough to shrink the picture; a smaller one is kept at its own
    // size. A null image measures 0 by 0, so it passes unchanged and empties the preview.
    const bool larger = image.width() > Room.width() || image.height() > Room.height();
    photo_ = larger ? image.scaled(Room, Qt::KeepAspectRatio, Qt::SmoothTransformation) : image;
    // Only the preview is scaled to the label: a 300x300 photo shows as 150x150 there, while
    // photo_ keeps its size.
    showScaled(photoView_, photo_);
}

void PhotoPanel::clear()
{
    setPhoto(QImage());
}
