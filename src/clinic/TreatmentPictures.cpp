/*
 * Files pictures under a card in one of three tables and reads them back. The callers' table
 * number goes through tableFor() in every statement, so a picture is found only with the number it
 * was added under. Listing leaves the image bytes out, and picture() fetches them one row at a
 * time. A card is matched by number and key together, through the condition CardHistory builds.
 */
#include "clinic/TreatmentPictures.h"

#include "clinic/RecordRows.h"
#include "core/PictureCheck.h"
#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QFile>
#include <stdexcept>

using db::Query;

namespace TreatmentPictures {

QString tableFor(const QString &n)
{
    if (n == u"1") return QStringLiteral("y_zltpb");
    if (n == u"2") return QStringLiteral("y_zltpb2");
    return QStringLiteral("y_zltpb3");
}

QList<QVariantMap> list(db::Database &db, const QString &n, const CardHistory::Holder &card)
{
    if (card.number.trimmed().isEmpty()) return {};
    // Pictures are filed under the trimmed number, so they are found by it too.
    const CardHistory::Condition mine =
        CardHistory::rowsOf(db, {card.number.trimmed(), card.key}, QStringLiteral("khkh"));
    // Both texts go in by a single arg() call, so a percent sign inside the condition is not taken
    // for a place marker. The condition brings its own placeholders, which mine.bind() must fill
    // before exec().
    Query q(db, QStringLiteral("select iid, khkh, khmc, tpbt, drq from %1 where %2 order by iid").arg(tableFor(n), mine.sql));
    mine.bind(q);
    q.exec();
    return readRecordRows(q);
}

QList<QVariantMap> list(db::Database &db, const QString &n, const QString &card)
{
    return list(db, n, CardHistory::ofNumber(db, card.trimmed()));
}

QByteArray picture(db::Database &db, const QString &n, qint64 iid)
{
    // An iid counts only within its own table. A row that is gone gives an empty array, not an
    // error.
    Query q(db, QStringLiteral("select tp from %1 where iid = :iid").arg(tableFor(n)));
    q.bind(QStringLiteral("iid"), iid).exec();
    return q.next() ? q.blob(QStringLiteral("tp")) : QByteArray();
}

QString addRefusal(const CardHistory::Holder &card)
{
    if (card.number.trimmed().isEmpty())
        return QStringLiteral("此病历没有就诊卡号，不能保存治疗图片！请先在病历中填写就诊卡号。");
    return QString();
}

void add(db::Database &db, const QString &n, const CardHistory::Holder &card, const QString &name, const QString &title,
         const QByteArray &jpeg, const QDate &day)
{
    // Checked here as well, so a caller that did not ask addRefusal() first still cannot file a
    // picture without a number.
    if (const QString refusal = addRefusal(card); !refusal.isEmpty()) throw std::runtime_error(refusal.toStdString());
    Query q(db, QStringLiteral("insert into %1(khkh, khmc, tpbt, drq, tp, %2) values(:khkh, :khmc, :tpbt, :drq, :tp, :k)")
                    .arg(tableFor(n), CardHistory::keyColumn()));
    // Trimmed because list() searches by the trimmed number.
    q.bind(QStringLiteral("khkh"), card.number.trimmed())
        .bind(QStringLiteral("khmc"), name.trimmed())
        .bind(QStringLiteral("tpbt"), title)
        .bind(QStringLiteral("drq"), day)
        .bind(QStringLiteral("tp"), jpeg);
    CardHistory::bindKey(q, QStringLiteral("k"), card);
    q.exec();
}

void remove(db::Database &db, const QString &n, qint64 iid)
{
    Query(db, QStringLiteral("delete from %1 where iid = :iid").arg(tableFor(n))).bind(QStringLiteral("iid"), iid).exec();
}

QByteArray jpegOfFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
    return PictureCheck::jpegToStore(f.readAll());
}

} // namespace TreatmentPictures
