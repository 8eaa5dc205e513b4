#pragma once

#include <QList>
#include <QStringList>

class QLabel;
class QStatusBar;

namespace StatusPairs {

// Caption and value pairs on a status bar; returns the value labels, each
// showing `initial` and at least `valueWidth` wide. Pairs that do not fit the
// bar's width go on to a further line, so large totals never widen the screen.
QList<QLabel *> add(QStatusBar *bar, const QStringList &captions, const QString &initial = QStringLiteral("0"),
                    int valueWidth = 80);

}
