#pragma once

#include <QDialog>
#include <QImage>
#include <QList>

class QCheckBox;
class QGraphicsPixmapItem;
class QGraphicsRectItem;
class QGraphicsScene;
class QGraphicsView;
class QLabel;
class QPushButton;
class QWidget;

// TFormtpbj ("图片(放大查看)"): one treatment picture enlarged; the wheel zooms,
// the mouse selects an area, drags or turns the picture.
class PictureViewer : public QDialog {
    Q_OBJECT
public:
    explicit PictureViewer(const QImage &image, QWidget *parent = nullptr);

    enum class Mode { Select, Move, Rotate };
    Mode mode() const { return mode_; }
    int zoomPercent() const { return zoom_; }
    void setZoom(int percent);
    void setAutoFit(bool on);
    QRect selection() const { return selection_; }
    void setSelection(const QRect &area);

    // The tool panel's operations (the panel stays hidden as designed).
    const QImage &image() const { return image_; }
    void crop();
    void apply(const QImage &next);
    void undo();
    void redo();

    QGraphicsView *view;
    QPushButton *rotateButton, *backButton;
    QCheckBox *autoFit;
    QWidget *toolPanel;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void showImage();

    QImage image_;
    QList<QImage> undo_, redo_;
    QGraphicsScene *scene_;
    QGraphicsPixmapItem *item_;
    QGraphicsRectItem *band_;
    Mode mode_ = Mode::Select;
    int zoom_ = 50;
    QRect selection_;
    QPointF pressAt_;
    bool dragging_ = false;
};
