#pragma once

#include <QFont>
#include <QString>

class QApplication;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSize;
class QWidget;

// Boxes, titles and captions sized from the text they show, so none is cut.
namespace TextFit {

// A box at least as wide as `sample` (its own text when empty) with its
// frame and caret.
void widenToText(QLineEdit *box, const QString &sample = QString());
// A button that may be as narrow as its caption, below the style's usual
// least width: for rows of short captions beside the navigation bar of a
// 1024-wide screen.
void narrowToCaption(QPushButton *button);
// A window at least as wide as its title needs in the title bar, beside the
// icon and the window buttons.
void widenToTitle(QWidget *window);
// `font` made smaller, when needed, until `text` fits `room` on one line with
// a margin on each side.
QFont fitting(QFont font, const QString &text, const QSize &room);
// A pick list wider than `chars` characters (long names from the data) may
// give up width down to that when its window lacks room, and still opens as
// wide as its longest entry.
void yieldWidth(QComboBox *box, int chars = 14);
// Does yieldWidth for every pick list of the program as it is shown.
void keepPickListsInRoom(QApplication &app);

}
