#include "core/DocumentNumbers.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/db/DbError.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"

#include <QStringList>
#include <algorithm>
#include <stdexcept>

namespace DocumentNumbers {

namespace {

struct CodeFormat {
    QString table;
    QString column;     // the automatic code a record was given
    QString codeColumn; // the record's code, typed or automatic
};

const CodeFormat &codeFormat(CodeKind kind)
{
    static const CodeFormat goods{QStringLiteral("dd_spmcb"), QStringLiteral("zdspbh"), QStringLiteral("spbh")};
    static const CodeFormat supplier{QStringLiteral("dd_gysmcb"), QStringLiteral("zdgysbh"), QStringLiteral("gysbh")};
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

// The largest value of exactly `length` characters with the prefix. It may
// have to read and sort every value of the prefix, so it is only asked past a
// rollover or where numbers of other widths were typed (largestFrom).
db::Query askLargestWithPrefix(db::Database &db, const QString &table, const QString &column, const QString &prefix,
                               int length)
{
    const db::PrefixMatch match(column, prefix, QStringLiteral("p"));
    QStringList where;
    if (!match.isEmpty()) where << match.condition();
    where << QStringLiteral("length(%1) = :len").arg(column);
    db::Query q(db, QStringLiteral("select %2 as expr1000 from %1 where %3 order by %2 desc limit 1")
                        .arg(table, column, where.join(QStringLiteral(" and "))));
    match.bind(q);
    q.bind(QStringLiteral("len"), length);
    q.exec();
    return q;
}

// The largest value of the prefix's range, whatever its width: one step back
// along an index of the column however many documents the prefix holds.
// Nothing but the range, so that neither engine weighs a filter that might
// make the walk long against reading the range whole and sorting it. The
// column is compared folded (db::foldedText): on PostgreSQL a step reads a
// whole leaf page of a busy day's numbers, and its index of the folded text
// compares them bytewise, where citext would fold and collate each one.
db::Query askTopOfRange(db::Database &db, const QString &table, const QString &column, const QString &prefix)
{
    const db::PrefixMatch match = db::PrefixMatch::folded(db.dialect(), column, prefix);
    QString sql = QStringLiteral("select %2 as expr1000 from %1").arg(table, column);
    if (!match.isEmpty()) sql += QStringLiteral(" where ") + match.condition();
    sql += QStringLiteral(" order by %1 desc limit 1").arg(db::foldedText(db.dialect(), column));
    db::Query q(db, sql);
    match.bind(q);
    q.exec();
    return q;
}

QString largestOf(db::Query &asked) { return asked.next() ? asked.text(QStringLiteral("expr1000")).trimmed() : QString(); }

QString largestWithPrefix(db::Database &db, const QString &table, const QString &column, const QString &prefix, int length)
{
    db::Query q = askLargestWithPrefix(db, table, column, prefix, length);
    return largestOf(q);
}

// A sequence as wide as a qint64 holds.
const int kMaxDigits = 18;

// The largest number of `prefix` with at least `digits` digits, from `asked`
// (askTopOfRange). Zero-padded sequences of one width sort as their numbers
// do and only grow a digit once their width is used up: the top of the range
// is the number unless it is past such a rollover, where a longer one is
// looked for a width at a time, or a number of another width (typed by hand),
// which is not the sequence's. Empty when there is none.
QString largestFrom(db::Database &db, const QString &table, const QString &column, const QString &prefix, int digits,
                    db::Query &asked)
{
    const QString topOfRange = largestOf(asked);
    if (topOfRange.isEmpty()) return QString();
    QString top;
    for (int width = digits;; ++width) {
        const int length = int(prefix.size()) + width;
        const bool isTop = width == digits && topOfRange.size() == length
                        && topOfRange.startsWith(prefix, Qt::CaseInsensitive);
        const QString found = isTop ? topOfRange : largestWithPrefix(db, table, column, prefix, length);
        if (found.isEmpty()) return top;
        top = found;
        if (QString::number(sequenceOf(found, int(prefix.size())) + 1).size() <= width) return top;
        if (width + 1 >= kMaxDigits) throw std::runtime_error(QStringLiteral("自动编号已用完！").toStdString());
    }
}

// The number after `top` (largestFrom), as wide as it; the first one when
// there is none.
QString after(const QString &pre, int digits, const QString &top)
{
    if (top.isEmpty()) return pre + padded(1, digits);
    return pre + padded(sequenceOf(top, int(pre.size())) + 1, int(top.size() - pre.size()));
}

QString nextAfter(db::Database &db, const QString &table, const QString &column, const QString &pre, int digits)
{
    db::Query asked = askTopOfRange(db, table, column, pre);
    return after(pre, digits, largestFrom(db, table, column, pre, digits, asked));
}

QString nextWithPrefix(db::Database &db, Kind kind, const QString &pre)
{
    const Format &f = format(kind);
    return nextAfter(db, f.table, f.column, pre, f.digits);
}

bool exists(db::Database &db, const QString &table, const QString &column, const QString &value)
{
    db::Query q(db, QStringLiteral("select count(*) as n from %1 where %2 = :v").arg(table, column));
    q.bind(QStringLiteral("v"), value).exec();
    return db::scalarInt(q) > 0;
}

// A code is taken when any record of any branch has it, typed or automatic.
bool codeTaken(db::Database &db, CodeKind kind, const QString &code)
{
    const CodeFormat &f = codeFormat(kind);
    return exists(db, f.table, f.column, code) || exists(db, f.table, f.codeColumn, code);
}

// The code one past `code`, with at least as many digits.
QString codeAfter(const QString &code, const QString &operatorId)
{
    const int prefixLength = int(operatorId.size());
    return operatorId + padded(sequenceOf(code, prefixLength) + 1, int(code.size()) - prefixLength);
}

const int kMaxAttempts = 50;

// The index each number's walk steps along (askTopOfRange). SQLite's own
// index of a number already compares it folded.
void foldedNumberKeys(db::Database &db)
{
    if (db.engine() != db::Engine::PostgreSQL) return;
    QList<QPair<QString, QString>> keys;
    for (int k = 0; k <= int(Kind::TopUpVoucher); ++k) {
        const Format &f = format(Kind(k));
        if (!keys.contains(qMakePair(f.table, f.column))) keys << qMakePair(f.table, f.column);
    }
    for (CodeKind k : {CodeKind::Goods, CodeKind::Supplier}) keys << qMakePair(codeFormat(k).table, codeFormat(k).column);
    for (const auto &[table, column] : keys)
        // Only the tables there are: a database migrated in part (as a test makes one) lacks some.
        if (db.dialect().tableExists(db, table))
            db::Query(db, QStringLiteral("create index ix_%1_%2_folded on %1 ((%3))")
                              .arg(table, column, db::foldedText(db.dialect(), column)))
                .exec();
}

} // namespace

void registerMigrations()
{
    db::registerMigrations(db::Side::Server, {{QStringLiteral("core-numbers-001-folded-keys"),
                                               QStringLiteral("document numbers and automatic codes walked folded"),
                                               foldedNumberKeys}});
}

const Format &format(Kind kind)
{
    static const Format formats[] = {
        {QStringLiteral("CK"), QStringLiteral("dd_ckhzb"), QStringLiteral("xsdh"), 4},
        {QStringLiteral("RK"), QStringLiteral("dd_rkhzb"), QStringLiteral("ddbh"), 4},
        {QStringLiteral("YY"), QStringLiteral("x_yyb"), QStringLiteral("djh"), 5},
        {QStringLiteral("DZ"), QStringLiteral("y_dzblb"), QStringLiteral("djh"), 5},
        // The voucher's own row, not its lines: ten of them a voucher.
        {QStringLiteral("DZ"), QStringLiteral("xhpzhhz"), QStringLiteral("xhpzh"), 5},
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

Drawn askNext(db::Database &db, Kind kind, const QDate &day, const QString &operatorId)
{
    const Format &f = format(kind);
    const QString pre = prefix(kind, day, operatorId);
    return Drawn{kind, pre, askTopOfRange(db, f.table, f.column, pre)};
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
    return nextAfter(db, f.table, f.column, operatorId, 5);
}

QString freeCode(db::Database &db, CodeKind kind, const QString &operatorId, const QString &wanted)
{
    QString code = wanted.isEmpty() ? nextCode(db, kind, operatorId) : wanted;
    if (!codeTaken(db, kind, code)) return code;
    if (!wanted.isEmpty()) code = nextCode(db, kind, operatorId);
    // A hand-typed code may already hold the next automatic one.
    for (int i = 0; codeTaken(db, kind, code); ++i) {
        if (i >= 10000) throw std::runtime_error(QStringLiteral("自动编号已用完！").toStdString());
        code = codeAfter(code, operatorId);
    }
    return code;
}

QString storeUnderFreeNumber(db::Database &db, const std::function<QString()> &draw,
                             const std::function<bool(const QString &)> &taken, const Store &store)
{
    for (int attempt = 1;; ++attempt) {
        const QString number = draw();
        db::Savepoint sp(db);
        try {
            store(number);
            sp.release();
            return number;
        } catch (const std::exception &) {
            // Another workstation committed the number between the draw and the
            // store; anything else is not this rule's business. A look that
            // fails too leaves the first error to tell the user why.
            if (!sp.rollback() || attempt >= kMaxAttempts) throw;
            bool retry = false;
            try {
                retry = taken(number);
            } catch (const std::exception &) {
            }
            if (!retry) throw;
        }
    }
}

QString storeNew(db::Database &db, Kind kind, const QString &wanted, const QString &operatorId, const Store &store)
{
    return storeUnderFreeNumber(
        db, [&] { return freeNumber(db, kind, wanted, operatorId); },
        [&](const QString &n) { return isTaken(db, kind, n); }, store);
}

QString storeNext(db::Database &db, Kind kind, const QDate &day, const QString &operatorId, const Store &store)
{
    return storeUnderFreeNumber(
        db, [&] { return next(db, kind, day, operatorId); }, [&](const QString &n) { return isTaken(db, kind, n); },
        store);
}

QString storeNext(db::Database &db, Drawn &drawn, const Store &store)
{
    bool first = true;
    return storeUnderFreeNumber(
        db,
        [&] {
            if (!first) return nextWithPrefix(db, drawn.kind, drawn.prefix);
            first = false;
            const Format &f = format(drawn.kind);
            return after(drawn.prefix, f.digits,
                         largestFrom(db, f.table, f.column, drawn.prefix, f.digits, drawn.largest));
        },
        [&](const QString &n) { return isTaken(db, drawn.kind, n); }, store);
}

QString storeWithCode(db::Database &db, CodeKind kind, const QString &operatorId, const QString &wanted,
                      const Store &store)
{
    return storeUnderFreeNumber(
        db, [&] { return freeCode(db, kind, operatorId, wanted); },
        [&](const QString &c) { return codeTaken(db, kind, c); }, store);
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
