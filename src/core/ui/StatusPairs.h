#pragma once

#include <QList>
#include <QStringList>

class QLabel;
class QStatusBar;

namespace StatusPairs {

// Caption and value pairs on a status bar; returns the value labels, each
// showing `initial` and at least `valueWidth` wide.
QList<QLabel *> add(QStatusBar *bar, const QStringList &captions, const QString &initial = QStringLiteral("0"),
                    int valueWidth = 80);

}
