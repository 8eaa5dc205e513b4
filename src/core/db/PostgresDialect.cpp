#include "core/db/EngineDialects.h"

#include "core/db/BoundValues.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QDeadlineTimer>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <QThread>
#include <QTime>
#include <QVariant>
#include <cmath>
#include <dlfcn.h>
#include <libpq-fe.h>
#include <poll.h>
#include <type_traits>
#include <vector>

namespace db {

namespace {

// The few libpq calls made on the driver's own connection, from the library
// the driver loaded; null when it is not loaded, so no connection of ours is.
struct Libpq {
    decltype(&PQstatus) status = nullptr;
    decltype(&PQsocket) socket = nullptr;
    decltype(&PQtransactionStatus) transactionStatus = nullptr;
    decltype(&PQconsumeInput) consumeInput = nullptr;
    decltype(&PQisBusy) isBusy = nullptr;
    decltype(&PQgetResult) getResult = nullptr;
    decltype(&PQclear) clear = nullptr;
    decltype(&PQntuples) ntuples = nullptr;
    decltype(&PQnfields) nfields = nullptr;
    decltype(&PQftype) ftype = nullptr;
    decltype(&PQgetisnull) getisnull = nullptr;
    decltype(&PQgetvalue) getvalue = nullptr;
    decltype(&PQgetlength) getlength = nullptr;
    decltype(&PQprepare) prepare = nullptr;
    decltype(&PQexecPrepared) execPrepared = nullptr;
    decltype(&PQexec) exec = nullptr;
    decltype(&PQsendQuery) sendQuery = nullptr;
    decltype(&PQresultStatus) resultStatus = nullptr;
    decltype(&PQresultErrorField) resultErrorField = nullptr;
    decltype(&PQresultErrorMessage) resultErrorMessage = nullptr;
    decltype(&PQerrorMessage) errorMessage = nullptr;
    decltype(&PQcmdTuples) cmdTuples = nullptr;
    bool complete = false; // every one of them found
    // Sending statements without waiting for each (libpq 14 and later).
    decltype(&PQenterPipelineMode) enterPipelineMode = nullptr;
    decltype(&PQexitPipelineMode) exitPipelineMode = nullptr;
    decltype(&PQpipelineSync) pipelineSync = nullptr;
    decltype(&PQpipelineStatus) pipelineStatus = nullptr;
    decltype(&PQsendQueryParams) sendQueryParams = nullptr;
    decltype(&PQsendPrepare) sendPrepare = nullptr;
    decltype(&PQsendQueryPrepared) sendQueryPrepared = nullptr;
    decltype(&PQfname) fname = nullptr;
    decltype(&PQunescapeBytea) unescapeBytea = nullptr;
    decltype(&PQfreemem) freemem = nullptr;
    decltype(&PQflush) flush = nullptr;
    bool pipelines = false;

    static const Libpq *get()
    {
        static const Libpq l = [] {
            Libpq l;
            void *lib = dlopen("libpq.so.5", RTLD_NOW | RTLD_NOLOAD);
            if (!lib) return l;
            bool all = true;
            const auto load = [&](auto &fn, const char *name) {
                fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(dlsym(lib, name));
                all = all && fn;
            };
            load(l.status, "PQstatus");
            load(l.socket, "PQsocket");
            load(l.transactionStatus, "PQtransactionStatus");
            load(l.consumeInput, "PQconsumeInput");
            load(l.isBusy, "PQisBusy");
            load(l.getResult, "PQgetResult");
            load(l.clear, "PQclear");
            load(l.ntuples, "PQntuples");
            load(l.nfields, "PQnfields");
            load(l.ftype, "PQftype");
            load(l.getisnull, "PQgetisnull");
            load(l.getvalue, "PQgetvalue");
            load(l.getlength, "PQgetlength");
            load(l.prepare, "PQprepare");
            load(l.execPrepared, "PQexecPrepared");
            load(l.exec, "PQexec");
            load(l.sendQuery, "PQsendQuery");
            load(l.resultStatus, "PQresultStatus");
            load(l.resultErrorField, "PQresultErrorField");
            load(l.resultErrorMessage, "PQresultErrorMessage");
            load(l.errorMessage, "PQerrorMessage");
            load(l.cmdTuples, "PQcmdTuples");
            l.complete = all;
            load(l.enterPipelineMode, "PQenterPipelineMode");
            load(l.exitPipelineMode, "PQexitPipelineMode");
            load(l.pipelineSync, "PQpipelineSync");
            load(l.pipelineStatus, "PQpipelineStatus");
            load(l.sendQueryParams, "PQsendQueryParams");
            load(l.sendPrepare, "PQsendPrepare");
            load(l.sendQueryPrepared, "PQsendQueryPrepared");
            load(l.fname, "PQfname");
            load(l.unescapeBytea, "PQunescapeBytea");
            load(l.freemem, "PQfreemem");
            load(l.flush, "PQflush");
            l.pipelines = all;
            return l;
        }();
        return l.complete ? &l : nullptr;
    }
};

// A value of a read sent ahead, made of the server's text as the driver
// makes it when it runs the read itself: a screen cannot tell which did.
QVariant driverValue(const Libpq &pq, Oid type, const char *v, int length)
{
    const QByteArray bytes = QByteArray::fromRawData(v, length);
    switch (type) {
    case 16: return QVariant(length > 0 && v[0] == 't');
    case 20: return v[0] == '-' ? QVariant(bytes.toLongLong()) : QVariant(bytes.toULongLong());
    case 21:
    case 23: return QVariant(bytes.toInt());
    case 700:
    case 701: {
        bool ok = false;
        const double d = bytes.toDouble(&ok);
        if (ok) return QVariant(d);
        if (qstricmp(v, "NaN") == 0) return QVariant(qQNaN());
        if (qstricmp(v, "Infinity") == 0) return QVariant(qInf());
        if (qstricmp(v, "-Infinity") == 0) return QVariant(-qInf());
        return QVariant();
    }
    case 1700: return QVariant(QString::fromLatin1(bytes)); // exact: the connection's precision policy
    case 1082: return QVariant(QDate::fromString(QString::fromLatin1(bytes), Qt::ISODate));
    case 1083: return QVariant(QTime::fromString(QString::fromLatin1(bytes), Qt::ISODate));
    case 1114: return QVariant(QDateTime::fromString(QString::fromLatin1(bytes), Qt::ISODate));
    case 1184: return QVariant(QDateTime::fromString(QString::fromLatin1(bytes), Qt::ISODate).toLocalTime());
    case 17: {
        size_t n = 0;
        unsigned char *raw = pq.unescapeBytea(reinterpret_cast<const unsigned char *>(v), &n);
        if (!raw) return QVariant(QByteArray());
        QByteArray out(reinterpret_cast<const char *>(raw), qsizetype(n));
        pq.freemem(raw);
        return QVariant(out);
    }
    default: return QVariant(QString::fromUtf8(bytes));
    }
}

QMetaType driverType(Oid type)
{
    switch (type) {
    case 16: return QMetaType::fromType<bool>();
    case 20: return QMetaType::fromType<qlonglong>();
    case 21:
    case 23: return QMetaType::fromType<int>();
    case 700:
    case 701: return QMetaType::fromType<double>();
    case 1082: return QMetaType::fromType<QDate>();
    case 1083: return QMetaType::fromType<QTime>();
    case 1114:
    case 1184: return QMetaType::fromType<QDateTime>();
    case 17: return QMetaType::fromType<QByteArray>();
    default: return QMetaType::fromType<QString>();
    }
}

Dialect::SentRows rowsOf(const Libpq &pq, PGresult *r)
{
    Dialect::SentRows out;
    const int columns = pq.nfields(r), rows = pq.ntuples(r);
    for (int c = 0; c < columns; ++c) out.columns.append(QSqlField(QString::fromUtf8(pq.fname(r, c)), driverType(pq.ftype(r, c))));
    out.rows.reserve(rows);
    for (int i = 0; i < rows; ++i) {
        QSqlRecord row = out.columns;
        for (int c = 0; c < columns; ++c)
            if (!pq.getisnull(r, i, c)) row.setValue(c, driverValue(pq, pq.ftype(r, c), pq.getvalue(r, i, c), pq.getlength(r, i, c)));
        out.rows.append(std::move(row));
    }
    return out;
}

} // namespace

ServerRow::Cell ServerRow::cell(int column, const char *&bytes, int &length) const
{
    const Libpq *pq = Libpq::get();
    const auto *r = static_cast<const PGresult *>(result_);
    if (!pq || !r || column < 0 || column >= pq->nfields(r)) return Cell::Value;
    if (pq->getisnull(r, row_, column)) return Cell::Null;
    bytes = pq->getvalue(r, row_, column);
    length = pq->getlength(r, row_, column);
    // The types whose value the driver makes as text, or as a whole number
    // or a day whose text (Query::text) is the server's own; the others are
    // read as values.
    switch (pq->ftype(r, column)) {
    case 16:   // bool
    case 17:   // bytea
    case 700:  // float4
    case 701:  // float8
    case 1083: // time
    case 1114: // timestamp
    case 1184: // timestamptz
    case 1266: // timetz
        return Cell::Value;
    case 1082: // date: a plain day of four-digit years only
        return length == 10 ? Cell::Text : Cell::Value;
    default:
        return Cell::Text;
    }
}

namespace {

// A plain insert, update or delete: it reads nothing back.
bool readsNothing(const QString &sql)
{
    const QStringView s = QStringView(sql).trimmed();
    const auto verb = [&](QLatin1StringView w) {
        return s.size() > w.size() && s.startsWith(w, Qt::CaseInsensitive) && s[w.size()].isSpace();
    };
    if (!verb(QLatin1StringView("insert")) && !verb(QLatin1StringView("update")) && !verb(QLatin1StringView("delete")))
        return false;
    return !sql.contains(QLatin1StringView("returning"), Qt::CaseInsensitive);
}

bool nameChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9') || u == u'_';
}

// The statement with each :name as $1, $2, … in the order they stand, every
// use a number of its own, as the driver numbers them; quoted text and "::"
// casts are left as they are.
QByteArray positionalText(const QString &sql, QStringList &names)
{
    QString out;
    out.reserve(sql.size());
    QChar quote;
    for (qsizetype i = 0; i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
            out += c;
            continue;
        }
        if (c == u'\'' || c == u'"') quote = c;
        if (c != u':' || i + 1 >= sql.size() || !nameChar(sql[i + 1]) || (i > 0 && sql[i - 1] == u':')) {
            out += c;
            continue;
        }
        qsizetype end = i + 1;
        while (end < sql.size() && nameChar(sql[end])) ++end;
        names << sql.mid(i, end - i);
        out += u'$' + QString::number(names.size());
        i = end - 1;
    }
    return out.toUtf8();
}

// A bound value as a parameter, appended: text, or the bytes of a binary
// one; false for a kind no caller binds (the driver then runs the statement).
bool appendParameter(const QVariant &v, QByteArray &out, int &format)
{
    format = 0;
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString &s = *static_cast<const QString *>(v.constData());
        const qsizetype from = out.size();
        out.resize(from + s.size());
        char *to = out.data() + from;
        for (qsizetype i = 0; i < s.size(); ++i) {
            const char16_t c = s[i].unicode();
            if (c >= 0x80) {
                out.resize(from);
                out += s.toUtf8();
                return true;
            }
            to[i] = char(c);
        }
        return true;
    }
    case QMetaType::Int:
    case QMetaType::LongLong: out += QByteArray::number(v.toLongLong()); return true;
    case QMetaType::UInt:
    case QMetaType::ULongLong: out += QByteArray::number(v.toULongLong()); return true;
    case QMetaType::Bool: out += v.toBool() ? "true" : "false"; return true;
    case QMetaType::Double: {
        const double d = v.toDouble();
        if (std::isnan(d)) out += "NaN";
        else if (std::isinf(d)) out += d > 0 ? "Infinity" : "-Infinity";
        else out += QByteArray::number(d, 'g', QLocale::FloatingPointShortest);
        return true;
    }
    case QMetaType::QByteArray:
        out += v.toByteArray();
        format = 1;
        return true;
    default: return false;
    }
}

// A statement's bound values as libpq takes them: every value's bytes in one
// buffer, each text ended by a NUL; null where none was bound, as the driver
// binds it.
struct Parameters {
    QByteArray buffer;
    std::vector<const char *> values;
    std::vector<int> lengths, formats;
    // False for a kind of value no caller binds.
    bool fill(const QStringList &placeholders, const BoundValues &bound)
    {
        const size_t n = size_t(placeholders.size());
        std::vector<qsizetype> offsets(n, -1);
        values.assign(n, nullptr);
        lengths.assign(n, 0);
        formats.assign(n, 0);
        for (size_t i = 0; i < n; ++i) {
            const QVariant *v = bound.find(placeholders[qsizetype(i)]);
            if (!v || v->isNull()) continue;
            offsets[i] = buffer.size();
            if (!appendParameter(*v, buffer, formats[i])) return false;
            lengths[i] = int(buffer.size() - offsets[i]);
            buffer += '\0';
        }
        for (size_t i = 0; i < n; ++i)
            if (offsets[i] >= 0) values[i] = buffer.constData() + offsets[i];
        return true;
    }
};

QSqlError errorOf(const Libpq &pq, PGconn *conn, const PGresult *r)
{
    const char *state = r ? pq.resultErrorField(r, PG_DIAG_SQLSTATE) : nullptr;
    QString text = r ? QString::fromUtf8(pq.resultErrorMessage(r)).trimmed() : QString();
    if (text.isEmpty()) text = QString::fromUtf8(pq.errorMessage(conn)).trimmed();
    const QSqlError::ErrorType type =
        pq.status(conn) == CONNECTION_BAD ? QSqlError::ConnectionError : QSqlError::StatementError;
    return QSqlError(QStringLiteral("Unable to run the statement"), text, type,
                     state ? QString::fromLatin1(state) : QString());
}

// Statements a session keeps prepared by the dialect; beyond, all are let go.
constexpr qsizetype kWritesKept = 256;

// The write (or, when `reads`, any statement) `sql` as the session keeps it
// prepared, or else `made` from its text (`text` to prepare, under no name
// yet); null for a statement that reads something otherwise, which the
// driver runs.
const Database::WriteStatement *writeOf(Database &db, const QString &sql, Database::WriteStatement &made, QByteArray &text,
                                        bool reads = false)
{
    const auto found = db.writeStatements.constFind(sql);
    if (found != db.writeStatements.constEnd()) return reads || !found->reads ? &*found : nullptr;
    made.reads = !readsNothing(sql);
    if (made.reads && !reads) return nullptr;
    text = positionalText(sql, made.placeholders);
    return &made;
}

// A name never given before on the connection.
QByteArray newStatementName(Database &db)
{
    return "vw_" + QByteArray::number(++db.writeStatementsNamed);
}

// The rows a write changed, as the server counted them.
int changedRows(const Libpq &pq, PGresult *r)
{
    return QByteArray(pq.cmdTuples(r)).toInt();
}

class PostgresDialect final : public Dialect {
public:
    Engine engine() const override { return Engine::PostgreSQL; }
    QString columnType(const Column &c) const override
    {
        switch (c.type) {
        case ColType::Id: return QStringLiteral("integer generated by default as identity primary key");
        case ColType::Int: return QStringLiteral("integer");
        case ColType::BigInt: return QStringLiteral("bigint");
        case ColType::Real: return QStringLiteral("double precision");
        case ColType::Money: return QStringLiteral("numeric(19,4)");
        case ColType::Text: return QStringLiteral("citext collate \"zh-Hans-x-icu\"");
        case ColType::ExactText: return QStringLiteral("text");
        case ColType::Date: return QStringLiteral("date");
        case ColType::Timestamp: return QStringLiteral("timestamp(0)");
        case ColType::Bool: return QStringLiteral("boolean");
        case ColType::Blob: return QStringLiteral("bytea");
        }
        return QStringLiteral("text");
    }
    QString boolLiteral(bool v) const override { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    QString beginTransaction() const override { return QStringLiteral("begin"); }
    QString beginReading() const override { return QStringLiteral("begin isolation level repeatable read, read only"); }
    QString forUpdate() const override { return QStringLiteral(" for update"); }
    // The Unicode collation gives U+FFFF the highest primary weight of all.
    QString prefixRangeEnd() const override { return QString(QChar(0xFFFF)); }
    QString monthDayText(const QString &c) const override { return QStringLiteral("to_char(%1, 'MM-DD')").arg(c); }
    QString idsInOrder(const QString &param) const override
    {
        return QStringLiteral("(select cast(e.v as bigint) as k, e.n from json_array_elements_text(cast(%1 as json)) "
                              "with ordinality as e(v, n))")
            .arg(param);
    }
    QString idsAggregate(const QString &id, const QString &order) const override
    {
        if (order.isEmpty()) return QStringLiteral("array_agg(%1)").arg(id); // as the rows come
        return QStringLiteral("array_agg(%1 order by %2)").arg(id, order);
    }
    QString dateFromText(const QString &e) const override { return QStringLiteral("cast(%1 as date)").arg(e); }
    QString dayOf(const QString &c) const override { return QStringLiteral("cast(%1 as date)").arg(c); }
    QString orderByText(const QString &column) const override { return column; }
    QString orderTerm(const QString &expression, bool descending) const override
    {
        return expression + (descending ? QStringLiteral(" desc nulls last") : QStringLiteral(" nulls first"));
    }
    // The case-insensitive type lower-cases both sides at every comparison,
    // which makes sorting a month of lines slow. Lower-cased once a row as it
    // does (under the database's default) and compared under the column's
    // collation, the order is the same.
    QString orderByCode(const QString &column) const override
    {
        return QStringLiteral("lower((%1)::text collate \"default\") collate \"zh-Hans-x-icu\"").arg(column);
    }
    QString money(const QString &expression) const override { return u'(' + expression + u')'; }
    QString moneySum(const QString &expression) const override { return QStringLiteral("sum(") + expression + u')'; }
    // round() takes a half away from zero; a half above an even fen (four
    // decimals of |x| * 10000 mod 200 = 50) goes back down.
    QString moneySumToFen(const QString &expression) const override
    {
        return QStringLiteral("sum(round(%1, 2) - case when mod(abs(%1) * 10000, 200) = 50 then sign(%1) * 0.01 else 0 end)")
            .arg(u'(' + expression + u')');
    }
    void onOpen(Database &db) const override
    {
        const QString schema = db.params().schema;
        if (!schema.isEmpty()) {
            // Only test fixtures name a schema; the name is theirs, not a user's.
            if (!QRegularExpression(QStringLiteral("^[a-z_][a-z0-9_]*$")).match(schema).hasMatch())
                throw DbError(DbError::Kind::CannotConnect, QStringLiteral("bad schema name ") + schema);
            Query(db, QStringLiteral("create schema if not exists ") + schema).exec();
            Query(db, QStringLiteral("set search_path to ") + schema + QStringLiteral(", public")).exec();
        }
        // A row another workstation holds locked is waited for as long as
        // SQLite waits for its file lock, then the user hears it is busy.
        setBusyTimeout(db, db.busyTimeoutMs());
    }
    void setBusyTimeout(Database &db, int ms) const override
    {
        Query(db, QStringLiteral("set lock_timeout = %1").arg(qMax(0, ms))).exec();
    }
    bool tableExists(Database &db, const QString &table) const override
    {
        Query q(db, QStringLiteral("select count(*) from information_schema.tables where table_schema = current_schema() and lower(table_name)=lower(:n)"));
        q.bind(QStringLiteral("n"), table).exec();
        return scalarInt(q) > 0;
    }
    // A lock of the server's, held by the session: one for the tables of
    // each schema (a test's own), all of the clinic's in the default one.
    // Waited for by trying again a short while apart, so that the waiting
    // window stays alive: a try that finds it taken is no error, and the
    // server logs nothing however long a workstation waits. A session takes
    // it once: one unlock lets it go. The holder names its session after
    // itself (UpgradeHolder::mark), which every session of the server sees.
    bool tryLockUpgrade(Database &db, int waitMs) const override
    {
        const QDeadlineTimer deadline(qMax(0, waitMs));
        const QString sql = QStringLiteral("select case when exists (select 1 from pg_locks l where l.pid = pg_backend_pid() and %1) "
                                           "then 1 when pg_try_advisory_lock(%2, hashtext(current_schema())) then 1 else 0 end")
                                .arg(upgradeLockRow())
                                .arg(kUpgradeLock);
        const auto tryOnce = [&] {
            Query q(db, sql);
            q.exec();
            return scalarInt(q) == 1;
        };
        bool taken = tryOnce();
        while (!taken && !deadline.hasExpired()) {
            QThread::msleep(static_cast<unsigned long>(qMin<qint64>(kTryGapMs, deadline.remainingTime())));
            taken = tryOnce();
        }
        if (taken)
            Query(db, QStringLiteral("select set_config('application_name', :mark, false)"))
                .bind(QStringLiteral("mark"), UpgradeHolder::mark())
                .exec();
        return taken;
    }
    static constexpr int kTryGapMs = 25;
    void unlockUpgrade(Database &db) const override
    {
        try {
            Query(db, QStringLiteral("select pg_advisory_unlock(%1, hashtext(current_schema())), "
                                     "set_config('application_name', '', false)")
                          .arg(kUpgradeLock))
                .exec();
        } catch (const DbError &) {
            // The session is gone, and its lock with it.
        }
    }
    // The lock's row in pg_locks: the two keys of the advisory lock, the
    // second (hashtext's int4) as the unsigned oid the view shows it as.
    static QString upgradeLockRow()
    {
        return QStringLiteral("l.locktype = 'advisory' and l.granted and l.objsubid = 2 and l.classid = %1 "
                              "and l.objid::bigint = (hashtext(current_schema())::bigint & 4294967295) "
                              "and l.database = (select oid from pg_database where datname = current_database())")
            .arg(kUpgradeLock);
    }
    bool holdsUpgradeLock(Database &db) const override
    {
        Query q(db, QStringLiteral("select count(*) from pg_locks l where l.pid = pg_backend_pid() and ") + upgradeLockRow());
        q.exec();
        return scalarInt(q) > 0;
    }
    UpgradeHolder upgradeHolder(Database &db) const override
    {
        if (!db.isOpen()) return {};
        Query q(db, QStringLiteral("select a.application_name, coalesce(a.client_hostname, host(a.client_addr), '') as address "
                                   "from pg_locks l join pg_stat_activity a on a.pid = l.pid where ")
                        + upgradeLockRow());
        q.exec();
        if (!q.next()) return {};
        UpgradeHolder h = UpgradeHolder::fromMark(q.text(QStringLiteral("application_name")));
        const QString address = q.text(QStringLiteral("address"));
        if (address.isEmpty()) return h;
        // A workstation of an earlier release writes no name: its address still tells it.
        h.workstation = h.workstation.isEmpty() || h.workstation == address
                            ? address
                            : QStringLiteral("%1（%2）").arg(h.workstation, address);
        return h;
    }
    static constexpr int kUpgradeLock = 0x56454c4d; // "VELM"
    bool hasTables(Database &db) const override
    {
        Query q(db, QStringLiteral("select count(*) from information_schema.tables where table_schema = current_schema()"));
        q.exec();
        return scalarInt(q) > 0;
    }
    static PGconn *connectionOf(Database &db)
    {
        const QVariant h = db.handle().driver() ? db.handle().driver()->handle() : QVariant();
        // The driver names the handle by the struct's tag.
        if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
            return nullptr;
        return *static_cast<PGconn *const *>(h.data());
    }
    bool serverRow(const QSqlQuery &q, ServerRow &row) const override
    {
        const Libpq *pq = Libpq::get();
        const QSqlResult *result = q.result();
        if (!pq || !result || !q.isActive() || !q.isValid()) return false;
        const QVariant h = result->handle();
        if (!h.isValid() || (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
            return false;
        auto *r = *static_cast<PGresult *const *>(h.data());
        if (!r) return false;
        // Read a row at a time, the result holds the row alone.
        const int rows = pq->ntuples(r);
        const int at = rows == 1 ? 0 : q.at();
        if (at < 0 || at >= rows) return false;
        row.standOn(r, at);
        return true;
    }
    WriteRun runWrite(Database &db, const QString &sql, const BoundValues &values) const override
    {
        WriteRun run;
        const Libpq *pq = Libpq::get();
        PGconn *conn = connectionOf(db);
        if (!pq || !conn || pq->status(conn) != CONNECTION_OK) return run;
        Database::WriteStatement made;
        QByteArray text;
        const Database::WriteStatement *st = writeOf(db, sql, made, text);
        Parameters p;
        if (!st || !p.fill(st->placeholders, values)) return run;
        const int n = int(st->placeholders.size());
        // What the driver left unread of the last result goes first, as the
        // driver itself lets it go before a statement.
        if (pq->transactionStatus(conn) == PQTRANS_ACTIVE) readPending(db);
        if (pq->transactionStatus(conn) == PQTRANS_ACTIVE) return run;
        run.ran = true;
        run.earlier = st != &made;
        auto found = db.writeStatements.find(sql);
        const auto finish = [&](PGresult *r, bool ok) {
            run.ok = ok;
            if (!ok) run.error = errorOf(*pq, conn, r);
            pq->clear(r);
            return run;
        };
        if (!run.earlier) {
            PGresult *refusal = nullptr;
            if (!prepareNamed(db, *pq, conn, sql, std::move(made), text, refusal)) return finish(refusal, false);
            found = db.writeStatements.find(sql);
        }
        PGresult *r = pq->execPrepared(conn, found->name.constData(), n, p.values.data(), p.lengths.data(),
                                       p.formats.data(), 0);
        const ExecStatusType status = r ? pq->resultStatus(r) : PGRES_FATAL_ERROR;
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            finish(r, false);
            // Stale, or gone from the session: prepared afresh at its next run.
            if (DbError::staleStatement(run.error)) db.writeStatements.erase(found);
            return run;
        }
        run.rowsAffected = changedRows(*pq, r);
        return finish(r, true);
    }
    // Prepares `sql` under a new name and keeps it; false with the server's
    // `refusal` (null when there was no answer) otherwise.
    static bool prepareNamed(Database &db, const Libpq &pq, PGconn *conn, const QString &sql,
                             Database::WriteStatement made, const QByteArray &text, PGresult *&refusal)
    {
        // Let go of between transactions: a refusal there would end one.
        if (db.writeStatements.size() >= kWritesKept && pq.transactionStatus(conn) == PQTRANS_IDLE)
            letGoOfWrites(db, pq, conn);
        made.name = newStatementName(db);
        PGresult *r = pq.prepare(conn, made.name.constData(), text.constData(), int(made.placeholders.size()), nullptr);
        if (!r || pq.resultStatus(r) != PGRES_COMMAND_OK) {
            refusal = r;
            return false;
        }
        pq.clear(r);
        db.writeStatements.insert(sql, std::move(made));
        return true;
    }
    bool prepareWrite(Database &db, const QString &sql, bool reads) const override
    {
        const Libpq *pq = Libpq::get();
        PGconn *conn = connectionOf(db);
        if (!pq || !conn || pq->status(conn) != CONNECTION_OK) return false;
        Database::WriteStatement made;
        QByteArray text;
        const Database::WriteStatement *st = writeOf(db, sql, made, text, reads && pq->pipelines);
        if (!st) return false;
        if (st != &made) return true;
        if (pq->transactionStatus(conn) == PQTRANS_ACTIVE) readPending(db);
        // Outside a transaction only: a refusal would end it.
        if (pq->transactionStatus(conn) != PQTRANS_IDLE) return false;
        // A statement refused now is refused again, and told, when it runs.
        PGresult *refusal = nullptr;
        prepareNamed(db, *pq, conn, sql, std::move(made), text, refusal);
        pq->clear(refusal);
        return true;
    }
    static void letGoOfWrites(Database &db, const Libpq &pq, PGconn *conn)
    {
        // A statement made of many lines' values comes in many lengths; the
        // session need not hold every one it ever wrote.
        QByteArray all;
        for (const Database::WriteStatement &st : std::as_const(db.writeStatements))
            all += "deallocate " + st.name + ';';
        pq.clear(pq.exec(conn, all.constData()));
        db.writeStatements.clear();
    }
    bool sendCommit(Database &db) const override
    {
        const Libpq *pq = Libpq::get();
        PGconn *conn = connectionOf(db);
        if (!pq || !conn || pq->status(conn) != CONNECTION_OK) return false;
        if (pq->transactionStatus(conn) == PQTRANS_ACTIVE) readPending(db);
        if (pq->transactionStatus(conn) != PQTRANS_INTRANS) return false;
        return pq->sendQuery(conn, "commit") == 1;
    }
    bool awaitCommit(Database &db, QSqlError &error) const override
    {
        const Libpq *pq = Libpq::get();
        PGconn *conn = connectionOf(db);
        bool answered = false, ok = true;
        while (PGresult *r = pq->getResult(conn)) {
            answered = true;
            if (ok && pq->resultStatus(r) != PGRES_COMMAND_OK) {
                ok = false;
                error = errorOf(*pq, conn, r);
            }
            pq->clear(r);
        }
        if (!answered) {
            ok = false;
            error = errorOf(*pq, conn, nullptr);
        }
        return ok;
    }
    // At most this many statements go out before their outcomes are read: the
    // server's answers wait in its buffer meanwhile.
    static constexpr size_t kSentAheadAtMost = 64;
    bool sendAhead(Database &db, const QString &sql, const BoundValues &values, bool reads) const override
    {
        const Libpq *pq = Libpq::get();
        PGconn *conn = connectionOf(db);
        if (!pq || !pq->pipelines || !conn || pq->status(conn) != CONNECTION_OK) return false;
        if (db.sentAhead.size() >= kSentAheadAtMost) return false;
        // A savepoint's statement has no values and is sent as it stands.
        const bool plain = values.isEmpty();
        Database::WriteStatement made;
        QByteArray text;
        const Database::WriteStatement *st = plain ? nullptr : writeOf(db, sql, made, text, reads);
        Parameters p;
        if (plain) text = sql.toUtf8();
        else if (!st || !p.fill(st->placeholders, values)) return false;
        // Outside a transaction only reads: they run in one of their own,
        // ended by the reading of their rows.
        const bool readOnly = st && st->reads;
        if (db.transactionDepth == 0 && pq->pipelineStatus(conn) != PQ_PIPELINE_OFF && !readOnly) return false;
        if (pq->pipelineStatus(conn) == PQ_PIPELINE_OFF) {
            if (pq->transactionStatus(conn) == PQTRANS_ACTIVE) readPending(db);
            // Only inside a transaction that has not failed, or as its begin:
            // its outcome is read before anything else goes out or it commits.
            const PGTransactionStatusType now = pq->transactionStatus(conn);
            const bool begins = plain && now == PQTRANS_IDLE && (sql == beginTransaction() || sql == beginReading());
            const bool reads = readOnly && now == PQTRANS_IDLE && db.transactionDepth == 0;
            if ((now != PQTRANS_INTRANS && !begins && !reads) || pq->enterPipelineMode(conn) != 1) return false;
        }
        // The first of a group goes out at once, for the server to start on
        // while the workstation makes the rest; the rest go out together when
        // their outcomes are read, or as libpq's buffer fills. A send of each
        // would wake the server for each, and on a busy machine every wake-up
        // can take the workstation's turn on its core.
        const bool opens = db.sentAhead.empty();
        const auto sent = [&](int ok, bool preparing) {
            db.sentAhead.push_back({sql, preparing, ok == 1, nullptr});
            if (ok == 1 && opens) pq->flush(conn);
        };
        if (plain) {
            sent(pq->sendQueryParams(conn, text.constData(), 0, nullptr, nullptr, nullptr, nullptr, 0), false);
            return true;
        }
        const int n = int(p.values.size());
        if (st == &made) {
            made.name = newStatementName(db);
            sent(pq->sendPrepare(conn, made.name.constData(), text.constData(), n, nullptr), true);
            st = &*db.writeStatements.insert(sql, std::move(made));
        }
        sent(pq->sendQueryPrepared(conn, st->name.constData(), n, p.values.data(), p.lengths.data(), p.formats.data(), 0),
             false);
        return true;
    }
    bool readSentAhead(Database &db, std::vector<Outcome> &outcomes, int &failedAt, QSqlError &error) const override
    {
        const Libpq *pq = Libpq::get();
        PGconn *conn = connectionOf(db);
        outcomes.assign(db.sentAhead.size(), Outcome());
        failedAt = -1;
        const auto fail = [&](size_t at, const PGresult *r) {
            if (failedAt >= 0) return;
            failedAt = int(at);
            error = errorOf(*pq, conn, r);
        };
        if (!pq || !conn) {
            failedAt = 0;
            error = QSqlError(QStringLiteral("Unable to run the statement"), QStringLiteral("no connection"),
                              QSqlError::ConnectionError);
            return false;
        }
        const bool synced = pq->pipelineSync(conn) == 1;
        for (size_t i = 0; i < db.sentAhead.size(); ++i) {
            const Database::SentAhead &e = db.sentAhead[i];
            bool ran = false, answered = false;
            while (e.sent && synced) {
                PGresult *r = pq->getResult(conn);
                if (!r) break;
                answered = true;
                const ExecStatusType st = pq->resultStatus(r);
                if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK || st == PGRES_SINGLE_TUPLE) {
                    ran = true;
                    if (!e.preparing && st != PGRES_SINGLE_TUPLE) outcomes[i].changed = changedRows(*pq, r);
                    // Row by row when the driver's single-row mode outlived its own read.
                    if (st != PGRES_COMMAND_OK && !e.preparing && e.query) {
                        SentRows rows = rowsOf(*pq, r);
                        if (!outcomes[i].rows) outcomes[i].rows = std::move(rows);
                        else outcomes[i].rows->rows += rows.rows;
                    }
                } else if (st != PGRES_PIPELINE_ABORTED) { // those after a failure did not run
                    fail(i, r);
                    // Stale, or gone from the session: prepared afresh at its next run.
                    if (DbError::staleStatement(errorOf(*pq, conn, r))) db.writeStatements.remove(e.sql);
                }
                pq->clear(r);
            }
            if (!answered) fail(i, nullptr);
            if (e.preparing && !ran) db.writeStatements.remove(e.sql);
        }
        // The sync's own answer; the connection is then as the driver left it.
        while (synced) {
            PGresult *r = pq->getResult(conn);
            if (!r) break;
            const bool sync = pq->resultStatus(r) == PGRES_PIPELINE_SYNC;
            pq->clear(r);
            if (sync) break;
        }
        if (pq->exitPipelineMode(conn) != 1 && failedAt < 0) fail(0, nullptr);
        return failedAt < 0;
    }
    void readPending(Database &db) const override
    {
        PGconn *conn = connectionOf(db);
        const Libpq *pq = Libpq::get();
        if (!conn || !pq || pq->status(conn) != CONNECTION_OK) return;
        // What was sent ahead is read by its own reading, in its order.
        if (pq->pipelines && pq->pipelineStatus(conn) != PQ_PIPELINE_OFF) return;
        while (PGresult *r = pq->getResult(conn)) pq->clear(r);
    }
    bool connectionDead(Database &db, bool probe) const override
    {
        PGconn *conn = connectionOf(db);
        const Libpq *pq = Libpq::get();
        if (!conn || !pq) return false;
        if (pq->status(conn) == CONNECTION_BAD) return true;
        if (!probe) return false;
        // A server that ended the session has closed its side of the socket:
        // the kernel says so without a read that libpq would have to parse.
        const int fd = pq->socket(conn);
        if (fd < 0) return true;
        pollfd p{fd, short(POLLIN | POLLRDHUP), 0};
        if (::poll(&p, 1, 0) > 0) {
            if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
            // Words an idle server sends unasked are its farewell; its hang-up
            // follows within moments.
            if ((p.revents & POLLIN) && pq->transactionStatus(conn) == PQTRANS_IDLE) {
                pq->consumeInput(conn);
                if (pq->status(conn) == CONNECTION_BAD) return true;
                pollfd h{fd, short(POLLRDHUP), 0};
                if (::poll(&h, 1, 200) > 0 && (h.revents & (POLLRDHUP | POLLHUP | POLLERR))) return true;
            }
        }
        // The server's farewell and the end of the stream may take a read each.
        for (int i = 0; i < 3 && pq->status(conn) == CONNECTION_OK && !pq->isBusy(conn); ++i) pq->consumeInput(conn);
        return pq->status(conn) == CONNECTION_BAD;
    }
};

} // namespace

const Dialect &postgresDialect()
{
    static const PostgresDialect d;
    return d;
}

}
