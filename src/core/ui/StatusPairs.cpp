#include "core/ui/StatusPairs.h"

#include <QLabel>
#include <QStatusBar>

namespace StatusPairs {

QList<QLabel *> add(QStatusBar *bar, const QStringList &captions)
{
    QList<QLabel *> values;
    for (const QString &c : captions) {
        bar->addWidget(new QLabel(c, bar));
        auto *v = new QLabel(QStringLiteral("0"), bar);
        v->setMinimumWidth(80);
        bar->addWidget(v);
        values << v;
    }
    return values;
}

}
