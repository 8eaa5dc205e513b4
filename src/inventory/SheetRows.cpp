#include "inventory/SheetRows.h"

#include <QStringList>

namespace {

// "第3、5行", the first ten of a long list followed by the count.
QString list(const QList<int> &rows)
{
    QStringList shown;
    for (int i = 0; i < rows.size() && i < 10; ++i) shown << QString::number(rows[i]);
    QString text = QStringLiteral("第%1行").arg(shown.join(u'、'));
    if (rows.size() > 10) text += QStringLiteral("等共%1行").arg(rows.size());
    return text;
}

} // namespace

namespace SheetRows {

QString skipped(const QList<std::pair<QList<int>, QString>> &reasons)
{
    qsizetype count = 0;
    QStringList why;
    for (const auto &[rows, words] : reasons) {
        if (rows.isEmpty()) continue;
        count += rows.size();
        why << list(rows) + words;
    }
    if (count == 0) return QString();
    return QStringLiteral("跳过%1行：%2。").arg(count).arg(why.join(u'，'));
}

}
