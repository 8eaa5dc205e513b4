#include "core/db/Query.h"

#include "core/db/DbError.h"
#include "core/db/Observe.h"

#include <QSqlError>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <iterator>

namespace db {

namespace {
// A statement refused as stale is prepared afresh and run again; an upgrade
// of a hundred migrations changes the tables as often.
constexpr int kStaleTries = 100;

Query::Observer &observer()
{
    static Query::Observer o;
    return o;
}

QString placeholder(const QString &name)
{
    return name.startsWith(u':') ? name : u':' + name;
}
}

Query::Query(Database &db, const QString &sql) : db_(db), sql_(sql), q_(db.handle())
{
    q_.setForwardOnly(true);
    db_.queries_.append(this);
}

Query::Query(Query &&o) noexcept
    : db_(o.db_), values_(std::move(o.values_)), sql_(std::move(o.sql_)),
      q_(std::move(o.q_)), columns_(std::move(o.columns_)), asked_(std::move(o.asked_)), nextAsked_(o.nextAsked_),
      folded_(std::move(o.folded_)), kept_(std::move(o.kept_)),
      finished_(o.finished_), prepared_(o.prepared_), affected_(o.affected_), sentAhead_(o.sentAhead_),
      rows_(std::move(o.rows_)), failed_(std::move(o.failed_)), rowAt_(o.rowAt_)
{
    for (Database::SentAhead &e : db_.sentAhead)
        if (e.query == &o) e.query = this;
    o.prepared_ = false;
    db_.queries_.removeOne(&o); // nothing left there to finish
    db_.queries_.append(this);
    if (db_.lastStatement == &o) db_.lastStatement = this;
}

Query::~Query()
{
    db_.queries_.removeOne(this);
    if (sentAhead_)
        for (Database::SentAhead &e : db_.sentAhead)
            if (e.query == this) e.query = nullptr;
    if (prepared_) {
        q_.finish();
        // Letting go of a statement used to read its result's end; kept, it
        // leaves it for the next statement, and an idle connection whose
        // session the server ended would look busy instead of gone.
        if (db_.lastStatement == this) db_.dialect().readPending(db_);
        db_.keepPrepared(sql_, q_);
    }
    if (db_.lastStatement == this) db_.lastStatement = nullptr;
}

void Query::finishRead()
{
    if (!q_.isActive() || !q_.isSelect() || q_.at() == QSql::AfterLastRow) return;
    if (q_.isValid()) kept_ = q_.record();
    q_.finish();
    finished_ = true;
}

void Query::takeRows(Dialect::SentRows rows)
{
    rows_ = std::move(rows);
    rowAt_ = -1;
    kept_ = rows_->columns;
}

void Query::keepRow()
{
    const bool reading = q_.isActive() && q_.isSelect();
    if (reading && q_.isValid()) kept_ = q_.record();
    finished_ = reading;
}

void Query::letGo()
{
    prepared_ = false;
    q_ = QSqlQuery(db_.handle());
    q_.setForwardOnly(true);
}

void Query::setValue(const QString &name, const QVariant &v)
{
    values_.set(placeholder(name), v);
}

Query &Query::bind(const QString &name, const QString &v)
{
    // An empty box is stored as empty text, never as null.
    if (v.isNull()) setValue(name, QString(u""_qs));
    else if (v.contains(QChar(0))) setValue(name, QString(v).remove(QChar(0)));
    else setValue(name, v);
    return *this;
}

Query &Query::bind(const QString &name, int v)
{
    setValue(name, v);
    return *this;
}

Query &Query::bind(const QString &name, qint64 v)
{
    setValue(name, v);
    return *this;
}

Query &Query::bind(const QString &name, double v)
{
    setValue(name, v);
    return *this;
}

Query &Query::bind(const QString &name, bool v)
{
    if (db_.engine() == Engine::SQLite) setValue(name, v ? 1 : 0);
    else setValue(name, v);
    return *this;
}

Query &Query::bind(const QString &name, Money v)
{
    if (!Money::inRange(v.units()))
        throw DbError(DbError::Kind::OutOfRange, QStringLiteral("amount %1 bound to %2 in: %3").arg(v.toString(4), name, sql_),
                      MoneyRangeError().what());
    setValue(name, v.toString(4));
    return *this;
}

Query &Query::bind(const QString &name, const QDate &v)
{
    if (!v.isValid()) return bindNull(name);
    setValue(name, dateText(v));
    return *this;
}

Query &Query::bind(const QString &name, const QDateTime &v)
{
    if (!v.isValid()) return bindNull(name);
    setValue(name, dateTimeText(v));
    return *this;
}

Query &Query::bind(const QString &name, const QByteArray &blob)
{
    setValue(name, blob);
    return *this;
}

Query &Query::bindNull(const QString &name)
{
    setValue(name, QVariant());
    return *this;
}

void Query::setObserver(Observer o)
{
    observer() = std::move(o);
}

void observeStatement(Database &db, const QString &sql)
{
    if (observer()) observer()(db, sql, {});
}

namespace {
// Statements that may change a table's columns leave nothing prepared behind
// that still has the old ones.
bool changesTables(const QString &sql)
{
    const QString s = sql.trimmed();
    return s.startsWith(u"alter", Qt::CaseInsensitive) || s.startsWith(u"drop", Qt::CaseInsensitive)
        || s.startsWith(u"create", Qt::CaseInsensitive);
}
}

bool Query::runPrepared(bool &earlier, QSqlError &error)
{
    // A write's values go to the server as parameters when the dialect can
    // send them so: the driver would write each into the statement's text.
    if (db_.engine() == Engine::PostgreSQL) {
        const Dialect::WriteRun run = db_.dialect().runWrite(db_, sql_, values_);
        if (run.ran) {
            if (q_.isActive()) q_.finish();
            earlier = run.earlier;
            if (run.ok) affected_ = run.rowsAffected;
            else error = run.error;
            return run.ok;
        }
    }
    if (!ready(earlier, error)) return false;
    for (const auto &v : values_.list()) q_.bindValue(v.first, v.second);
    return db_.dialect().runPrepared(q_, error);
}

void Query::prepare()
{
    db_.refuseWhileCommitting(sql_);
    db_.readSentAhead();
    if (prepared_ || changesTables(sql_)) return;
    if (db_.transactionDepth == 0) db_.ensureConnected();
    // Inside a Pipeline, prepared as the Pipeline sends it.
    if (db_.engine() == Engine::PostgreSQL && db_.dialect().prepareWrite(db_, sql_, db_.readsAhead())) return;
    bool earlier = false;
    QSqlError error;
    if (!ready(earlier, error)) throw db_.failure(error, sql_);
}

bool Query::ready(bool &earlier, QSqlError &error)
{
    earlier = prepared_;
    if (prepared_) return true;
    if (std::optional<QSqlQuery> kept = db_.takePrepared(sql_)) {
        q_ = *kept;
        earlier = true;
    } else if (!q_.prepare(sql_)) {
        error = q_.lastError();
        return false;
    }
    prepared_ = true;
    return true;
}

Query &Query::exec()
{
    db_.refuseWhileCommitting(sql_);
    if (db_.transactionDepth == 0) db_.ensureConnected();
    columns_.clear();
    asked_ = {};
    folded_.clear();
    kept_.reset();
    finished_ = false;
    affected_ = -1;
    sentAhead_ = false;
    rows_.reset();
    failed_.reset();
    rowAt_ = -1;
    if (observer()) observer()(db_, sql_, values_.list());
    db_.lastStatement = this;
    // Inside a Pipeline a statement with values goes out without waiting, a
    // read's rows read when first asked for; anything else reads the outcome
    // of those first.
    if (db_.sendsAhead() && !values_.isEmpty() && db_.dialect().sendAhead(db_, sql_, values_, db_.readsAhead())) {
        if (q_.isActive()) q_.finish();
        db_.sentAhead.back().query = this;
        sentAhead_ = true;
        return *this;
    }
    db_.readSentAhead();
    bool ok;
    QSqlError error;
    if (values_.isEmpty() && (db_.engine() == Engine::PostgreSQL || changesTables(sql_))) {
        // Statements without values run unprepared on PostgreSQL, which cannot
        // prepare DDL; a change of tables is never kept.
        ok = q_.exec(sql_);
        if (!ok) error = q_.lastError();
        if (changesTables(sql_)) db_.dropPrepared();
    } else {
        bool earlier = false;
        ok = runPrepared(earlier, error);
        // SQLite refuses one prepared just now too, when the session's idea of
        // the tables was older than the file's; and again while another
        // workstation's upgrade commits one migration after another.
        for (int tries = 0; !ok && tries < kStaleTries && (earlier || db_.engine() == Engine::SQLite)
                            && DbError::staleStatement(error);
             ++tries) {
            // Prepared afresh at its next run, with the table's new shape, as
            // is every other statement of the session. Outside a transaction
            // nothing was lost by the refusal, so that run is now; so it is
            // inside one on SQLite, which refused the statement before it ran.
            const QSqlError refusal = error;
            {
                // Let go of before the run: the driver frees it by a statement
                // of its own, which would end the new run's rows after its first.
                const QSqlQuery refused = q_;
                q_ = QSqlQuery(db_.handle());
                q_.setForwardOnly(true);
                db_.forgetPrepared(refused);
            }
            prepared_ = false;
            if (db_.transactionDepth > 0 && db_.engine() == Engine::PostgreSQL) {
                db_.transactionFailed = true;
                throw db_.failure(refusal, sql_);
            }
            ok = runPrepared(earlier, error);
        }
    }
    if (!ok) {
        if (db_.transactionDepth > 0) db_.transactionFailed = true;
        throw db_.failure(error, sql_);
    }
    return *this;
}

int Query::rowsAffected() const
{
    if (sentAhead_) db_.readSentAhead();
    if (failed_) throw *failed_;
    return affected_ >= 0 ? affected_ : q_.numRowsAffected();
}

bool Query::next()
{
    if (sentAhead_) db_.readSentAhead();
    if (failed_) throw *failed_;
    if (rows_) {
        if (rowAt_ < rows_->rows.size()) ++rowAt_;
        const bool on = rowAt_ < rows_->rows.size();
        kept_ = on ? rows_->rows[rowAt_] : rows_->columns;
        return on;
    }
    if (finished_)
        throw DbError(DbError::Kind::Failed, QStringLiteral("rows read on after a transaction began: ") + sql_);
    if (q_.next()) return true;
    // The driver ends the rows alike when they ran out and when the read
    // failed (the connection went, a late row could not be computed): only
    // its error tells a part of the result from the whole.
    if (!q_.lastError().isValid()) return false;
    if (db_.transactionDepth > 0) db_.transactionFailed = true;
    throw db_.failure(q_.lastError(), sql_);
}

int Query::column(const QString &name) const
{
    // The held copy keeps its text alive and unchanged: the same address and
    // length are the same name.
    for (const Asked &a : asked_)
        if (a.at >= 0 && a.name.constData() == name.constData() && a.name.size() == name.size()) return a.at;
    auto found = columns_.constFind(name);
    if (found == columns_.constEnd()) {
        if (sentAhead_) db_.readSentAhead();
        // The driver builds the whole record for each look-up: it is read once
        // a result, and a name is matched as the record matches it (case aside,
        // the first column of that name).
        const auto record = [&] { return kept_ ? *kept_ : q_.record(); };
        if (folded_.isEmpty()) {
            const QSqlRecord r = record();
            for (int i = 0; i < r.count(); ++i) {
                const QString key = r.fieldName(i).toCaseFolded();
                if (!folded_.contains(key)) folded_.insert(key, i);
            }
        }
        const int at = name.contains(u'.') ? record().indexOf(name) : folded_.value(name.toCaseFolded(), -1);
        found = columns_.insert(name, at);
    }
    if (*found >= 0) {
        asked_[size_t(nextAsked_)] = {name, *found};
        nextAsked_ = (nextAsked_ + 1) % int(asked_.size());
    }
    if (*found < 0) throw DbError(DbError::Kind::Failed, QStringLiteral("no column %1 in: %2").arg(name, sql_));
    return *found;
}

QStringList Query::columnNames() const
{
    if (sentAhead_) db_.readSentAhead();
    const QSqlRecord rec = kept_ ? *kept_ : q_.record();
    QStringList names;
    for (int i = 0; i < rec.count(); ++i) names << rec.fieldName(i);
    return names;
}

bool Query::isNull(int c) const
{
    return kept_ ? kept_->isNull(c) : q_.isNull(c);
}

QVariant Query::value(int c) const
{
    return kept_ ? kept_->value(c) : q_.value(c);
}

QString Query::text(int c) const
{
    return textOf(value(c));
}

QString Query::textOf(const QVariant &v)
{
    if (v.isNull()) return QString();
    switch (v.typeId()) {
    case QMetaType::QDate: return dateText(v.toDate());
    case QMetaType::QDateTime: return dateTimeText(v.toDateTime());
    case QMetaType::Bool: return v.toBool() ? QStringLiteral("1") : QStringLiteral("0");
    case QMetaType::Double: return realText(v.toDouble());
    default: return v.toString();
    }
}

namespace {
// Whole numbers are most of the quantities a long list reads; their text is
// the same as the general form's, made many times faster.
constexpr double WholeLimit = 1e15;
// So are amounts and rates of four decimals at most (SQLite keeps amounts as
// doubles): written as the amount of their ten-thousandths (Money::tenThousandthsOf).
}

QString Query::realText(double v)
{
    if (!std::isfinite(v)) return QString::number(v, 'g', 15);
    if (std::abs(v) < WholeLimit && v == std::trunc(v) && !(v == 0 && std::signbit(v)))
        return QString::number(qint64(v));
    if (const std::optional<qint64> units = Money::tenThousandthsOf(v); units && *units % Money::Scale != 0)
        return Money::fromUnits(*units).toPlainString();
    return QString::number(v, 'g', 15);
}

namespace {
// A stored amount beyond Money's range is refused, never wrapped round.
// `what` names the place only when it is needed: long lists read many amounts.
template <typename What>
Money moneyOf(const QVariant &v, What what)
{
    if (v.isNull()) return Money();
    try {
        if (v.typeId() == QMetaType::Double) return Money::fromDouble(v.toDouble());
        return Money::fromDbText(v.toString());
    } catch (const MoneyRangeError &e) {
        throw DbError(DbError::Kind::OutOfRange, QStringLiteral("stored amount %1 read from %2").arg(v.toString(), what()),
                      e.what());
    }
}
}

Money Query::money(int c) const
{
    return moneyOf(value(c), [&] {
        return (kept_ ? *kept_ : q_.record()).fieldName(c) + QStringLiteral(" of: ") + sql_;
    });
}

double Query::real(int c) const
{
    const QVariant v = value(c);
    if (v.isNull()) return 0.0;
    // A number the engine gave reads as its own text would: the shortest text
    // of a double reads back as it, and a whole number's as its nearest double.
    switch (v.typeId()) {
    case QMetaType::Double:
        if (std::isfinite(*static_cast<const double *>(v.constData()))) return *static_cast<const double *>(v.constData());
        break;
    case QMetaType::LongLong: return double(*static_cast<const qlonglong *>(v.constData()));
    case QMetaType::Int: return double(*static_cast<const int *>(v.constData()));
    default: break;
    }
    return v.toString().trimmed().toDouble();
}

qint64 Query::integer(int c) const
{
    const QVariant v = value(c);
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    if (ok) return i;
    return qint64(v.toString().toDouble());
}

bool Query::boolean(int c) const
{
    const QVariant v = value(c);
    if (v.isNull()) return false;
    if (v.typeId() == QMetaType::Bool) return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    return s == u"1" || s == u"t" || s == u"true";
}

QDate Query::date(int c) const
{
    const QVariant v = value(c);
    if (v.isNull()) return QDate();
    if (v.typeId() == QMetaType::QDate) return v.toDate();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().date();
    return QDate::fromString(v.toString().left(10), Qt::ISODate);
}

QDateTime Query::dateTime(int c) const
{
    const QVariant v = value(c);
    if (v.isNull()) return QDateTime();
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime();
    if (v.typeId() == QMetaType::QDate) return v.toDate().startOfDay();
    QString s = v.toString().trimmed();
    if (s.size() == 10) return QDate::fromString(s, Qt::ISODate).startOfDay();
    s.replace(u'T', u' ');
    // The engines' own form, read digit by digit: parsing it by a format
    // costs more than the rest of reading a row of a long bill.
    if (s.size() >= 19) {
        const auto digits = [&](int at, int n) {
            int v = 0;
            for (int i = at; i < at + n; ++i) {
                const char16_t ch = s[i].unicode();
                if (ch < u'0' || ch > u'9') return -1;
                v = v * 10 + (ch - u'0');
            }
            return v;
        };
        const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2), h = digits(11, 2), mi = digits(14, 2),
                  se = digits(17, 2);
        if (y >= 0 && mo >= 0 && d >= 0 && h >= 0 && mi >= 0 && se >= 0 && s[4] == u'-' && s[7] == u'-'
            && s[10] == u' ' && s[13] == u':' && s[16] == u':') {
            const QDate day(y, mo, d);
            const QTime time(h, mi, se);
            return day.isValid() && time.isValid() ? QDateTime(day, time) : QDateTime();
        }
    }
    return QDateTime::fromString(s.left(19), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QByteArray Query::blob(int c) const
{
    return value(c).toByteArray();
}

namespace {
// "yyyy-MM-dd" and "HH:mm:ss", digit by digit: a long list reads a date or a
// time in every row, and a format string is parsed again at each call.
void writeDate(QChar *out, int y, int m, int d)
{
    const char16_t text[10] = {char16_t(u'0' + y / 1000), char16_t(u'0' + y / 100 % 10), char16_t(u'0' + y / 10 % 10),
                               char16_t(u'0' + y % 10),    u'-',
                               char16_t(u'0' + m / 10),    char16_t(u'0' + m % 10),       u'-',
                               char16_t(u'0' + d / 10),    char16_t(u'0' + d % 10)};
    std::copy(std::begin(text), std::end(text), out);
}
void writeTime(QChar *out, const QTime &t)
{
    const int h = t.hour(), m = t.minute(), s = t.second();
    const char16_t text[8] = {char16_t(u'0' + h / 10), char16_t(u'0' + h % 10), u':', char16_t(u'0' + m / 10),
                              char16_t(u'0' + m % 10), u':', char16_t(u'0' + s / 10), char16_t(u'0' + s % 10)};
    std::copy(std::begin(text), std::end(text), out);
}
}

QString Query::dateText(const QDate &d)
{
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (!d.isValid() || y < 1000 || y > 9999) return d.toString(QStringLiteral("yyyy-MM-dd"));
    QString text(10, Qt::Uninitialized);
    writeDate(text.data(), y, m, day);
    return text;
}

QString Query::dateTimeText(const QDateTime &dt)
{
    // The date as above and the time beside it, in one piece of text: a visit
    // list reads a time in every row.
    const QDate d = dt.date();
    int y = 0, m = 0, day = 0;
    d.getDate(&y, &m, &day);
    if (!dt.isValid() || y < 1000 || y > 9999) return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    QString text(19, Qt::Uninitialized);
    writeDate(text.data(), y, m, day);
    text[10] = u' ';
    writeTime(text.data() + 11, dt.time());
    return text;
}

qint64 scalarInt(Query &q)
{
    if (!q.next()) return 0;
    const QVariant v = q.value(0);
    q.raw().finish();
    if (v.isNull()) return 0;
    bool ok = false;
    const qint64 i = v.toLongLong(&ok);
    return ok ? i : qint64(v.toString().toDouble());
}

Money scalarMoney(Query &q)
{
    if (!q.next()) return Money();
    const Money m = q.money(0);
    q.raw().finish();
    return m;
}

}
