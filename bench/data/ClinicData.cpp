/*
 * Fills a clinic database with made-up rows that follow from the given scale alone. The rows are
 * written as SQLite select expressions over a counter; SQLite inserts them straight into its own
 * tables, while for PostgreSQL a scratch in-memory SQLite evaluates them and the results are
 * streamed through COPY. The fill runs either in one transaction on the caller's connection or,
 * for PostgreSQL with statistics, as a queue of jobs on several connections, where a table's rows
 * are committed first, then its indexes built, then its statistics taken. The small text and date
 * functions repeat the SQL formulas in C++, so that callers can name a row without a query; a
 * formula changed on one side must change on the other.
 */
#include "data/ClinicData.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlDatabase>
#include <QStringList>
#include <QThread>
#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <mutex>
#include <optional>
#include <sqlite3.h>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace ClinicData {

namespace {

// Indexed by QString here and by SQLite's substr in the generated rows, so it must keep to
// characters that are one UTF-16 unit each, or the two would count differently. It is spliced into
// a quoted SQL literal and so can hold no apostrophe.
const QString kSurnames = QStringLiteral("王李张刘陈杨黄赵吴周徐孙马朱胡郭何高林罗郑梁谢宋唐许韩冯邓曹彭曾肖田董袁潘于蒋蔡余杜叶程苏魏吕丁任沈"
                                         "姚卢姜崔钟谭陆汪范金石廖贾夏韦付方白邹孟熊秦邱江尹薛闫段雷侯龙史陶黎贺顾毛郝龚邵万钱严覃武戴莫孔向汤");
// Card n carries the key kCardKey + n, so its history rows name it without
// a look-up; far above the keys the program gives the cards it issues.
constexpr qint64 kCardKey = 1000000000;

// Spliced into SQL like the surnames, under the same limits; the given name moves on by one
// character every seven numbers.
const QString kGiven = QStringLiteral("伟芳娜敏静丽强磊军洋勇艳杰娟涛明超秀霞平刚桂英华玉萍红梅鹏飞建国志文斌辉宇浩凯健俊帆帅旭宁晨琳雪");

// The expressions of the generated columns, over i = 0 .. n-1, in SQLite's
// words for both engines: PostgreSQL takes the rows they make through COPY.
struct Sql {
    // The day at offset 0, the earliest day of the generated history.
    QDate first;

    // The counter the columns are computed from. n must be at least 1, because the seed row 0 is
    // made before the limit is tested; n = 3 puts in the limit 2 and gives 0, 1, 2.
    QString with(int n) const
    {
        return QStringLiteral("with recursive g(i) as (select 0 union all select i + 1 from g where i < %1) ").arg(n - 1);
    }
    // The last w characters after sixteen zeros are put in front: 7 at width 4 gives 0007, while
    // 123 at width 2 gives 23, so a value must fit its width. The second arg also scans the text
    // put in by the first, so e may hold no percent sign directly before a digit; the space after
    // each modulo sign keeps them apart.
    QString pad(const QString &e, int w) const { return QStringLiteral("substr('0000000000000000' || (%1), -%2, %2)").arg(e).arg(w); }
    // The brackets matter because || binds tighter than arithmetic in SQLite: without them 'x' ||
    // 1 + i would join first and add afterwards.
    QString text(const QString &e) const { return QStringLiteral("(%1)").arg(e); }
    QString day(const QString &offset) const { return dayFrom(first, offset); }
    // The offset gets a plus sign in front, so it must be a whole number of zero or more. From
    // 2024-01-01 an offset of 59 gives 2024-02-29.
    QString dayFrom(const QDate &d, const QString &offset) const
    {
        return QStringLiteral("date('%1', '+' || (%2) || ' days')").arg(db::Query::dateText(d), offset);
    }
    // A time of that day, `seconds` after 08:00.
    QString time(const QString &dayExpr, const QString &seconds) const
    {
        return QStringLiteral("datetime(%1, '+8 hours', '+' || (%2) || ' seconds')").arg(dayExpr, seconds);
    }
    // Drops the century from the eight digits: 2026-03-01 becomes 20260301 and then 260301, the
    // date part of the document numbers.
    QString yymmdd(const QString &dayExpr) const { return QStringLiteral("substr(strftime('%Y%m%d', %1), 3)").arg(dayExpr); }
    // Relies on the YYYY-MM-DD text that date() gives: characters 6 to 10 of 2024-02-29 are 02-29.
    QString monthDay(const QString &dayExpr) const { return QStringLiteral("substr(%1, 6, 5)").arg(dayExpr); }
    QString money(const QString &e) const { return QStringLiteral("(%1)").arg(e); }
    // The factor turns a whole number into a floating one. With 1 + i % 3 it falls on the
    // remainder alone, which leaves the value unchanged and still makes the sum floating.
    QString real(const QString &e) const { return QStringLiteral("(%1 * 1.0)").arg(e); }
    // Digits rather than true and false, since SQLite stores them as they are and PostgreSQL's
    // boolean input reads them from the COPY text.
    QString boolean(bool v) const { return v ? QStringLiteral("1") : QStringLiteral("0"); }

    // Built from the card's number, so the history rows get a card's name by passing the same
    // number. For 15 it takes the surname at index 15, the given name at index 15 / 7 = 2 and the
    // suffix 15, which makes 郭娜15; substr counts from 1, hence the + 1.
    QString name(const QString &i) const
    {
        return QStringLiteral("substr('%1', ((%3) % %4) + 1, 1) || substr('%2', ((%3) / 7 % %5) + 1, 1) || %6")
            .arg(kSurnames, kGiven, i)
            .arg(kSurnames.size())
            .arg(kGiven.size())
            .arg(text(QStringLiteral("(%1) % 1000").arg(i)));
    }
    // The SQL twin of ClinicData::surname: the same remainder, one higher because substr counts
    // from 1.
    QString surname(const QString &i) const
    {
        return QStringLiteral("substr('%1', ((%2) % %3) + 1, 1)").arg(kSurnames, i).arg(kSurnames.size());
    }
};

// The rows of several tables are made at once, on threads of their own.
// SQLite counts every allocation under one lock of the whole process unless
// told not to, and four threads then take longer than one alone; it is told
// before it starts, which is before main(). Where it had started already,
// one thread makes the rows.
const bool kMadeSideBySide = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;

// A private in-memory SQLite that holds no tables and serves only to evaluate the generator's
// selects. Each loading thread makes its own, so no connection is shared between threads.
struct Scratch {
    sqlite3 *db = nullptr;
    Scratch()
    {
        if (sqlite3_open(":memory:", &db) != SQLITE_OK) throw std::runtime_error("no scratch database");
    }
    // Statements must be finalized by now, as sqlite3_close refuses a connection that still has
    // some; copyIn finalizes its own before it returns.
    ~Scratch() { sqlite3_close(db); }
};

// The driver's own libpq connection, so the rows join its transaction.
PGconn *pgConnection(db::Database &db)
{
    // The connection stays the Qt driver's: it is borrowed for the COPY and must not be closed
    // here.
    const QVariant h = db.handle().driver()->handle();
    // The cast below trusts the variant's contents, so the type name is checked first, in both
    // spellings of the pointer type.
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        throw std::runtime_error("no libpq connection under the PostgreSQL driver");
    // The variant stores the pointer itself, so data() is the address of a PGconn pointer and is
    // dereferenced once.
    return *static_cast<PGconn *const *>(h.data());
}

// Text as COPY reads it; the runs between escapes go in whole.
void appendCopyText(QByteArray &out, const unsigned char *v, int size)
{
    const char *text = reinterpret_cast<const char *>(v);
    // Start of the run not yet written. For a, tab, b the tab at k = 1 writes "a" and the escape
    // and moves this to 2; the append after the loop writes "b".
    int from = 0;
    for (int k = 0; k < size; ++k) {
        const char *escape = nullptr;
        // Comparing single bytes is enough in UTF-8: the bytes of a multibyte character are all
        // 0x80 or above, so none of these four can turn up inside a Chinese character.
        switch (v[k]) {
        case '\\': escape = "\\\\"; break;
        case '\t': escape = "\\t"; break;
        case '\n': escape = "\\n"; break;
        case '\r': escape = "\\r"; break;
        default: continue;
        }
        out.append(text + from, k - from).append(escape);
        from = k + 1;
    }
    // The run after the last escape, or the whole value if there was none. An empty value adds
    // nothing, which COPY reads as an empty string and not as null.
    out.append(text + from, size - from);
}

void run(db::Database &db, const QString &sql)
{
    db::Query(db, sql).exec();
}

// COPY into `into` (a table and its columns) of the rows of `select`;
// `frozen` wants the table truncated in this transaction.
void copyIn(db::Database &server, const Scratch &scratch, const QString &into, const QString &select, bool frozen)
{
    sqlite3_stmt *st = nullptr;
    const QByteArray sql = select.toUtf8();
    // Prepared before the COPY begins, so that a select SQLite rejects is reported while the
    // PostgreSQL connection is still in its normal state.
    if (sqlite3_prepare_v2(scratch.db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("generator: ") + sqlite3_errmsg(scratch.db));
    // Finalizes the statement on each way out, the throws below included.
    const std::unique_ptr<sqlite3_stmt, int (*)(sqlite3_stmt *)> statement(st, sqlite3_finalize);
    PGconn *c = pgConnection(server);
    // Reads the connection's latest error when it is called, so it has to be called before another
    // command replaces that message.
    auto fail = [&](const char *what) { return std::runtime_error(std::string(what) + ": " + PQerrorMessage(c)); };
    const QString copy = QStringLiteral("copy ") + into + QStringLiteral(" from stdin") + (frozen ? QStringLiteral(" with (freeze)") : QString());
    PGresult *r = PQexec(c, copy.toUtf8().constData());
    // The status is read before PQclear frees the result it belongs to.
    const bool copying = PQresultStatus(r) == PGRES_COPY_IN;
    PQclear(r);
    if (!copying) throw fail("copy refused");
    const int columns = sqlite3_column_count(st);
    QByteArray chunk;
    auto send = [&] {
        if (PQputCopyData(c, chunk.constData(), int(chunk.size())) != 1) throw fail("copy failed");
        chunk.clear();
    };
    int step;
    while ((step = sqlite3_step(st)) == SQLITE_ROW) {
        for (int k = 0; k < columns; ++k) {
            if (k) chunk.append('\t');
            // The null mark is written directly, because appendCopyText would double its backslash
            // and turn it into ordinary text. The type is asked before the value is read as text,
            // since that conversion may change what SQLite reports.
            if (sqlite3_column_type(st, k) == SQLITE_NULL) chunk.append("\\N");
            else appendCopyText(chunk, sqlite3_column_text(st, k), sqlite3_column_bytes(st, k));
        }
        chunk.append('\n');
        // Rows are gathered to just over 1 MiB before they are sent, which bounds the memory for
        // millions of rows and spares a libpq call for each.
        if (chunk.size() > (1 << 20)) send();
    }
    if (step != SQLITE_DONE) {
        // Ending with a message makes the server fail the COPY, so the rows already sent are not
        // kept. The results are then read to the end, without which the connection would take no
        // further command.
        PQputCopyEnd(c, "generator failed");
        while (PGresult *e = PQgetResult(c)) PQclear(e);
        throw std::runtime_error(std::string("generator: ") + sqlite3_errmsg(scratch.db));
    }
    // The rows since the last full chunk; a select without rows sends nothing and still ends the
    // COPY properly.
    if (!chunk.isEmpty()) send();
    if (PQputCopyEnd(c, nullptr) != 1) throw fail("copy failed");
    bool ok = true;
    // PQputCopyEnd only hands over the end of the data. Whether the server took the rows, for
    // instance a bad value or a broken constraint, is known from these results, which must be read
    // until null before the connection can be used again.
    while (PGresult *e = PQgetResult(c)) {
        ok = ok && PQresultStatus(e) == PGRES_COMMAND_OK;
        PQclear(e);
    }
    if (!ok) throw fail("copy failed");
}

// The indexes of a table that no constraint owns: name and definition.
QList<QPair<QString, QString>> looseIndexes(db::Database &server, const QString &table)
{
    // The definition is a whole CREATE INDEX statement, enough to build the index again after it
    // is dropped. Indexes behind a constraint are left out because PostgreSQL does not let DROP
    // INDEX remove them, and the schema test keeps out tables of the same name elsewhere.
    db::Query q(server, QStringLiteral("select i.relname, pg_get_indexdef(i.oid) from pg_index x join pg_class i on i.oid = x.indexrelid "
                                       "join pg_class t on t.oid = x.indrelid where t.relname = :t "
                                       "and t.relnamespace = current_schema()::regnamespace "
                                       "and not exists (select 1 from pg_constraint c where c.conindid = i.oid)"));
    q.bind(QStringLiteral("t"), table).exec();
    QList<QPair<QString, QString>> out;
    while (q.next()) out.append({q.text(0), q.text(1)});
    return out;
}

// One table's COPY, kept until the loading threads take it.
struct Load {
    // Used for the order of loading alone; the number of rows made is already fixed in the select.
    qint64 rows;
    QString into;   // a table and its columns
    QString select; // SQLite's rows for it
    // The part before the bracket: fkb(iid, khkh) gives fkb. It is compared with the names in
    // PostgreSQL's catalog, which keeps unquoted names in lower case, so tables are written in
    // lower case here.
    QString table() const { return into.left(into.indexOf(u'(')); }
};

// The tables of `loads` filled on connections of their own, side by side:
// SQLite makes a table's rows at a core's pace, and sorting millions of
// case-insensitive keys (or keys in the Chinese collation) for an index takes
// a core seconds, so one connection doing all would wait minutes. Each table
// in a transaction of its own: its loose indexes dropped (kept up row by row
// they cost minutes at ten times, where a sort builds them in seconds), the
// empty table truncated so that the rows go in frozen and visible to all,
// with nothing left for a vacuum to visit; then each index is built (a
// trigram index built whole has no pending list for searches to read
// through), and the table's statistics taken once they are all there.
void loadSideBySide(const db::ConnectParams &params, std::vector<Load> loads, int connections)
{
    using Job = std::function<void(db::Database &, const Scratch &)>;
    // Guards the queue, the count of unfinished jobs, the failure and the index counts; jobs do
    // their database work without it.
    std::mutex mutex;
    std::condition_variable wake;
    std::deque<Job> jobs;
    int unfinished = 0; // queued or running
    std::string failure;
    // How many index builds each loaded table still waits for; the build that brings it to 0
    // queues the table's statistics.
    QHash<QString, int> indexesLeft;
    // With the lock held. A table's later work goes first: it finishes what
    // was begun while the rows of other tables are made.
    auto queue = [&](Job job, bool first) {
        // Counted when queued, not when started. A running job queues what follows it before it is
        // itself counted off, so the count cannot touch 0 while a table still has work to come,
        // and idle threads do not leave early.
        ++unfinished;
        if (first) jobs.push_front(std::move(job));
        else jobs.push_back(std::move(job));
        wake.notify_one();
    };
    // The name is copied into the job, which runs after the caller's own string is gone.
    auto analyse = [](const QString &table) {
        return Job([table](db::Database &db, const Scratch &) { run(db, QStringLiteral("analyze ") + table); });
    };
    auto load = [&](const Load &l) {
        return Job([&, l](db::Database &db, const Scratch &scratch) {
            const QString table = l.table();
            db::Transaction t(db);
            // Read before the drops, after which the definitions could no longer be asked for.
            const auto indexes = looseIndexes(db, table);
            for (const auto &index : indexes) run(db, QStringLiteral("drop index ") + index.first);
            // Comes before the copy in the same transaction, as COPY with freeze is refused
            // otherwise. Rows the table held before are gone once this commits.
            run(db, QStringLiteral("truncate ") + table);
            copyIn(db, scratch, l.into, l.select, true);
            // Committed before anything is queued: the index builds and the statistics may run on
            // other connections, which see neither the rows nor the dropped indexes until then.
            t.commit();
            // Held until the last build is queued, so no build can count down before the table's
            // number is set.
            const std::lock_guard<std::mutex> lock(mutex);
            // Without loose indexes no build would ever queue the statistics, so they are queued
            // here.
            if (indexes.isEmpty()) queue(analyse(table), true);
            indexesLeft.insert(table, int(indexes.size()));
            // Each build is a job of its own, so several connections can index one table at once.
            // With three indexes the count goes 3, 2, 1, 0 and the third to finish queues the
            // statistics. Table and definition are copied, as this job's locals are gone by then.
            for (const auto &index : indexes)
                queue([&, table, definition = index.second](db::Database &db, const Scratch &) {
                    // Built before the lock is taken; with it held, the other threads could
                    // neither take nor finish a job for as long as the sort lasts.
                    run(db, definition);
                    const std::lock_guard<std::mutex> lock(mutex);
                    if (--indexesLeft[table] == 0) queue(analyse(table), true);
                }, true);
        });
    };
    // The largest first: the last table to start is then a small one.
    std::sort(loads.begin(), loads.end(), [](const Load &a, const Load &b) { return a.rows > b.rows; });
    // No thread runs yet, so the lock is not needed; adding at the back keeps the order of size.
    for (const Load &l : loads) queue(load(l), false);

    std::vector<std::thread> threads;
    for (int k = 0; k < connections; ++k)
        threads.emplace_back([&, k] {
            // Opened at the thread's first job and closed when it ends: a Qt database connection
            // may be used only in the thread that made it. A thread that gets no job opens none.
            std::unique_ptr<db::Database> db;
            std::unique_ptr<Scratch> scratch;
            for (;;) {
                Job job;
                {
                    std::unique_lock<std::mutex> lock(mutex);
                    // An empty queue alone is no reason to leave, since a running job may still
                    // queue index builds; the thread leaves once nothing is unfinished or
                    // something has failed.
                    wake.wait(lock, [&] { return !jobs.empty() || unfinished == 0 || !failure.empty(); });
                    // After a failure the jobs still queued are dropped, while those already
                    // running go on to their end.
                    if (jobs.empty() || !failure.empty()) break;
                    job = std::move(jobs.front());
                    jobs.pop_front();
                }
                try {
                    // Inside the try, so that a refused connection is recorded like a failed job;
                    // an exception that left the thread's function would end the process.
                    if (!db) {
                        db = std::make_unique<db::Database>(QStringLiteral("clinic-data-%1").arg(k));
                        db->open(params);
                        // Gives the index sorts more memory, for this session only.
                        run(*db, QStringLiteral("set maintenance_work_mem = '256MB'"));
                        scratch = std::make_unique<Scratch>();
                    }
                    job(*db, *scratch);
                } catch (const std::exception &e) {
                    const std::lock_guard<std::mutex> lock(mutex);
                    // The first failure is kept, as later ones may only follow from it. This lock
                    // ends with the catch block, before the same mutex is locked again below.
                    if (failure.empty()) failure = e.what();
                }
                const std::lock_guard<std::mutex> lock(mutex);
                // Counted off after a failure too, or the count would never come down.
                --unfinished;
                // All threads are woken, not one: when the last job ends or a failure is set, each
                // waiting thread has to see it and leave.
                wake.notify_all();
            }
        });
    // The jobs refer to this function's locals, so the threads must end before it returns or
    // throws; after the joins the failure can be read without the lock.
    for (std::thread &t : threads) t.join();
    if (!failure.empty()) throw std::runtime_error("generator: " + failure);
}

} // namespace

// What is not set here keeps its default. The 400 stock lines make 200 lines and 40 documents in
// each direction, and the 200 records stay below the 400 cards, so each of them has its card.
Scale Scale::small()
{
    Scale s;
    s.cards = 400;
    s.vouchers = 300;
    s.topUps = 600;
    s.goods = 200;
    s.stockLines = 400;
    s.records = 200;
    s.appointments = 200;
    s.days = 60;
    return s;
}

// Card numbers count from 1: card(1) is the first generated card, 00000001, whose key is kCardKey
// + 1.
QString card(int i) { return QStringLiteral("%1").arg(i, 8, 10, QLatin1Char('0')); }
// The telephone of card(i), by the same number.
QString phone(int i) { return QStringLiteral("139%1").arg(i, 8, 10, QLatin1Char('0')); }
// Counts from 0, so operator 0 is 01. It equals the two digits inside the document numbers for up
// to 99 operators.
QString operatorId(int i) { return QStringLiteral("%1").arg(i + 1, 2, 10, QLatin1Char('0')); }
QString operatorName(int i) { return QStringLiteral("操作员%1").arg(i + 1); }
QString branch(int i) { return QStringLiteral("分店%1").arg(i + 1); }
QString surname(int i) { return kSurnames.mid(i % kSurnames.size(), 1); }
// Goods count from 0, unlike cards: the first is SP000000.
QString goodsCode(int i) { return QStringLiteral("SP%1").arg(i, 6, 10, QLatin1Char('0')); }

// The day of row index out of count, the same whole-number formula as dayIdx in fill. Over 60 days
// and 600 rows, index 0 falls 59 days before the last day and index 599 gives 599 * 60 / 600 = 59,
// the last day itself. count must not be 0; the 64-bit product keeps large scales from
// overflowing.
QDate dayOf(const Scale &s, int index, int count)
{
    return s.lastDay.addDays(-(s.days - 1) + qint64(index) * s.days / count);
}

// The tables must exist already, and on PostgreSQL with statistics be committed, since other
// connections load them. On that path the large tables are emptied first; on the others the rows
// are added to what is there.
void fill(db::Database &server, const Scale &s, bool analyse)
{
    const bool pg = server.engine() == db::Engine::PostgreSQL;
    // The last day counts as one of the days, so 60 days begin 59 before it.
    const Sql q{s.lastDay.addDays(-(s.days - 1))};
    // Serves the single-transaction COPY; the loading threads open their own.
    const Scratch scratch;
    // With statistics, PostgreSQL's large tables are filled side by side at
    // the end; else all in one transaction here. Data left without statistics
    // (plan tests, where every table must look large to the planner) is
    // copied plainly: an index built after the rows, or rows frozen into a
    // truncated table, would tell the planner how few they are.
    const bool sideBySide = pg && analyse;
    std::vector<Load> loads;
    std::optional<db::Transaction> whole;
    if (!sideBySide) whole.emplace(server);
    // Values and column names are matched by position alone, so the list of expressions must
    // follow the order of the names in into. Side by side, this only notes the load, and the rows
    // are made at the end of fill.
    auto load = [&](int n, const QString &into, const QString &columns) {
        const QString select = q.with(n) + QStringLiteral("select ") + columns + QStringLiteral(" from g");
        if (sideBySide) loads.push_back({n, into, select});
        else if (pg) copyIn(server, scratch, into, select, false);
        else run(server, q.with(n) + QStringLiteral("insert into ") + into + QStringLiteral(" select ") + columns + QStringLiteral(" from g"));
    };
    const QString ops = QString::number(s.operators), brs = QString::number(s.branches);
    // Row i goes to operator i % operators, in the form operatorId gives: i = 0 is 01.
    auto op = [&](const QString &i) { return q.pad(QStringLiteral("1 + (%1) % %2").arg(i, ops), 2); };
    auto opName = [&](const QString &i) { return QStringLiteral("'操作员' || %1").arg(q.text(QStringLiteral("1 + (%1) % %2").arg(i, ops))); };
    auto branchOf = [&](const QString &i) { return QStringLiteral("'分店' || %1").arg(q.text(QStringLiteral("1 + (%1) % %2").arg(i, brs))); };
    // Multiplied before it is divided, as whole-number division first would give 0 for each row
    // below n. With 300 rows over 60 days, row 150 falls on day 30.
    auto dayIdx = [&](const QString &i, int n) { return QStringLiteral("((%1) * %2 / %3)").arg(i).arg(s.days).arg(n); };

    // Operators and branches.
    for (int i = 0; i < s.operators; ++i)
        db::Query(server, QStringLiteral("insert into userk(dm, loginuser, pd, userid, fdmc) values(:dm, :n, '', :id, :fd)"))
            .bind(QStringLiteral("dm"), QStringLiteral("op%1").arg(i + 1))
            .bind(QStringLiteral("n"), operatorName(i))
            .bind(QStringLiteral("id"), operatorId(i))
            .bind(QStringLiteral("fd"), branch(i % s.branches))
            .exec();
    for (int i = 0; i < s.branches; ++i)
        db::Query(server, QStringLiteral("insert into x_fdmcb(fdmc) values(:fd)")).bind(QStringLiteral("fd"), branch(i)).exec();

    // Cards: birthdays of the year before the last day, so the first login of
    // the last day's year moves them all; a leap year, so 29 February is there.
    const QDate birthdayBase(2024, 1, 1);
    {
        // The card's number, one above the counter. Key, card number, telephone, name and record
        // number are made from it, and the history tables below rely on that; day and time use the
        // plain counter.
        const QString i = QStringLiteral("(i + 1)");
        const QString srcx = q.dayFrom(birthdayBase, QStringLiteral("i % 366"));
        // The card type and its flag test the same i % 10, so they agree: i = 0, 10, 20, which are
        // cards 1, 11 and 21, are 次卡 with 是.
        load(s.cards,
                        QStringLiteral("fkb(iid, khkh, khmc, sfzh, tell, bkrq, cvalue, ye, dbkrq, jsr, csrq, kzk, fd, klx, "
                                       "sfcsk, srcx, dzblbh, xb, addr, kdhzjf, kbz)"),
                        QStringList{QStringLiteral("%1 + %2").arg(kCardKey).arg(i), q.pad(i, 8), q.name(i), QStringLiteral("'110101' || ") + q.pad(QStringLiteral("i * 7919 % 1000000000000"), 12),
                                    QStringLiteral("'139' || ") + q.pad(i, 8), q.time(q.day(dayIdx(i, s.cards)), QStringLiteral("i % 36000")),
                                    q.money(QStringLiteral("1000 + i % 9000")), q.money(QStringLiteral("1000 + (i % 5000) + 0.5")),
                                    q.day(dayIdx(i, s.cards)), opName(i),
                                    q.text(QStringLiteral("1950 + i % 50")) + QStringLiteral(" || '-' || ") + q.monthDay(srcx),
                                    QStringLiteral("10"), branchOf(i),
                                    QStringLiteral("case when i % 10 = 0 then '次卡' else '金卡' end"),
                                    QStringLiteral("case when i % 10 = 0 then '是' else '否' end"), srcx,
                                    QStringLiteral("'BL' || ") + q.pad(i, 8), QStringLiteral("case when i % 2 = 0 then '男' else '女' end"),
                                    QStringLiteral("'地址' || ") + q.text(i), q.real(QStringLiteral("i % 300")),
                                    QStringLiteral("'是'")} // as card issue writes every card
                            .join(QStringLiteral(", ")));
        // The card numbers above start at 1: "0000" stays the walk-in card.
    }
    // The two type names the cards above carry. These rows, like the operators and branches, go
    // through server itself, so their tables get their statistics with the rest at the end.
    for (const char *type : {"金卡", "次卡"})
        db::Query(server, QStringLiteral("insert into fyklxb(Klx, Jfl, Zk, Sfymm, sfczk) values(:k, 1, 10, :f, :c)"))
            .bind(QStringLiteral("k"), QString::fromUtf8(type))
            .bind(QStringLiteral("f"), false)
            .bind(QStringLiteral("c"), QString::fromUtf8(type) == QStringLiteral("金卡"))
            .exec();

    // Goods and their stock rows, one branch each.
    {
        const QString i = QStringLiteral("i");
        // The same text as goodsCode(i); the voucher and stock lines build it again from their own
        // goods number.
        const QString code = QStringLiteral("'SP' || ") + q.pad(i, 6);
        const QString name = QStringLiteral("'商品' || ") + q.surname(i) + QStringLiteral(" || ") + q.text(i);
        const QString model = QStringLiteral("'型号' || ") + q.text(QStringLiteral("i % 997"));
        const QString pinyin = QStringLiteral("'sp' || ") + q.text(i);
        load(s.goods,
                        QStringLiteral("dd_spmcb(spbh, spmc, xhgg, dw, jhdj, xsdj, pyzjh, zdspbh, sfkc, sfzk, fdmc, sfxz)"),
                        QStringList{code, name, model, QStringLiteral("'个'"), q.money(QStringLiteral("10 + i % 90")),
                                    q.money(QStringLiteral("20 + i % 180")), pinyin, QStringLiteral("'01' || ") + q.pad(i, 6),
                                    QStringLiteral("case when i % 4 = 0 then '否' else '是' end"), QStringLiteral("'是'"),
                                    branchOf(i), q.boolean(false)}
                            .join(QStringLiteral(", ")));
        // Row i is the stock of goods i, with the same code, name and branch. The amount is price
        // times quantity: for i = 95 it is 15 * 95 = 1425.
        load(s.goods,
                        QStringLiteral("dd_kcb(spbh, spmc, xhgg, dw, sppyzjh, kcsl, dj, kcje, kczt, sx, xx, sfkc, fdmc, sfxz)"),
                        QStringList{code, name, model, QStringLiteral("'个'"), pinyin, q.real(QStringLiteral("i % 100")),
                                    q.money(QStringLiteral("10 + i % 90")), q.money(QStringLiteral("(10 + i % 90) * (i % 100)")),
                                    QStringLiteral("'正常'"), QStringLiteral("50"), QStringLiteral("10"),
                                    QStringLiteral("case when i % 4 = 0 then '否' else '是' end"), branchOf(i), q.boolean(false)}
                            .join(QStringLiteral(", ")));
    }

    // Treatment vouchers and their lines. Voucher v belongs to operator
    // v % operators; its number runs on per operator, unique within a day.
    const int lines = s.vouchers * s.linesPerVoucher;
    {
        const QString v = QStringLiteral("i");
        const QString day = q.day(dayIdx(v, s.vouchers));
        // Prefix, date, operator and a running number. With four operators, i = 9 is operator 02
        // and its 9 / 4 + 1 = third voucher, so the number ends in 0200003.
        const QString number = QStringLiteral("'DZ' || ") + q.yymmdd(day) + QStringLiteral(" || ") + op(v) + QStringLiteral(" || ") +
                               q.pad(QStringLiteral("(i / %1) % 100000 + 1").arg(ops), 5);
        // Scatters the vouchers over the cards: 7919 is prime, so unless the number of cards is a
        // multiple of it, a run of as many vouchers as cards meets each card once. With 400 cards,
        // i = 1 gives 7919 % 400 + 1 = 320.
        const QString cardNo = q.pad(QStringLiteral("((i % %1) * 7919) % %1 + 1").arg(s.cards), 8);
        // The same formula as the card number and the name, so that all three point to one card;
        // they must change together.
        const QString cardKey = QStringLiteral("%2 + ((i % %1) * 7919) % %1 + 1").arg(s.cards).arg(kCardKey);
        const QString member = q.name(QStringLiteral("((i % %1) * 7919) % %1 + 1").arg(s.cards));
        load(s.vouchers,
                        QStringLiteral("xhpzhhz(xhpzh, khkh, khmc, yhhje, xye, jsr, rq, yye, yhje, drq, xhzt, xhje, klx, sfcsk, "
                                       "fd, jsbh, jsxm, fdmc, czy, fkbiid)"),
                        QStringList{number, cardNo, member, q.money(QStringLiteral("50 + i % 200")), q.money(QStringLiteral("1000")), opName(v),
                                    q.time(day, QStringLiteral("i % 36000")), q.money(QStringLiteral("1100")), q.money(QStringLiteral("0")), day,
                                    QStringLiteral("case when i % 50 = 0 then '冲正消费' else '正常消费' end"),
                                    q.money(QStringLiteral("50 + i % 200")), QStringLiteral("'金卡'"), QStringLiteral("'否'"), branchOf(v),
                                    QStringLiteral("'J' || ") + q.pad(QStringLiteral("i % 40"), 2),
                                    QStringLiteral("'技师' || ") + q.surname(QStringLiteral("i % 40")), branchOf(v), opName(v), cardKey}
                            .join(QStringLiteral(", ")));
        // Lines: line l of voucher l / linesPerVoucher.
        const QString per = QString::number(s.linesPerVoucher);
        // The voucher a line belongs to, by whole-number division: at three lines a voucher, rows
        // 6, 7 and 8 belong to voucher 2. Whatever a line shares with its voucher is computed from
        // this and not from i.
        const QString lv = QStringLiteral("(i / %1)").arg(per);
        const QString lday = q.day(dayIdx(lv, s.vouchers));
        // The voucher's number formula with the line's voucher in place of i; the two tables are
        // joined by nothing but this equal text.
        const QString lnumber = QStringLiteral("'DZ' || ") + q.yymmdd(lday) + QStringLiteral(" || ") + op(lv) + QStringLiteral(" || ") +
                                q.pad(QStringLiteral("(%1 / %2) % 100000 + 1").arg(lv, ops), 5);
        const QString goodsNo = QStringLiteral("(i * 31) % %1").arg(s.goods);
        load(lines,
                        QStringLiteral("xhpzh(xhpzh, khkh, khmc, yye, xhje, xhrq, xye, jsr, yhl, yhhje, yhje, xmmc, dxhrq, xhzt, "
                                       "cpbz, sl, dj, kzk, klx, sfcsk, fd, jsbh, jsxm, spbh, xhgg, fdmc, sfkc, dw, fkbiid)"),
                        QStringList{lnumber, q.pad(QStringLiteral("((%1 % %2) * 7919) % %2 + 1").arg(lv).arg(s.cards), 8),
                                    q.name(QStringLiteral("((%1 % %2) * 7919) % %2 + 1").arg(lv).arg(s.cards)), q.money(QStringLiteral("1100")),
                                    q.money(QStringLiteral("10 + i % 40")), q.time(lday, QStringLiteral("%1 % 36000").arg(lv)),
                                    q.money(QStringLiteral("1000")), opName(lv), QStringLiteral("10"), q.money(QStringLiteral("10 + i % 40")),
                                    q.money(QStringLiteral("0")), QStringLiteral("'商品' || ") + q.surname(goodsNo) + QStringLiteral(" || ") + q.text(goodsNo),
                                    lday, QStringLiteral("case when %1 % 50 = 0 then '冲正消费' else '正常消费' end").arg(lv),
                                    QStringLiteral("'项目'"), q.real(QStringLiteral("1 + i % 3")), q.money(QStringLiteral("10 + i % 40")),
                                    QStringLiteral("10"), QStringLiteral("'金卡'"), QStringLiteral("'否'"), branchOf(lv),
                                    QStringLiteral("'J' || ") + q.pad(QStringLiteral("%1 % 40").arg(lv), 2),
                                    QStringLiteral("'技师' || ") + q.surname(QStringLiteral("%1 % 40").arg(lv)),
                                    QStringLiteral("'SP' || ") + q.pad(goodsNo, 6), QStringLiteral("'规格'"), branchOf(lv),
                                    QStringLiteral("case when i % 3 = 0 then '是' else '否' end"), QStringLiteral("'次'"),
                                    QStringLiteral("%3 + ((%1 % %2) * 7919) % %2 + 1").arg(lv).arg(s.cards).arg(kCardKey)}
                            .join(QStringLiteral(", ")));
    }

    // Top-up vouchers, one in twenty written at a card's issue.
    {
        const QString i = QStringLiteral("i");
        const QString day = q.day(dayIdx(i, s.topUps));
        const QString number = QStringLiteral("'CZ' || ") + q.yymmdd(day) + QStringLiteral(" || ") + op(i) + QStringLiteral(" || ") +
                               q.pad(QStringLiteral("(i / %1) % 10000 + 1").arg(ops), 4);
        // A different prime from the vouchers', so top-up i and voucher i usually fall on
        // different cards. Number, name and key below are all taken from this one expression.
        const QString member = QStringLiteral("((i % %1) * 7907) % %1 + 1").arg(s.cards);
        // The new balance is the old 100 plus the amount: i = 3 tops up 400 and leaves 500.
        load(s.topUps,
                        QStringLiteral("czpzb(czpzh, khkh, khmc, sfzh, yye, xye, czrq, czje, jsr, dczrq, xsje, fkbz, fd, sfcsk, fkbiid)"),
                        QStringList{number, q.pad(member, 8), q.name(member), QStringLiteral("''"), q.money(QStringLiteral("100")),
                                    q.money(QStringLiteral("100 + 100 * (1 + i % 10)")), q.time(day, QStringLiteral("i % 36000")),
                                    q.money(QStringLiteral("100 * (1 + i % 10)")), opName(i), day, q.money(QStringLiteral("100 * (1 + i % 10)")),
                                    QStringLiteral("case when i % 20 = 0 then '是' else '否' end"), branchOf(i),
                                    QStringLiteral("case when i % 10 = 0 then '是' else '否' end"),
                                    QStringLiteral("%1 + %2").arg(kCardKey).arg(member)}
                            .join(QStringLiteral(", ")));
    }

    // Stock documents: five lines a document, half stock-in and half stock-out.
    {
        // Counted for each direction. stockLines should be a multiple of ten: 404 would give 202
        // lines and 40 documents, and the last two lines would name a document without a header.
        const int docLines = s.stockLines / 2, docs = docLines / 5;
        for (const bool in : {true, false}) {
            const QString i = QStringLiteral("i");
            const QString day = q.day(dayIdx(i, docs));
            const QString number = QStringLiteral("'%1' || ").arg(in ? u"RK" : u"CK") + q.yymmdd(day) + QStringLiteral(" || ") + op(i) +
                                   QStringLiteral(" || ") + q.pad(QStringLiteral("(i / %1) % 10000 + 1").arg(ops), 4);
            const QString partner = QStringLiteral("'KH' || ") + q.pad(QStringLiteral("i % 500"), 4);
            // The two directions differ in the first and the last column: a branch closes the
            // stock-in row, an order number the stock-out row. The last expression of the values
            // chooses by the same flag.
            const QString header = in ? QStringLiteral("dd_rkhzb(ddbh, khbh, khmc, pyzjh, lxdh, sl, je, drq, czy, bzsm, htbh, fdmc)")
                                      : QStringLiteral("dd_ckhzb(xsdh, khbh, khmc, pyzjh, lxdh, sl, je, drq, czy, bzsm, htbh, ddbh)");
            // The quantity 5 is the sum of the document's five lines of 1.
            load(docs, header,
                            QStringList{number, partner, QStringLiteral("'客户' || ") + q.surname(i), QStringLiteral("'kh'"),
                                        QStringLiteral("'138' || ") + q.pad(QStringLiteral("i % 500"), 8), q.real(QStringLiteral("5")),
                                        q.money(QStringLiteral("100 + i % 100")), day, opName(i), QStringLiteral("'备注'"),
                                        QStringLiteral("'HT' || ") + q.text(i), in ? branchOf(i) : QStringLiteral("'DD' || ") + q.text(i)}
                                .join(QStringLiteral(", ")));
            // The document of line i; number, day, partner and operator are computed from it so
            // that they match the header's.
            const QString d = QStringLiteral("(i / 5)");
            const QString lday = q.day(dayIdx(d, docs));
            const QString lnumber = QStringLiteral("'%1' || ").arg(in ? u"RK" : u"CK") + q.yymmdd(lday) + QStringLiteral(" || ") + op(d) +
                                    QStringLiteral(" || ") + q.pad(QStringLiteral("(%1 / %2) % 10000 + 1").arg(d, ops), 4);
            const QString goodsNo = QStringLiteral("(i * 17) % %1").arg(s.goods);
            const QString line = in ? QStringLiteral("dd_rkmxb(ddbh, khbh, khmc, lxdh, spbh, spmc, xhgg, dw, sl, dj, je, czy, drq, bzsm, fdmc)")
                                    : QStringLiteral("dd_ckmxb(xsdh, khbh, khmc, lxdh, spbh, spmc, xhgg, dw, sl, dj, je, czy, drq, bzsm, ddbh)");
            load(docLines, line,
                            QStringList{lnumber, QStringLiteral("'KH' || ") + q.pad(QStringLiteral("%1 % 500").arg(d), 4),
                                        QStringLiteral("'客户' || ") + q.surname(d), QStringLiteral("'138' || ") + q.pad(QStringLiteral("%1 % 500").arg(d), 8),
                                        QStringLiteral("'SP' || ") + q.pad(goodsNo, 6),
                                        QStringLiteral("'商品' || ") + q.surname(goodsNo) + QStringLiteral(" || ") + q.text(goodsNo),
                                        QStringLiteral("'型号' || ") + q.text(QStringLiteral("%1 % 997").arg(goodsNo)), QStringLiteral("'个'"),
                                        q.real(QStringLiteral("1")), q.money(QStringLiteral("20")), q.money(QStringLiteral("20")), opName(d),
                                        lday, QStringLiteral("'备注'"), in ? branchOf(d) : QStringLiteral("'DD' || ") + q.text(d)}
                                .join(QStringLiteral(", ")));
        }
    }

    // Medical records and appointments.
    {
        // Record n belongs to card n and repeats its number, name, telephone and record number.
        const QString i = QStringLiteral("(i + 1)");
        const QString day = q.day(dayIdx(QStringLiteral("i"), s.records));
        // Records beyond the last card get a null key, because the case has no else branch; the
        // COPY writes it as the null mark.
        load(s.records,
                        QStringLiteral("y_dzblb(djh, dzblbh, kh, xm, kbrq, xb, lxdh, ysxm, pyxm, fkbiid)"),
                        QStringList{QStringLiteral("'DZ' || ") + q.yymmdd(day) + QStringLiteral(" || ") + op(QStringLiteral("i")) + QStringLiteral(" || ") +
                                        q.pad(QStringLiteral("(i / %1) % 100000 + 1").arg(ops), 5),
                                    QStringLiteral("'BL' || ") + q.pad(i, 8), q.pad(i, 8), q.name(i), q.time(day, QStringLiteral("i % 36000")),
                                    QStringLiteral("'男'"), QStringLiteral("'139' || ") + q.pad(i, 8), opName(QStringLiteral("i")), QStringLiteral("'py'"),
                                    QStringLiteral("case when %1 <= %2 then %3 + %1 end").arg(i).arg(s.cards).arg(kCardKey)}
                            .join(QStringLiteral(", ")));
        const QString aday = q.day(dayIdx(QStringLiteral("i"), s.appointments));
        // The card is (i * 13) % cards + 1 in number, name, telephone and key alike: with 400
        // cards, appointment 50 is for card 251.
        load(s.appointments,
                        QStringLiteral("x_yyb(djh, khkh, khmc, tell, yysj, drq, jsbh, jsxm, czy, sfjs, fdmc, fkbiid)"),
                        QStringList{QStringLiteral("'YY' || ") + q.yymmdd(aday) + QStringLiteral(" || ") + op(QStringLiteral("i")) + QStringLiteral(" || ") +
                                        q.pad(QStringLiteral("(i / %1) % 100000 + 1").arg(ops), 5),
                                    q.pad(QStringLiteral("(i * 13) % %1 + 1").arg(s.cards), 8),
                                    q.name(QStringLiteral("(i * 13) % %1 + 1").arg(s.cards)),
                                    QStringLiteral("'139' || ") + q.pad(QStringLiteral("(i * 13) % %1 + 1").arg(s.cards), 8),
                                    q.time(aday, QStringLiteral("i % 36000")), aday, QStringLiteral("'J01'"), QStringLiteral("'技师'"),
                                    opName(QStringLiteral("i")), QStringLiteral("case when i % 3 = 0 then '否' else '是' end"),
                                    branchOf(QStringLiteral("i")),
                                    QStringLiteral("%1 + (i * 13) % %2 + 1").arg(kCardKey).arg(s.cards)}
                            .join(QStringLiteral(", ")));
    }
    // Set unless the tables are to be loaded side by side; the rows are committed before SQLite's
    // statistics are taken.
    if (whole) whole->commit();
    if (!analyse) return;
    if (!pg) {
        run(server, QStringLiteral("analyze"));
        return;
    }
    // Half the processor's threads, held between 1 and 4: six give three connections, one gives
    // one. Where SQLite refused the setting made at start-up, one connection does all the loading.
    loadSideBySide(server.params(), loads, kMadeSideBySide ? std::clamp(QThread::idealThreadCount() / 2, 1, 4) : 1);
    // The statistics of the rest; each filled table has its own already. Only
    // this schema's tables: the server may hold other databases' data.
    QStringList filled;
    for (const Load &l : loads) filled << l.table();
    // Catches the tables written through server and those left empty, which the loading threads
    // did not analyse.
    db::Query tables(server, QStringLiteral("select tablename from pg_tables where schemaname = current_schema()"));
    tables.exec();
    QStringList rest;
    while (tables.next())
        if (!filled.contains(tables.text(0))) rest << tables.text(0);
    // Skipped when nothing is left, because ANALYZE without a table name would take the whole
    // database.
    if (!rest.isEmpty()) run(server, QStringLiteral("analyze ") + rest.join(QStringLiteral(", ")));
}

} // namespace ClinicData
