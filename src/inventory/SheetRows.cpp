#include "inventory/SheetRows.h"

#include <QStringList>

namespace SheetRows {

QString list(const QList<int> &rows)
{
    QStringList shown;
    for (int i = 0; i < rows.size() && i < 10; ++i) shown << QString::number(rows[i]);
    QString text = QStringLiteral("第%1行").arg(shown.join(u'、'));
    if (rows.size() > 10) text += QStringLiteral("等共%1行").arg(rows.size());
    return text;
}

}
