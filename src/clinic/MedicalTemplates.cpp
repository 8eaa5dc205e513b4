/*
 * Looks up, saves and deletes rows of y_mbb, and reads text files for import. The three look-ups
 * share one condition and one runner, differing in how the typed text is turned into a pattern, in
 * the category restriction and in the order. Saving deletes and inserts in one transaction,
 * deriving the search code and the short extract from what is stored. Refusals are thrown before
 * anything is written.
 */
#include "clinic/MedicalTemplates.h"

#include "admin/StockPhrases.h"
#include "clinic/MedicalRecord.h"
#include "clinic/RecordRows.h"
#include "core/Pinyin.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QFile>
#include <QStringDecoder>

using db::Query;

namespace MedicalTemplates {

namespace {

// The outer parentheses matter: forSection appends "and lb = :lb", which would otherwise bind only
// to the pyzjh half and let titles of other categories through. Both halves use the one
// placeholder p.
const QString kMatch = QStringLiteral("(mbbt like :p") + db::Dialect::likeEscape() + QStringLiteral(" or pyzjh like :p")
                       + db::Dialect::likeEscape() + u')';

QList<QVariantMap> run(db::Database &db, const QString &sql, const QString &pattern, const QString &category = {})
{
    Query q(db, sql);
    q.bind(QStringLiteral("p"), pattern);
    // A null category means the statement has no :lb placeholder. An empty one is still bound,
    // which is why forSection turns null into an empty string first.
    if (!category.isNull()) q.bind(QStringLiteral("lb"), category);
    q.exec();
    return readRecordRows(q);
}

} // namespace

QList<QVariantMap> list(db::Database &db, const QString &typed)
{
    return run(db, QStringLiteral("select * from y_mbb where ") + kMatch + QStringLiteral(" order by iid"),
               db::likePrefix(typed));
}

QList<QVariantMap> search(db::Database &db, const QString &typed)
{
    return run(db, QStringLiteral("select * from y_mbb where ") + kMatch + QStringLiteral(" order by ")
                       + db.dialect().orderByText(QStringLiteral("mbbt")),
               db::likeContains(typed));
}

QList<QVariantMap> forSection(db::Database &db, const QString &typed, const QString &category)
{
    return run(db, QStringLiteral("select * from y_mbb where ") + kMatch + QStringLiteral(" and lb = :lb order by iid"),
               db::likeContains(typed), category.isNull() ? QStringLiteral("") : category);
}

void save(db::Database &db, const QString &title, const QString &content, const QString &category)
{
    if (title.isEmpty()) throw Refused(QStringLiteral("标题不能为空！"));
    if (category.isEmpty()) throw Refused(QStringLiteral("类别不能为空！"));
    // Both statements commit together, so a failed insert leaves the former template in place.
    db::Transaction t(db);
    Query(db, QStringLiteral("delete from y_mbb where mbbt = :mbbt and lb = :lb"))
        .bind(QStringLiteral("mbbt"), title)
        .bind(QStringLiteral("lb"), category)
        .exec();
    // The code and extract are recomputed on each save. The extract holds at most 250 GBK bytes,
    // so 200 two-byte characters are cut to 125.
    Query(db, QStringLiteral("insert into y_mbb(mbbt, pyzjh, mbnrx, mbnr, lb) values(:mbbt, :pyzjh, :mbnrx, :mbnr, :lb)"))
        .bind(QStringLiteral("mbbt"), title)
        .bind(QStringLiteral("pyzjh"), PinyinInitials(title))
        .bind(QStringLiteral("mbnrx"), MedicalRecords::extract(content))
        .bind(QStringLiteral("mbnr"), content)
        .bind(QStringLiteral("lb"), category)
        .exec();
    t.commit();
}

void remove(db::Database &db, qint64 iid)
{
    Query(db, QStringLiteral("delete from y_mbb where iid = :iid")).bind(QStringLiteral("iid"), iid).exec();
}

QStringList categories(db::Database &db)
{
    return StockPhrases::sectionTitles(db);
}

QString readTextFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw Refused(f.errorString());
    const QByteArray bytes = f.readAll();
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8.decode(bytes);
    // GBK bytes for Chinese text rarely form valid UTF-8, so a decoding error is the sign to
    // decode the same bytes again.
    if (utf8.hasError()) {
        QStringDecoder gbk("GBK");
        text = gbk.decode(bytes);
    }
    // The file is opened without text mode, so Windows line ends arrive as they are and are
    // reduced here.
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return text;
}

} // namespace MedicalTemplates
