/*
 * Measures text with font metrics and turns the result into a minimum width or a smaller font.
 * widenToText and widenToTitle take the larger of the need and the minimum already set, so they do
 * not shrink a window or box; a message box gets a spacer in its grid instead. Pick lists go the
 * other way: an application-wide event filter catches their Show events and lets the wide ones
 * give up room.
 */
#include "core/ui/TextFit.h"

#include "core/ui/GridCells.h"

#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFontMetrics>
#include <QGridLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QSize>
#include <QStyle>
#include <QStyleOptionFrame>

namespace TextFit {

namespace {
class PickListWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            if (auto *box = qobject_cast<QComboBox *>(o)) yieldWidth(box);
        return false;
    }
};
}

void widenToText(QLineEdit *box, const QString &sample)
{
    const QString text = sample.isEmpty() ? box->text() : sample;
    QStyleOptionFrame opt;
    opt.initFrom(box);
    opt.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, box);
    const QSize need = box->style()->sizeFromContents(
        QStyle::CT_LineEdit, &opt, QSize(box->fontMetrics().horizontalAdvance(text) + 8, box->fontMetrics().height()), box);
    box->setMinimumWidth(std::max(box->minimumWidth(), need.width()));
}

void widenToTitle(QWidget *window)
{
    // The title bar's font is the desktop's; the application font stands in
    // for it. The desktop adds the program's name; room for the icon and
    // three window buttons.
    QString title = window->windowTitle();
    if (!QApplication::applicationDisplayName().isEmpty()) title += QStringLiteral(" — ") + QApplication::applicationDisplayName();
    const QFontMetrics fm(QApplication::font("QMdiSubWindowTitleBar"));
    // A title 200 pixels wide in a font 16 high needs 200 + 64 + 120 = 384.
    const int need = fm.horizontalAdvance(title) + 4 * fm.height() + 120;
    // A message box fixes its own size from its layout when shown.
    if (auto *box = qobject_cast<QMessageBox *>(window)) {
        if (auto *grid = qobject_cast<QGridLayout *>(box->layout()))
            grid->addItem(new QSpacerItem(need, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                          grid->columnCount());
        return;
    }
    window->setMinimumWidth(std::max(window->minimumWidth(), need));
}

// Goes down a point at a time until the text takes at most nine tenths of the width: a room of 200
// leaves 180. It stops at 8 points even if the text is still wider, and the room's height plays no
// part.
QFont fitting(QFont font, const QString &text, const QSize &room)
{
    const int width = room.width() * 9 / 10;
    while (font.pointSize() > 8 && QFontMetrics(font).horizontalAdvance(text) > width)
        font.setPointSize(font.pointSize() - 1);
    return font;
}

void narrowToCaption(QPushButton *button)
{
    button->setMinimumWidth(button->fontMetrics().horizontalAdvance(button->text()) + 24);
}

// An explicit minimum width overrides the one from the size hint, which is what lets a layout
// squeeze the box. A minimum already set is kept, so showing the same box again changes nothing.
void yieldWidth(QComboBox *box, int chars)
{
    const int room = box->fontMetrics().horizontalAdvance(QString(chars, QChar(0x6C49)));
    if (box->minimumWidth() > 0 || box->sizeHint().width() <= room) return;
    box->setMinimumWidth(room);
    GridCells::widenList(box);
}

void keepPickListsInRoom(QApplication &app)
{
    app.installEventFilter(new PickListWatcher(&app));
}

}
