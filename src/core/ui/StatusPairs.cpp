#include "core/ui/StatusPairs.h"

#include <QLabel>
#include <QStatusBar>

namespace StatusPairs {

QList<QLabel *> add(QStatusBar *bar, const QStringList &captions, const QString &initial, int valueWidth)
{
    QList<QLabel *> values;
    for (const QString &c : captions) {
        bar->addWidget(new QLabel(c, bar));
        auto *v = new QLabel(initial, bar);
        if (valueWidth > 0) v->setMinimumWidth(valueWidth);
        bar->addWidget(v);
        values << v;
    }
    return values;
}

}
