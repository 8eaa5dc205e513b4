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

QString skipped(const QList<std::pair<QList<int>, QString>> &reasons, const QList<Refused> &refused)
{
    qsizetype count = 0;
    QStringList why;
    auto add = [&](const QList<int> &rows, const QString &words) {
        if (rows.isEmpty()) return;
        count += rows.size();
        why << list(rows) + words;
    };
    for (const auto &[rows, words] : reasons) add(rows, words);
    QList<int> refusedRows;
    for (const Refused &r : refused) refusedRows << r.row;
    add(refusedRows, QStringLiteral("没有保存"));
    if (count == 0) return QString();
    QString text = QStringLiteral("跳过%1行：%2。").arg(count).arg(why.join(u'，'));
    if (!refused.isEmpty()) text += QStringLiteral("第%1行没有保存的原因：%2").arg(refused.first().row).arg(refused.first().why);
    return text;
}

}
