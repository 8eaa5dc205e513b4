/*
 * Paints the program's icon in code, a white V on a green rounded square, in six sizes.
 */
#include "core/ui/ProgramIcon.h"

#include <QFont>
#include <QPainter>
#include <QPixmap>

namespace {

QPixmap paintIcon(int size)
{
    QPixmap pm(size, size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(0x2e, 0x7d, 0x32));
    const qreal r = size * 0.18;
    p.drawRoundedRect(QRectF(0.5, 0.5, size - 1.0, size - 1.0), r, r);
    QFont f;
    f.setBold(true);
    // At size 32 the letter is 23 pixels and the corner radius 5.76.
    f.setPixelSize(int(size * 0.72));
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, size, size), Qt::AlignCenter, QStringLiteral("V"));
    return pm;
}

} // namespace

const QIcon &programIcon()
{
    // Built at the first call, which must follow the application object's creation: QPixmap needs
    // it.
    static const QIcon icon = [] {
        QIcon i;
        for (int size : {16, 24, 32, 48, 64, 128}) i.addPixmap(paintIcon(size));
        return i;
    }();
    return icon;
}
