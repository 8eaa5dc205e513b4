// Draws the table board's three state pictures (free, occupied, reserved)
// into the folder given as the only argument. Built and run by hand:
//   g++ -std=c++20 -fPIC draw_table_pictures.cpp $(pkg-config --cflags --libs Qt6Gui) -o draw
//   QT_QPA_PLATFORM=offscreen ./draw ../../resources/program/pic
#include <QDir>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPainterPath>

namespace {

// A round table seen from above with four chairs; `mark` draws what sits on it.
QImage table(QColor cloth, QColor chairs, const std::function<void(QPainter &)> &mark)
{
    QImage img(70, 70, QImage::Format_RGB32);
    img.fill(QColor(240, 202, 166));
    QPainter p(&img);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(chairs.darker(140), 1.5));
    p.setBrush(chairs);
    for (const QRectF &c : {QRectF(27, 2, 16, 11), QRectF(27, 57, 16, 11), QRectF(2, 27, 11, 16), QRectF(57, 27, 11, 16)})
        p.drawRoundedRect(c, 3, 3);
    p.setPen(QPen(cloth.darker(150), 2));
    p.setBrush(cloth);
    p.drawEllipse(QRectF(12, 12, 46, 46));
    p.setPen(QPen(Qt::white, 1, Qt::DashLine));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(QRectF(16, 16, 38, 38));
    mark(p);
    return img;
}

}

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    if (argc != 2) return 2;
    const QDir out(QString::fromLocal8Bit(argv[1]));

    // Free: an empty green table.
    table(QColor(92, 170, 92), QColor(200, 160, 110), [](QPainter &) {}).save(out.filePath("wr.bmp"));

    // Occupied: a red table with four plates and a teapot.
    table(QColor(200, 70, 60), QColor(150, 110, 70), [](QPainter &p) {
        p.setPen(QPen(QColor(120, 120, 120), 1));
        p.setBrush(Qt::white);
        for (const QPointF &c : {QPointF(35, 21), QPointF(35, 49), QPointF(21, 35), QPointF(49, 35)})
            p.drawEllipse(c, 5, 5);
        p.setBrush(QColor(250, 230, 150));
        p.drawEllipse(QPointF(35, 35), 6, 6);
    }).save(out.filePath("yr.bmp"));

    // Reserved: an orange table with a reservation card.
    table(QColor(235, 150, 40), QColor(200, 160, 110), [](QPainter &p) {
        QPainterPath card;
        card.addRoundedRect(QRectF(24, 27, 22, 16), 2, 2);
        p.setPen(QPen(QColor(90, 60, 20), 1));
        p.setBrush(Qt::white);
        p.drawPath(card);
        QFont f = p.font();
        f.setPixelSize(12);
        f.setBold(true);
        p.setFont(f);
        p.setPen(QColor(180, 30, 30));
        p.drawText(QRectF(24, 27, 22, 16), Qt::AlignCenter, QString::fromUtf8("订"));
    }).save(out.filePath("ydzt.bmp"));
    return 0;
}
