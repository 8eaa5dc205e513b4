#pragma once

#include <QList>
#include <QStringList>

class QLabel;
class QStatusBar;

namespace StatusPairs {

// Caption and value pairs on a status bar; returns the value labels, each "0".
QList<QLabel *> add(QStatusBar *bar, const QStringList &captions);

}
