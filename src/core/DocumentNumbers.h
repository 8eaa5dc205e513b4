#pragma once

#include "core/db/Query.h"

#include <QDate>
#include <QString>
#include <functional>

// Document numbers: two letters, the date as yymmdd, the operator's id and a
// sequence of four or five digits. No counter table: the next number follows
// the largest one stored with the same prefix, so a number is only taken once
// its document is saved.
namespace DocumentNumbers {

enum class Kind { StockOut, StockIn, Appointment, MedicalRecord, TreatmentVoucher, Bill, TopUpVoucher };
enum class CodeKind { Goods, Supplier };

struct Format {
    QString letters;
    QString table; // one row a document, with a key on the number
    QString column;
    int digits;
};
const Format &format(Kind kind);

QString prefix(Kind kind, const QDate &day, const QString &operatorId);

// The number after the largest stored one with the prefix of `day` and
// `operatorId`; past 9999 (99999) the sequence simply grows a digit and keeps
// rising. A stored number of another width that is not past such a rollover
// (typed by hand) is not counted. Throws db::DbError, or std::runtime_error
// when the largest stored sequence is not a number.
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
// Like freeNumber for an automatic code: `wanted` (or, when empty, the next
// code) unless a record already has it, as its code in any branch or as its
// automatic code; otherwise the next code no record has.
QString freeCode(db::Database &db, CodeKind kind, const QString &operatorId, const QString &wanted);

bool isTaken(db::Database &db, Kind kind, const QString &number);

// Writes the document or record under the number or code it is given.
using Store = std::function<void(const QString &number)>;

// The one way a save takes a number: `store` runs under a savepoint with the
// number `draw` gives. When it fails and `taken` says another workstation
// stored that number meanwhile (the unique key of the number refused it), the
// savepoint is rolled back and `draw` asked again; any other failure is passed
// on. Call inside the save's transaction; returns the number stored.
QString storeUnderFreeNumber(db::Database &db, const std::function<QString()> &draw,
                             const std::function<bool(const QString &)> &taken, const Store &store);

// A new document that was shown the number `wanted`: stored under it while it
// is free, otherwise under the next free number of the same prefix.
QString storeNew(db::Database &db, Kind kind, const QString &wanted, const QString &operatorId, const Store &store);
// A document that is numbered when it is saved: the next free number of `day`.
QString storeNext(db::Database &db, Kind kind, const QDate &day, const QString &operatorId, const Store &store);
// The same in two steps, so that other reads go out with the first number's
// (db::Pipeline): its read sent, then the document stored under it.
struct Drawn {
    Kind kind;
    QString prefix;
    db::Query largest;
};
Drawn askNext(db::Database &db, Kind kind, const QDate &day, const QString &operatorId);
QString storeNext(db::Database &db, Drawn &drawn, const Store &store);
// A new record under an automatic code: `wanted` (drawn now when empty) while
// no record has it, otherwise the next free code.
QString storeWithCode(db::Database &db, CodeKind kind, const QString &operatorId, const QString &wanted,
                      const Store &store);

// The index of every number and code that finding the largest one walks.
// Registered after every table's own migrations.
void registerMigrations();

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
