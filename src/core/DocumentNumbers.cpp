#include "core/DocumentNumbers.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace DocumentNumbers {

namespace {

struct CodeFormat {
    QString table;
    QString column;
};

const CodeFormat &codeFormat(CodeKind kind)
{
    static const CodeFormat goods{QStringLiteral("dd_spmcb"), QStringLiteral("zdspbh")};
    static const CodeFormat supplier{QStringLiteral("dd_gysmcb"), QStringLiteral("zdgysbh")};
    return kind == CodeKind::Goods ? goods : supplier;
}

qint64 sequenceOf(const QString &number, int prefixLength)
{
    bool ok = false;
    const QString tail = number.mid(prefixLength);
    qint64 n = -1;
    // Digits only: toLongLong would take a sign or blanks.
    if (!tail.isEmpty() && std::all_of(tail.begin(), tail.end(), [](QChar c) { return c >= u'0' && c <= u'9'; }))
        n = tail.toLongLong(&ok);
    if (!ok)
        throw std::runtime_error(QStringLiteral("“%1”不是有效的整数值").arg(tail).toStdString());
    return n;
}

QString padded(qint64 sequence, int digits)
{
    return QString::number(sequence).rightJustified(digits, u'0');
}

QString nextWithPrefix(db::Database &db, Kind kind, const QString &pre)
{
    const Format &f = format(kind);
    const QString top = largestWithPrefix(db, f.table, f.column, pre);
    const qint64 sequence = top.isEmpty() ? 1 : sequenceOf(top, int(pre.size())) + 1;
    return pre + padded(sequence, f.digits);
}

bool exists(db::Database &db, const QString &table, const QString &column, const QString &value)
{
    db::Query q(db, QStringLiteral("select count(*) as n from %1 where %2 = :v").arg(table, column));
    q.bind(QStringLiteral("v"), value).exec();
    return db::scalarInt(q) > 0;
}

} // namespace

QString largestWithPrefix(db::Database &db, const QString &table, const QString &column, const QString &prefix,
                          int length)
{
    // Sequences are zero-padded and only grow longer after rollover, so the
    // longest value is the largest number; a plain max() on text would stop at
    // ...9999. The prefix range keeps this to the rows of one prefix.
    const db::PrefixMatch match(column, prefix, QStringLiteral("p"));
    QStringList where;
    if (!match.isEmpty()) where << match.condition();
    if (length > 0) where << QStringLiteral("length(%1) = :len").arg(column);
    QString sql = QStringLiteral("select %2 as expr1000 from %1").arg(table, column);
    if (!where.isEmpty()) sql += QStringLiteral(" where ") + where.join(QStringLiteral(" and "));
    sql += QStringLiteral(" order by length(%1) desc, %1 desc limit 1").arg(column);
    db::Query q(db, sql);
    match.bind(q);
    if (length > 0) q.bind(QStringLiteral("len"), length);
    q.exec();
    return q.next() ? q.text(QStringLiteral("expr1000")).trimmed() : QString();
}

const Format &format(Kind kind)
{
    static const Format formats[] = {
        {QStringLiteral("CK"), QStringLiteral("dd_ckhzb"), QStringLiteral("xsdh"), 4},
        {QStringLiteral("RK"), QStringLiteral("dd_rkhzb"), QStringLiteral("ddbh"), 4},
        {QStringLiteral("YY"), QStringLiteral("x_yyb"), QStringLiteral("djh"), 5},
        {QStringLiteral("DZ"), QStringLiteral("y_dzblb"), QStringLiteral("djh"), 5},
        {QStringLiteral("DZ"), QStringLiteral("xhpzh"), QStringLiteral("xhpzh"), 5},
        {QStringLiteral("XH"), QStringLiteral("zdlshb"), QStringLiteral("zdlsh"), 5},
        {QStringLiteral("CZ"), QStringLiteral("czpzb"), QStringLiteral("czpzh"), 4},
    };
    return formats[int(kind)];
}

QString prefix(Kind kind, const QDate &day, const QString &operatorId)
{
    return format(kind).letters + day.toString(QStringLiteral("yyMMdd")) + operatorId;
}

QString next(db::Database &db, Kind kind, const QDate &day, const QString &operatorId)
{
    return nextWithPrefix(db, kind, prefix(kind, day, operatorId));
}

bool isTaken(db::Database &db, Kind kind, const QString &number)
{
    const Format &f = format(kind);
    return exists(db, f.table, f.column, number);
}

QString freeNumber(db::Database &db, Kind kind, const QString &wanted, const QString &operatorId)
{
    if (!isTaken(db, kind, wanted)) return wanted;
    // Keeps the wanted number's own date: the document was started that day.
    const int prefixLength = int(format(kind).letters.size()) + 6 + int(operatorId.size());
    return nextWithPrefix(db, kind, wanted.left(prefixLength));
}

QString nextCode(db::Database &db, CodeKind kind, const QString &operatorId)
{
    const CodeFormat &f = codeFormat(kind);
    // A longer code is only looked at once the shorter ones reached their nines.
    qint64 candidate = 1;
    for (int digits = 5; digits < 18; ++digits) {
        const QString top = largestWithPrefix(db, f.table, f.column, operatorId, int(operatorId.size()) + digits);
        if (top.isEmpty()) return operatorId + padded(candidate, digits);
        const qint64 sequence = sequenceOf(top, int(operatorId.size())) + 1;
        if (QString::number(sequence).size() <= digits) return operatorId + padded(sequence, digits);
        candidate = sequence;
    }
    throw std::runtime_error("automatic codes exhausted");
}

QString freeCode(db::Database &db, CodeKind kind, const QString &operatorId, const QString &wanted)
{
    const CodeFormat &f = codeFormat(kind);
    if (!exists(db, f.table, f.column, wanted)) return wanted;
    return nextCode(db, kind, operatorId);
}

} // namespace DocumentNumbers

namespace {
QString nextToday(DocumentNumbers::Kind kind)
{
    return DocumentNumbers::next(DataModule::instance().server(), kind, QDate::currentDate(),
                                 Session::current().OperatorId);
}
} // namespace

QString NextStockOutNumber() { return nextToday(DocumentNumbers::Kind::StockOut); }
QString NextStockInNumber() { return nextToday(DocumentNumbers::Kind::StockIn); }
QString NextAppointmentNumber() { return nextToday(DocumentNumbers::Kind::Appointment); }
QString NextMedicalRecordNumber() { return nextToday(DocumentNumbers::Kind::MedicalRecord); }
QString NextTreatmentVoucherNumber() { return nextToday(DocumentNumbers::Kind::TreatmentVoucher); }
QString NextBillNumber() { return nextToday(DocumentNumbers::Kind::Bill); }

QString NextGoodsCode()
{
    return DocumentNumbers::nextCode(DataModule::instance().server(), DocumentNumbers::CodeKind::Goods,
                                     Session::current().OperatorId);
}

QString NextSupplierCode()
{
    return DocumentNumbers::nextCode(DataModule::instance().server(), DocumentNumbers::CodeKind::Supplier,
                                     Session::current().OperatorId);
}
