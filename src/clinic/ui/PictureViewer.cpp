/*
 * Shows one picture in a graphics scene and lets the user zoom, select, drag, turn and edit it.
 * image_ holds the current picture, and the scene item shows a pixmap made from it. Each edit goes
 * through apply(), which keeps the former picture for undo() and calls showImage(); undo() and
 * redo() move pictures between the two lists in the same way. Wheel and mouse events reach
 * eventFilter() through the view's viewport. Zoom changes only the view, dragging and turning
 * change only the item, and none of them touches image_.
 */
#include "clinic/ui/PictureViewer.h"

#include "clinic/PictureEdits.h"
#include "core/ui/EnterKeys.h"

#include <QCheckBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

PictureViewer::PictureViewer(const QImage &image, QWidget *parent) : QDialog(parent), image_(image)
{
    setWindowTitle(QStringLiteral("图片(放大查看)"));
    setWindowState(Qt::WindowMaximized);
    scene_ = new QGraphicsScene(this);
    item_ = scene_->addPixmap(QPixmap());
    item_->setTransformationMode(Qt::SmoothTransformation);
    band_ = scene_->addRect(QRectF(), QPen(Qt::DashLine));
    band_->setVisible(false);
    view = new QGraphicsView(scene_, this);
    // Installed on the viewport, because that is the widget of a graphics view which receives the
    // wheel and mouse events.
    view->viewport()->installEventFilter(this);
    rotateButton = new QPushButton(QStringLiteral("旋转并拖动图片"), this);
    rotateButton->setCheckable(true);
    autoFit = new QCheckBox(QStringLiteral("自动比例"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);

    // The tool panel: built, but not shown.
    toolPanel = new QWidget(this);
    auto *tools = new QGridLayout(toolPanel);
    auto *brightness = new QSlider(Qt::Horizontal, toolPanel);
    brightness->setRange(-255, 255);
    auto *greyButton = new QPushButton(QStringLiteral("灰暗"), toolPanel);
    auto *whiteButton = new QPushButton(QStringLiteral("变白"), toolPanel);
    auto *satBox = new QLineEdit(QStringLiteral("10"), toolPanel);
    auto *lumBox = new QLineEdit(QStringLiteral("30"), toolPanel);
    auto *lumSatButton = new QPushButton(QStringLiteral("开始调节"), toolPanel);
    auto *rangeBox = new QLineEdit(QStringLiteral("30"), toolPanel);
    auto *contrastButton = new QPushButton(QStringLiteral("开始调节"), toolPanel);
    auto *cropButton = new QPushButton(QStringLiteral("剪切选中区域照片"), toolPanel);
    auto *undoButton = new QPushButton(QStringLiteral("返回上一步"), toolPanel);
    auto *redoButton = new QPushButton(QStringLiteral("向下一步"), toolPanel);
    tools->addWidget(new QLabel(QStringLiteral("亮度调节"), toolPanel), 0, 0);
    tools->addWidget(brightness, 0, 1, 1, 3);
    tools->addWidget(greyButton, 1, 0);
    tools->addWidget(whiteButton, 1, 1);
    tools->addWidget(new QLabel(QStringLiteral("饱和度(0..100)"), toolPanel), 2, 0);
    tools->addWidget(satBox, 2, 1);
    tools->addWidget(new QLabel(QStringLiteral("亮度(0..100)"), toolPanel), 2, 2);
    tools->addWidget(lumBox, 2, 3);
    tools->addWidget(lumSatButton, 2, 4);
    tools->addWidget(new QLabel(QStringLiteral("范围(0..100)"), toolPanel), 3, 0);
    tools->addWidget(rangeBox, 3, 1);
    tools->addWidget(contrastButton, 3, 4);
    tools->addWidget(cropButton, 4, 0);
    tools->addWidget(undoButton, 4, 1);
    tools->addWidget(redoButton, 4, 2);
    toolPanel->setVisible(false);
    // Turns a percentage into a fraction: "30" gives 0.3. Text that is not a whole number counts
    // as 0.
    auto number = [](QLineEdit *box) {
        bool ok = false;
        const int v = box->text().toInt(&ok);
        return ok ? v / 100.0 : 0.0;
    };
    // The brightness track offsets the display only; the picture stays as it is.
    connect(brightness, &QSlider::valueChanged, this, [this](int v) {
        // Each slider position is worked out from image_ and not from the pixmap on show, so the
        // offsets do not add up. The next showImage() brings back the picture without the offset.
        item_->setPixmap(QPixmap::fromImage(PictureEdits::offsetChannels(image_, v, v, v)));
    });
    connect(greyButton, &QPushButton::clicked, this, [this] { apply(PictureEdits::greyWorld(image_)); });
    connect(whiteButton, &QPushButton::clicked, this, [this] { apply(PictureEdits::autoWhiteBalance(image_)); });
    // The boxes and `number` are locals of the constructor, so the lambda has to copy them to use
    // them after it has returned.
    connect(lumSatButton, &QPushButton::clicked, this, [=, this] {
        apply(PictureEdits::luminositySaturation(image_, number(satBox), number(lumBox)));
    });
    connect(contrastButton, &QPushButton::clicked, this,
            [=, this] { apply(PictureEdits::contrast(image_, number(rangeBox))); });
    connect(cropButton, &QPushButton::clicked, this, &PictureViewer::crop);
    connect(undoButton, &QPushButton::clicked, this, &PictureViewer::undo);
    connect(redoButton, &QPushButton::clicked, this, &PictureViewer::redo);

    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("提示：滚动鼠标中间的滚轮可以对图片放大和缩小！"), this));
    top->addWidget(rotateButton);
    top->addWidget(autoFit);
    top->addWidget(backButton);
    top->addStretch();
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(view, 1);
    all->addWidget(toolPanel);

    // The viewer starts in Mode::Select; releasing the button switches to Move.
    connect(rotateButton, &QPushButton::toggled, this, [this](bool on) { mode_ = on ? Mode::Rotate : Mode::Move; });
    connect(autoFit, &QCheckBox::toggled, this, &PictureViewer::setAutoFit);
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    showImage();
    setZoom(50);
    setUpEnterKeys(this, EnterKeys::Nothing);
}

void PictureViewer::showImage()
{
    item_->setPixmap(QPixmap::fromImage(image_));
    // Set after the pixmap, as the centre depends on its size. Rotation then turns the picture
    // about its middle.
    item_->setTransformOriginPoint(item_->boundingRect().center());
    // Covers both the place where the item now lies, moved or turned, and the picture's original
    // place at the origin.
    scene_->setSceneRect(item_->sceneBoundingRect().united(QRectF(0, 0, image_.width(), image_.height())));
    // The selection is in pixels of the former picture, so it is dropped with it.
    setSelection(QRect());
}

void PictureViewer::setZoom(int percent)
{
    // Keeps the scale above zero. setTransform() replaces the former scale, so calls do not
    // multiply: 50 is always half size.
    zoom_ = std::clamp(percent, 1, 3200);
    view->setTransform(QTransform::fromScale(zoom_ / 100.0, zoom_ / 100.0));
}

void PictureViewer::setAutoFit(bool on)
{
    if (on) {
        view->fitInView(item_, Qt::KeepAspectRatio);
        // The scale chosen by fitInView() is read back as a whole percentage: 0.374 becomes 37.
        // Switching the fit off then continues from that zoom.
        zoom_ = int(std::lround(view->transform().m11() * 100));
        autoFit->setText(QStringLiteral("自动比例(%1%)").arg(zoom_));
    } else {
        autoFit->setText(QStringLiteral("自动比例"));
        setZoom(zoom_);
    }
}

void PictureViewer::setSelection(const QRect &area)
{
    // normalized() accepts a drag in any direction, and the cut with the picture keeps the area
    // inside it: in a 100 x 100 picture an area at (80, 10) of 50 x 20 becomes 20 x 20. An area
    // wholly outside becomes empty, which hides the band.
    selection_ = area.normalized().intersected(image_.rect());
    // The selection stays in picture pixels while the band is drawn in the scene. For a turned
    // picture the band is the upright rectangle around the turned area.
    band_->setRect(item_->mapRectToScene(QRectF(selection_)));
    band_->setVisible(!selection_.isEmpty());
}

void PictureViewer::apply(const QImage &next)
{
    undo_ << image_;
    // The undone pictures followed from the one now being replaced, so they cannot be redone after
    // a new edit.
    redo_.clear();
    image_ = next;
    showImage();
}

void PictureViewer::crop()
{
    if (selection_.isEmpty()) return;
    apply(PictureEdits::crop(image_, selection_));
}

void PictureViewer::undo()
{
    if (undo_.isEmpty()) return;
    // The current picture must be saved before it is overwritten. After an edit from A to B, undo
    // shows A and leaves B in redo_ for redo() to take back.
    redo_ << image_;
    image_ = undo_.takeLast();
    showImage();
}

void PictureViewer::redo()
{
    if (redo_.isEmpty()) return;
    undo_ << image_;
    image_ = redo_.takeLast();
    showImage();
}

bool PictureViewer::eventFilter(QObject *o, QEvent *e)
{
    if (o != view->viewport()) return QDialog::eventFilter(o, e);
    switch (e->type()) {
    case QEvent::Wheel: {
        // With automatic scale on, the wheel is swallowed so that the fitted size stays.
        if (autoFit->isChecked()) return true;
        // One notch of a usual wheel is 120, and smaller turns give 0 steps. Each step is a factor
        // of 1.25, cut to a whole percentage: from 50 up to 62, or down to 40.
        const int steps = static_cast<QWheelEvent *>(e)->angleDelta().y() / 120;
        if (steps != 0) setZoom(int(zoom_ * std::pow(1.25, steps)));
        return true;
    }
    case QEvent::MouseButtonPress: {
        pressAt_ = view->mapToScene(static_cast<QMouseEvent *>(e)->position().toPoint());
        dragging_ = true;
        return true;
    }
    case QEvent::MouseMove: {
        if (!dragging_) return false;
        const QPointF at = view->mapToScene(static_cast<QMouseEvent *>(e)->position().toPoint());
        if (mode_ == Mode::Select) {
            // pressAt_ stays at the first point, so the area stretches from there. Mapping to the
            // item gives picture pixels even when the picture was moved or turned.
            setSelection(QRectF(item_->mapFromScene(pressAt_), item_->mapFromScene(at)).toRect());
        } else if (mode_ == Mode::Move) {
            item_->moveBy(at.x() - pressAt_.x(), at.y() - pressAt_.y());
            // Moving on the start point makes the next event add only the distance since this one.
            pressAt_ = at;
        } else {
            const QPointF c = item_->sceneBoundingRect().center();
            // Turns by the angle the mouse has travelled around the picture's centre. From right
            // of the centre (0) to straight below (90) adds 90 degrees, clockwise since y grows
            // downwards. Crossing the left side, from 179 to -179, adds -358, which looks the same
            // as +2.
            const double a0 = qRadiansToDegrees(std::atan2(pressAt_.y() - c.y(), pressAt_.x() - c.x()));
            const double a1 = qRadiansToDegrees(std::atan2(at.y() - c.y(), at.x() - c.x()));
            item_->setRotation(item_->rotation() + a1 - a0);
            pressAt_ = at;
        }
        return true;
    }
    case QEvent::MouseButtonRelease:
        dragging_ = false;
        return true;
    default:
        return false;
    }
}
