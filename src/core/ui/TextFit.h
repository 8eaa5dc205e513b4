#pragma once

#include <QFont>
#include <QString>

class QLineEdit;
class QSize;
class QWidget;

// Boxes, titles and captions sized from the text they show, so none is cut.
namespace TextFit {

// A box at least as wide as `sample` (its own text when empty) with its
// frame and caret.
void widenToText(QLineEdit *box, const QString &sample = QString());
// A window at least as wide as its title needs in the title bar, beside the
// icon and the window buttons.
void widenToTitle(QWidget *window);
// `font` made smaller, when needed, until `text` fits `room` on one line with
// a margin on each side.
QFont fitting(QFont font, const QString &text, const QSize &room);

}
