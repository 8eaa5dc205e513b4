#pragma once

#include <QDate>
#include <QString>

namespace db {
class Database;
}

// Document numbers: two letters, the date as yymmdd, the operator's id and a
// sequence of four or five digits. No counter table: the next number follows
// the largest one stored with the same prefix, so a number is only taken once
// its document is saved.
namespace DocumentNumbers {

enum class Kind { StockOut, StockIn, Appointment, MedicalRecord, TreatmentVoucher, Bill, TopUpVoucher };
enum class CodeKind { Goods, Supplier };

struct Format {
    QString letters;
    QString table;
    QString column;
    int digits;
};
const Format &format(Kind kind);

QString prefix(Kind kind, const QDate &day, const QString &operatorId);

// The number after the largest stored one with the prefix of `day` and
// `operatorId`; past 9999 (99999) the sequence simply grows a digit and keeps
// rising. Throws db::DbError, or std::runtime_error when the largest stored
// sequence is not a number.
QString next(db::Database &db, Kind kind, const QDate &day, const QString &operatorId);

// For the save of a new document: `wanted` when no stored document has it,
// otherwise the next free number of the same prefix (another workstation took
// it first), with the wanted number's date and `operatorId`. Call inside the
// save's transaction; the number column's unique key catches a race that is left.
QString freeNumber(db::Database &db, Kind kind, const QString &wanted, const QString &operatorId);

// Goods and supplier codes: the operator id and five digits. Only codes of
// exactly eight characters count, so hand-typed codes of another length are
// ignored; once 99999 is used the codes go on with six digits, and so on.
QString nextCode(db::Database &db, CodeKind kind, const QString &operatorId);
// Like freeNumber for an automatic code.
QString freeCode(db::Database &db, CodeKind kind, const QString &operatorId, const QString &wanted);

bool isTaken(db::Database &db, Kind kind, const QString &number);

// The largest value of `column` that begins with `prefix` (of exactly `length`
// characters when given), or empty; read through the column's index.
QString largestWithPrefix(db::Database &db, const QString &table, const QString &column, const QString &prefix,
                          int length = 0);

} // namespace DocumentNumbers

// The generators the screens call: today's computer date (not the business
// date), the logged-in operator and the server database.
QString NextStockOutNumber();
QString NextStockInNumber();
QString NextAppointmentNumber();
QString NextMedicalRecordNumber();
QString NextTreatmentVoucherNumber();
QString NextBillNumber();
QString NextGoodsCode();
QString NextSupplierCode();
