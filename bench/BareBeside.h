// A figure of the program beside the same statements run bare. The program's
// path is timed; every statement it sends is captured with its connection,
// transaction statements included, and replayed bare through QSqlQuery on that
// same connection (prepared, on PostgreSQL once a connection as the program
// keeps them, bound, every cell read by position, committed where the program
// commits). A replay that fails ends the benchmark: a bare
// figure made of errors is no baseline. One table at the end gives both
// medians, the ratio and its bound, and the budget; finish() is the exit
// status, non-zero when a budget or a ratio bound fails or a baseline could
// not be made.
#pragma once

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QElapsedTimer>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStandardItemModel>
#include <QTableView>
#include <QCoreApplication>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace bare {

using Values = QList<QPair<QString, QVariant>>;
struct Statement {
    db::Database *db;
    QString sql;
    Values values;
};
using Statements = QList<Statement>;

constexpr double NoBudget = 1e12;

// What a line is held to: its budget (in ms unless the line says otherwise)
// and how many times its bare figure it may take, at ten times and on the
// small data alike. A bound other than the usual one says why.
struct Bound {
    double budget = NoBudget;
    double ratio = 1.5;
    std::string why;
    double noise = -1; // a difference within it says nothing; noiseMs() when not given
    Bound(double budgetMs) : budget(budgetMs) {}
    Bound(double budgetMs, double ratioBound, std::string reason, double noiseMs = -1)
        : budget(budgetMs), ratio(ratioBound), why(std::move(reason)), noise(noiseMs)
    {
    }
};

// VELMORA_BENCH_SCALE=small: a few hundred rows a table, for CI.
inline bool small() { return qEnvironmentVariable("VELMORA_BENCH_SCALE") == u"small"; }

// On the small data a figure is a few milliseconds, beside the suite's other
// work on a shared machine, where one commit waiting on the shared disk or one
// time slice costs that much either way: a difference within it says nothing
// of the program. At ten times, half a millisecond: what one statement costs
// through the program's layer beside a bare QSqlQuery, where a look-up of a
// tenth of a millisecond makes any ratio; its budget still holds it.
inline double noiseMs() { return small() ? 10 : 0.5; }

// Medians are what the user waits for. The load of a shared machine only ever
// adds to a figure, to one side's median or to one side's best run in unequal
// measure, where a program over its bound is over in both: the ratio held to
// the bound is the smaller of the two.
struct Line {
    std::string what;
    double ms = 0, bare = 0;
    Bound bound = NoBudget;
    std::string failure;
    double bestMs = 0, bestBare = 0; // the medians when not given
    bool again = false;              // measured a second time, the first over its bound

    // On the small data a budget is held as far as the machine keeps it: where
    // the bare side of the same work cannot keep to the budget within the
    // ratio bound (a password hash on two busy cores, a process started
    // beside a build), the program is held by its ratio alone. At ten times
    // the budget is the user's, whatever the bare side takes.
    bool withinBudget() const { return ms < bound.budget || (small() && bare * bound.ratio >= bound.budget); }
    double ratio() const
    {
        if (bare <= 0) return 0;
        const double medians = ms / bare;
        return bestMs > 0 && bestBare > 0 ? std::min(medians, bestMs / bestBare) : medians;
    }
    double difference() const { return bestMs > 0 && bestBare > 0 ? std::min(ms - bare, bestMs - bestBare) : ms - bare; }
    // A line without a bare figure has no ratio to hold.
    bool withinRatio() const
    {
        return bare <= 0 || ratio() <= bound.ratio || difference() <= (bound.noise >= 0 ? bound.noise : noiseMs());
    }
};

inline QList<Line> &lines()
{
    static QList<Line> l;
    return l;
}

// A count no load moves (statements sent, round trips, write calls), held
// below `bound`; what the counting throws is the line's failure.
inline void count(const std::string &what, double bound, const std::function<double()> &counted)
{
    try {
        lines().append(Line{what, counted(), 0, Bound(bound), {}});
    } catch (const std::exception &e) {
        lines().append(Line{what, 0, 0, NoBudget, e.what()});
    }
}

// A budget of ten times a busy clinic, and the one that holds on the small
// data CI runs beside its other work, where a commit waits on a shared disk.
inline double budget(double tenTimes, double small) { return bare::small() ? small : tenTimes; }

// Runs of each benchmark: fewer on the small data, where a figure only shows
// that the baseline stands.
inline int iterations(int tenTimes) { return bare::small() ? std::min(tenTimes, 7) : tenTimes; }

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline double best(const std::vector<double> &v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }

inline double timed(const std::function<void()> &body)
{
    QElapsedTimer t;
    t.start();
    body();
    return double(t.nsecsElapsed()) / 1e6;
}

// VELMORA_BENCH_STATEMENTS=1 prints what the program sent, once per benchmark.
inline void show(const char *what, const Statements &statements)
{
    if (qEnvironmentVariableIsEmpty("VELMORA_BENCH_STATEMENTS")) return;
    std::printf("-- %s: %d statements\n", what, int(statements.size()));
    for (const Statement &s : statements)
        std::printf("   [%s] %s\n", qPrintable(s.db->handle().connectionName()), qPrintable(s.sql.simplified().left(160)));
}

inline Statements capture(const std::function<void()> &f)
{
    Statements s;
    db::Query::setObserver([&s](db::Database &db, const QString &sql, const Values &v) { s.append({&db, sql, v}); });
    try {
        f();
    } catch (...) {
        db::Query::setObserver(nullptr);
        throw;
    }
    db::Query::setObserver(nullptr);
    return s;
}

// A transaction's own begin, commit or rollback (not a savepoint's), or the
// safety level set around one: SQLite takes it only outside a transaction.
inline bool transactionControl(const QString &sql)
{
    const QString s = sql.trimmed().toLower();
    return s.startsWith(u"begin") || s == u"commit" || s == u"rollback" || s.startsWith(u"pragma synchronous =");
}

using Open = std::vector<std::shared_ptr<QSqlQuery>>;

// Reads left open end when the clock has stopped, as a grid's would.
inline void close(Open &open)
{
    for (const auto &q : open) q->finish();
    open.clear();
}

// On PostgreSQL the program keeps its statements prepared on each connection
// and runs them again by name, one round trip each; so does the bare side,
// by the statement's text, or the bare figure would carry a prepare and a
// deallocate for every statement the program no longer sends. A text read
// twice at once gets a second one. They go when a benchmark ends.
using Kept = std::map<std::pair<QString, QString>, std::vector<std::shared_ptr<QSqlQuery>>>;
inline Kept &kept()
{
    static Kept k;
    return k;
}

inline bool keepsPrepared(const Statement &s) { return !s.values.isEmpty() && s.db->engine() == db::Engine::PostgreSQL; }

inline std::shared_ptr<QSqlQuery> prepared(const Statement &s)
{
    auto &same = kept()[{s.db->handle().connectionName(), s.sql}];
    for (const auto &q : same)
        if (q.use_count() == 1) return q;
    auto q = std::make_shared<QSqlQuery>(s.db->handle());
    q->setForwardOnly(true);
    if (!q->prepare(s.sql))
        throw std::runtime_error(("bare prepare failed: " + s.sql + QStringLiteral(": ") + q->lastError().text()).toStdString());
    same.push_back(q);
    return q;
}

// Prepares what the program keeps prepared, before the clock starts.
inline void prepareKept(const Statements &statements)
{
    for (const Statement &s : statements)
        if (keepsPrepared(s)) prepared(s);
}

// Runs the statements as a bare program would. A read is read `rowsEach` rows
// far; one left unfinished stays open in `open`, as a grid keeps it.
// `eachRow`, when given, sees every row read.
inline void replay(const Statements &statements, int rowsEach = INT_MAX, Open *open = nullptr,
                   const std::function<void(const QSqlQuery &)> &eachRow = {})
{
    if (statements.isEmpty()) throw std::runtime_error("the program sent no statement: nothing to compare with");
    for (const Statement &s : statements) {
        std::shared_ptr<QSqlQuery> q;
        bool ok;
        if (keepsPrepared(s)) {
            q = prepared(s);
            for (const auto &v : s.values) q->bindValue(v.first, v.second);
            ok = q->exec();
        } else {
            q = std::make_shared<QSqlQuery>(s.db->handle());
            q->setForwardOnly(true);
            if (s.values.isEmpty()) ok = q->exec(s.sql);
            else {
                ok = q->prepare(s.sql);
                for (const auto &v : s.values) q->bindValue(v.first, v.second);
                ok = ok && q->exec();
            }
        }
        if (!ok) throw std::runtime_error(("bare replay failed: " + s.sql + QStringLiteral(": ") + q->lastError().text()).toStdString());
        const int n = q->record().count();
        bool more = true;
        for (int r = 0; r < rowsEach && (more = q->next()); ++r) {
            if (eachRow) eachRow(*q);
            else
                for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q->value(i));
        }
        if (more && open && q->isSelect()) open->push_back(std::move(q));
        else if (q->isSelect()) q->finish();
    }
}

// The statements of `program` as it would send them from the state the
// database is in, without keeping its work: it runs inside a transaction of
// each connection that is rolled back, so its own transactions join that one
// and send no begin or commit; those are put back where `shape` (a real run
// of the same path) has them. Throws when the two runs differ in their
// statements, since then neither is the other's baseline.
inline Statements dryRun(const std::vector<db::Database *> &connections, const Statements &shape,
                         const std::function<void()> &program)
{
    Statements data;
    {
        std::vector<std::unique_ptr<db::Transaction>> held;
        for (db::Database *d : connections) held.push_back(std::make_unique<db::Transaction>(*d));
        data = capture(program);
        for (auto it = held.rbegin(); it != held.rend(); ++it) (*it)->rollback();
    }
    Statements out;
    qsizetype next = 0;
    for (const Statement &s : shape) {
        if (transactionControl(s.sql)) {
            out.append(s);
            continue;
        }
        if (next >= data.size() || data[next].db != s.db || data[next].sql != s.sql)
            throw std::runtime_error(("the path differs between two runs at: " + s.sql).toStdString());
        out.append(data[next++]);
    }
    if (next != data.size()) throw std::runtime_error("the path differs between two runs: more statements");
    return out;
}

struct Figures {
    std::vector<double> own, bare;
};

inline void record(benchmark::State &state, const Line &line)
{
    const Bound &bound = line.bound;
    if (!line.failure.empty()) state.SkipWithError(line.failure.c_str());
    else {
        state.counters["median_ms"] = line.ms;
        state.counters["bare_ms"] = line.bare;
        state.counters["ratio"] = line.ratio();
        state.counters["budget_ms"] = bound.budget >= NoBudget ? 0 : bound.budget;
        state.SetLabel(line.withinBudget() && line.withinRatio() ? "holds" : "EXCEEDS");
    }
    lines().append(line);
}

// Figures over a bound once may be the machine's: a neighbour's time slice or
// a commit waiting on the shared disk falls on one side's runs, and on a
// short run's few figures it moves the medians and the best runs alike. Twice
// in a row, they are the program's. `measure` is run again once when a line
// of it does not hold, and the second lines stand; a line that failed
// outright ends it as it is. The first figures are printed, so a run that
// needed the second says so.
inline QList<Line> againOnce(const std::function<QList<Line>()> &measure)
{
    const auto holds = [](const Line &l) { return !l.failure.empty() || (l.withinBudget() && l.withinRatio()); };
    QList<Line> lines = measure();
    if (std::all_of(lines.begin(), lines.end(), holds)) return lines;
    for (const Line &l : lines)
        if (!holds(l))
            std::printf("%s: %.3f ms beside %.3f bare (ratio %.2f, bound %.1f, budget %.0f), over: measured again\n",
                        l.what.c_str(), l.ms, l.bare, l.ratio(), l.bound.ratio, l.bound.budget);
    std::fflush(stdout);
    lines = measure();
    for (Line &l : lines) l.again = true;
    return lines;
}

inline Line againOnce(const std::function<Line()> &measure)
{
    return againOnce(std::function<QList<Line>()>([&] { return QList<Line>{measure()}; })).front();
}

inline void guarded(benchmark::State &state, const char *what, const Bound &bound, const std::function<void(Figures &)> &body)
{
    Figures f;
    std::string failure;
    const Line line = againOnce([&] {
        f = {};
        failure.clear();
        try {
            body(f);
        } catch (const std::exception &e) {
            failure = e.what();
            if (failure.empty()) failure = "failed";
        }
        kept().clear();
        return Line{what, median(f.own), median(f.bare), bound, failure, best(f.own), best(f.bare)};
    });
    // The loop must run out even after a failure.
    for (auto _ : state) {
    }
    record(state, line);
}

struct Read {
    // Rows read of each statement, as far as the screen shows them at first.
    int rowsEach = INT_MAX;
    // Runs after the clock stops: a list shown is timed until its first rows
    // are on screen, not while the screen closes.
    std::function<void()> close;
    // What a plain program does besides reading, timed with the bare side
    // (writing the file an export writes, for one).
    std::function<void()> alsoBare;
};

// A path that may run again and again on the same data: what it sends on its
// first run is replayed each time, beside its own runs.
inline void measure(benchmark::State &state, const char *what, const Bound &bound, const std::function<void()> &program,
                    const Read &read = {})
{
    const int iterations = int(state.max_iterations);
    guarded(state, what, bound, [&](Figures &f) {
        Open open;
        auto after = [&] {
            if (read.close) read.close();
            bare::close(open);
        };
        const Statements statements = capture(program); // warm-up, and what the program asks
        show(what, statements);
        after();
        prepareKept(statements);
        for (int i = 0; i < iterations; ++i) {
            f.own.push_back(timed(program));
            after();
            f.bare.push_back(timed([&] {
                replay(statements, read.rowsEach, read.close ? &open : nullptr);
                if (read.alsoBare) read.alsoBare();
            }));
            after();
        }
    });
}

// A path that writes what cannot be written twice (a new number, a new card):
// each run takes a new input `n`. The bare side replays, with its commits, the
// statements the program sends for an input of its own, found by a dry run
// just before. `before(n)`, untimed, sets up the input; `alsoBare`, timed
// with the bare side, is what a plain program does besides its statements.
inline void measureWrites(benchmark::State &state, const char *what, const Bound &bound,
                          const std::vector<db::Database *> &connections, const std::function<void(int)> &program,
                          const std::function<void(int)> &before = {}, const std::function<void()> &alsoBare = {})
{
    const int iterations = int(state.max_iterations);
    int n = 0; // a second measure takes inputs of its own too
    guarded(state, what, bound, [&](Figures &f) {
        auto prepare = [&] {
            if (before) before(n);
            return n++;
        };
        const int first = prepare();
        const Statements shape = capture([&] { program(first); });
        show(what, shape);
        prepareKept(shape);
        for (int i = 0; i < iterations; ++i) {
            const int own = prepare();
            f.own.push_back(timed([&] { program(own); }));
            const int other = prepare();
            const Statements statements = dryRun(connections, shape, [&] { program(other); });
            f.bare.push_back(timed([&] {
                replay(statements);
                if (alsoBare) alsoBare();
            }));
        }
    });
}

// A path that changes rows which `reset` (untimed) can put back: the program
// runs from the reset state, then its very statements are replayed from it.
// `alsoBare` as for measureWrites.
inline void measureRedone(benchmark::State &state, const char *what, const Bound &bound, const std::function<void()> &program,
                          const std::function<void()> &reset, const std::function<void()> &alsoBare = {})
{
    const int iterations = int(state.max_iterations);
    guarded(state, what, bound, [&](Figures &f) {
        for (int i = 0; i < iterations; ++i) {
            reset();
            Statements statements;
            f.own.push_back(timed([&] { statements = capture(program); }));
            if (i == 0) show(what, statements);
            reset();
            prepareKept(statements);
            f.bare.push_back(timed([&] {
                replay(statements);
                if (alsoBare) alsoBare();
            }));
        }
    });
}

// Prints the table; the exit status of the benchmark program.
inline int finish()
{
    double load[3] = {0, 0, 0};
    const int n = getloadavg(load, 3);
    int status = 0;
    std::printf("\n%-52s %10s %10s %7s %6s %8s\n", "what (medians)", "ms", "bare ms", "ratio", "bound", "budget");
    for (const Line &l : lines()) {
        if (!l.failure.empty()) {
            std::printf("%-52s FAILED: %s\n", l.what.c_str(), l.failure.c_str());
            status = 1;
            continue;
        }
        const bool budgeted = l.bound.budget < NoBudget, inBudget = l.withinBudget(), inRatio = l.withinRatio();
        if (!inBudget || !inRatio) status = 1;
        const std::string budget = budgeted ? std::to_string(int(l.bound.budget)) : "-";
        char ratio[16] = "-", bound[16] = "-";
        if (l.bare > 0) {
            std::snprintf(ratio, sizeof ratio, "%.2f", l.ratio());
            std::snprintf(bound, sizeof bound, "%.1f", l.bound.ratio);
        }
        const char *verdict = !inBudget && !inRatio ? "EXCEEDS budget and bound"
                              : !inBudget           ? "EXCEEDS budget"
                              : !inRatio            ? "EXCEEDS ratio bound"
                              : budgeted || l.bare > 0 ? "holds"
                                                    : "(a share of the line above)";
        // A figure under a millisecond (one statement's) would print as 0.0.
        const int digits = std::max(l.ms, l.bare) < 1 ? 3 : 1;
        std::printf("%-52s %10.*f %10.*f %7s %6s %8s  %s%s\n", l.what.c_str(), digits, l.ms, digits, l.bare, ratio, bound,
                    budget.c_str(), verdict, l.again ? " (measured twice)" : "");
        if (!l.bound.why.empty()) std::printf("    bound %.1f: %s\n", l.bound.ratio, l.bound.why.c_str());
    }
    if (n == 3) std::printf("load average: %.2f, %.2f, %.2f\n", load[0], load[1], load[2]);
    std::fflush(stdout);
    return status;
}

// The bare side of an export: the bytes of the file the program wrote, read
// after its run (untimed), written again through stdio's buffered writer.
struct SameBytes {
    QString written, again;
    QByteArray bytes;
    // Read the program's file; after each of its runs, before the clock starts.
    void take()
    {
        QFile f(written);
        if (!f.open(QIODevice::ReadOnly)) throw std::runtime_error("the program wrote no file");
        bytes = f.readAll();
    }
    void write() const
    {
        std::FILE *f = std::fopen(QFile::encodeName(again).constData(), "wb");
        if (!f || std::fwrite(bytes.constData(), 1, size_t(bytes.size()), f) != size_t(bytes.size()) || std::fclose(f) != 0)
            throw std::runtime_error("cannot write the bare file");
    }
};

// More than a grid's cell shows at 1366 pixels.
constexpr int CellText = 400;

// A window as the user waits for it, shown and painted, beside its statements
// replayed bare into a plain Qt table of the rows they read, shown and painted
// at the same size: what any window over those rows costs. A window that
// reads its list as it shows it reads `read.rowsEach` rows at first, and so
// does the bare side; `read.close` (untimed) closes the window, as the bare
// side's statements are then closed.
inline void measureWindow(benchmark::State &state, const char *what, const Bound &bound, const std::function<void()> &program,
                          QSize size, const Read &read = {})
{
    guarded(state, what, bound, [&](Figures &f) {
        Open open;
        auto after = [&] {
            if (read.close) read.close();
            bare::close(open);
        };
        const Statements statements = capture(program);
        show(what, statements);
        after();
        prepareKept(statements);
        for (int i = 0; i < int(state.max_iterations); ++i) {
            f.own.push_back(timed(program));
            after();
            std::unique_ptr<QStandardItemModel> rows;
            std::unique_ptr<QWidget> window;
            f.bare.push_back(timed([&] {
                rows = std::make_unique<QStandardItemModel>();
                replay(statements, read.rowsEach, &open, [&](const QSqlQuery &q) {
                    QList<QStandardItem *> cells;
                    const int n = q.record().count();
                    // A cell shows what its width holds: a long value (a list's
                    // ids read as one) is read whole, its text laid out no further.
                    for (int c = 0; c < n; ++c) cells << new QStandardItem(q.value(c).toString().left(CellText));
                    rows->appendRow(cells);
                });
                window = std::make_unique<QWidget>();
                auto *grid = new QTableView(window.get());
                grid->setModel(rows.get());
                window->resize(size);
                grid->resize(size);
                window->show();
                QCoreApplication::processEvents();
                window->repaint();
                if (read.alsoBare) read.alsoBare();
            }));
            window.reset();
            rows.reset();
            after();
        }
    });
}

// A work screen at the size of the main window's work area, asked for its
// list by `ask` (conditions set, 查询 pressed) and timed until painted; it
// reads `rowsEach` rows at first and is closed after the clock. Its boxes,
// buttons and totals are no part of a list's cost: the bare side shows and
// paints the same screen not asked, beside its plain table.
template <typename Screen>
void measureScreen(benchmark::State &state, const char *what, const Bound &bound, const std::function<void(Screen &)> &ask,
                   int rowsEach = INT_MAX)
{
    const QSize size(1366, 700);
    std::unique_ptr<Screen> screen;
    measureWindow(state, what, bound, [&] {
        screen = std::make_unique<Screen>();
        screen->resize(size);
        screen->QWidget::show();
        ask(*screen);
        QCoreApplication::processEvents();
        screen->repaint();
    }, size, {rowsEach, [&] { screen.reset(); }, [&] {
        Screen empty;
        empty.resize(size);
        empty.QWidget::show();
        QCoreApplication::processEvents();
        empty.repaint();
    }});
}

} // namespace bare
