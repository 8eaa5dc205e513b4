/*
 * Reads and writes the stock phrases of y_nrb and the row of section titles in x_mcb. The phrase
 * readers share one column list, one ordering and one row loop, so all and of differ only in the
 * filter. Writing a phrase trims it, checks it and then replaces the same pair inside a
 * transaction. The titles work on fixed columns mc1 to mc10, where the position in the list is the
 * column number.
 */
#include "admin/StockPhrases.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"

using db::Query;

namespace {
// Executes q itself, so the caller must have bound every parameter before. Columns are fetched by
// name: the select has to supply iid, bt and nr.
QList<StockPhrases::Phrase> readStockPhrases(Query &q)
{
    QList<StockPhrases::Phrase> out;
    q.exec();
    while (q.next())
        out << StockPhrases::Phrase{q.integer(QStringLiteral("iid")), q.text(QStringLiteral("bt")),
                                    q.text(QStringLiteral("nr"))};
    return out;
}

// The dialect supplies the text ordering of bt and nr; iid comes last so that equal pairs still
// have a fixed order. The leading space lets the clause be appended straight to a select.
QString order(db::Database &db)
{
    const db::Dialect &d = db.dialect();
    return QStringLiteral(" order by %1, %2, iid").arg(d.orderByText(QStringLiteral("bt")), d.orderByText(QStringLiteral("nr")));
}
}

QStringList StockPhrases::categories()
{
    return {QStringLiteral("工作单位"), QStringLiteral("籍贯"), QStringLiteral("文化程度"), QStringLiteral("职业"),
            QStringLiteral("住址")};
}

QList<StockPhrases::Phrase> StockPhrases::all(db::Database &db)
{
    Query q(db, QStringLiteral("select iid, bt, nr from y_nrb") + order(db));
    return readStockPhrases(q);
}

// The category is trimmed because save stores it trimmed; " 职业 " finds the rows of 职业.
QList<StockPhrases::Phrase> StockPhrases::of(db::Database &db, const QString &category)
{
    Query q(db, QStringLiteral("select iid, bt, nr from y_nrb where bt = :bt") + order(db));
    q.bind(QStringLiteral("bt"), category.trimmed());
    return readStockPhrases(q);
}

QString StockPhrases::save(db::Database &db, const QString &category, const QString &phrase)
{
    const QString bt = category.trimmed(), nr = phrase.trimmed();
    if (bt.isEmpty()) return QStringLiteral("标志不能为空！");
    if (nr.isEmpty()) return QStringLiteral("内容不能为空！");
    // Delete and insert belong together: without the transaction a failing insert would lose the
    // old phrase. The row inserted is a new one, so an iid the caller read earlier may no longer
    // find this phrase.
    db::Transaction t(db);
    Query(db, QStringLiteral("delete from y_nrb where bt = :bt and nr = :nr"))
        .bind(QStringLiteral("bt"), bt)
        .bind(QStringLiteral("nr"), nr)
        .exec();
    Query(db, QStringLiteral("insert into y_nrb(bt, nr) values(:bt, :nr)"))
        .bind(QStringLiteral("bt"), bt)
        .bind(QStringLiteral("nr"), nr)
        .exec();
    t.commit();
    return QString();
}

void StockPhrases::remove(db::Database &db, qint64 iid)
{
    Query(db, QStringLiteral("delete from y_nrb where iid = :iid")).bind(QStringLiteral("iid"), iid).exec();
}

QStringList StockPhrases::sectionTitles(db::Database &db)
{
    Query q(db, QStringLiteral("select mc1, mc2, mc3, mc4, mc5, mc6, mc7, mc8, mc9, mc10 from x_mcb"));
    q.exec();
    QStringList out;
    // No row gives an empty list, not ten empty titles.
    if (!q.next()) return out;
    for (int i = 1; i <= 10; ++i) out << q.text(QStringLiteral("mc%1").arg(i));
    return out;
}

QString StockPhrases::saveSectionTitles(db::Database &db, const QStringList &titles)
{
    Query q(db, QStringLiteral("update x_mcb set mc1 = :mc1, mc2 = :mc2, mc3 = :mc3, mc4 = :mc4, mc5 = :mc5, "
                               "mc6 = :mc6, mc7 = :mc7, mc8 = :mc8, mc9 = :mc9, mc10 = :mc10"));
    // A short list is filled up with empty text: with eight titles, mc9 and mc10 are stored empty.
    // Entries after the tenth are ignored.
    for (int i = 1; i <= 10; ++i) q.bind(QStringLiteral("mc%1").arg(i), titles.value(i - 1, QStringLiteral("")));
    q.exec();
    return QStringLiteral("保存成功！");
}

QStringList StockPhrases::defaultSectionTitles()
{
    return {QStringLiteral("主诉"),     QStringLiteral("现病史"),   QStringLiteral("即往史"),
            QStringLiteral("体格检查"), QStringLiteral("专科检查"), QStringLiteral("临床功能检查"),
            QStringLiteral("中医诊断"), QStringLiteral("中医论治"), QStringLiteral("针灸推拿"),
            QStringLiteral("临床治愈")};
}
