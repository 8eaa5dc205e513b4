#include "clinic/TreatmentPictures.h"

#include "clinic/RecordRows.h"
#include "core/Jpeg.h"
#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QFile>
#include <QImage>
#include <stdexcept>

using db::Query;

namespace TreatmentPictures {

QString tableFor(const QString &n)
{
    if (n == u"1") return QStringLiteral("y_zltpb");
    if (n == u"2") return QStringLiteral("y_zltpb2");
    return QStringLiteral("y_zltpb3");
}

QList<QVariantMap> list(db::Database &db, const QString &n, const QString &card)
{
    Query q(db, QStringLiteral("select iid, khkh, khmc, tpbt, drq from %1 where khkh = :khkh order by iid").arg(tableFor(n)));
    // Pictures are filed under the trimmed number, so they are found by it too.
    q.bind(QStringLiteral("khkh"), card.trimmed()).exec();
    return readRecordRows(q);
}

QByteArray picture(db::Database &db, const QString &n, qint64 iid)
{
    Query q(db, QStringLiteral("select tp from %1 where iid = :iid").arg(tableFor(n)));
    q.bind(QStringLiteral("iid"), iid).exec();
    return q.next() ? q.blob(QStringLiteral("tp")) : QByteArray();
}

void add(db::Database &db, const QString &n, const QString &card, const QString &name, const QString &title,
         const QByteArray &jpeg, const QDate &day)
{
    Query(db, QStringLiteral("insert into %1(khkh, khmc, tpbt, drq, tp) values(:khkh, :khmc, :tpbt, :drq, :tp)")
                  .arg(tableFor(n)))
        .bind(QStringLiteral("khkh"), card.trimmed())
        .bind(QStringLiteral("khmc"), name.trimmed())
        .bind(QStringLiteral("tpbt"), title)
        .bind(QStringLiteral("drq"), day)
        .bind(QStringLiteral("tp"), jpeg)
        .exec();
}

void remove(db::Database &db, const QString &n, qint64 iid)
{
    Query(db, QStringLiteral("delete from %1 where iid = :iid").arg(tableFor(n))).bind(QStringLiteral("iid"), iid).exec();
}

QByteArray jpegOfFile(const QString &fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error(f.errorString().toStdString());
    const QByteArray bytes = f.readAll();
    if (bytes.startsWith("\xFF\xD8") && !Jpeg::decode(bytes).isNull()) return bytes;
    const QImage image = QImage::fromData(bytes);
    if (image.isNull()) throw std::runtime_error("不能转换为JPEG图片");
    return Jpeg::encode(image);
}

} // namespace TreatmentPictures
