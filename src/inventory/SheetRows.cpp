/*
 * Builds the messages that tell a user which sheet rows an import left out, and runs the row
 * writes themselves. skipped() gathers the row lists and their reasons into one sentence, whose
 * result can serve as the note of nothingImported(). write() hands the rows to db::writeRows and,
 * when that stops early, rethrows the error with the sheet rows reached added to its message.
 */
#include "inventory/SheetRows.h"

#include "core/db/RowBatches.h"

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
    // A list without rows adds neither words nor count. The lists are summed as they come, so a
    // row named in two of them counts twice.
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

QString nothingImported(const QString &note)
{
    // An empty sheet, or one of its header alone, is no success.
    return note.isEmpty() ? QStringLiteral("表格中没有可导入的数据，没有导入任何行。")
                          : QStringLiteral("没有导入任何行。\n") + note;
}

QString goOn(int next)
{
    return QStringLiteral("再次导入同一文件会把已导入的行再加一次：要接着导入，请在表格中删去第2行至第%1行，"
                          "从第%2行起再导入；或在单据中删除已导入的行，再导入整个文件。")
        .arg(next - 1)
        .arg(next);
}

int write(db::Database &db, int count, const std::function<bool(int)> &write,
          const std::function<void(int, const db::DbError &)> &refused, const std::function<void(int, int)> &progress,
          Again again)
{
    try {
        return db::writeRows(db, count, write, refused, progress);
    } catch (const db::RowsCutShort &e) {
        // Data row 0 is sheet row 2. With 8 rows passed, next is 10: the message says rows up to 9
        // are done and 10 onwards are not. The stored count is given apart, since a refused row is
        // passed without being stored.
        const int next = e.passed() + 2;
        const QString how = e.passed() == 0
                                ? QStringLiteral("没有导入任何行。")
                                : QStringLiteral("已导入%1行：表格第%2行及以前的行已处理，第%3行起没有导入。")
                                          .arg(e.stored())
                                          .arg(next - 1)
                                          .arg(next)
                                      + (again == Again::Keeps ? QStringLiteral("再次导入同一文件时，已导入的行不会重复。")
                                                               : goOn(next));
        throw db::DbError(e.kind(), QString(), e.message() + u'\n' + how);
    }
}

}
