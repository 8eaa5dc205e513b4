// A figure of the program beside the same statements run bare: the program's
// path is timed, the statements it asked the engine are captured and run
// through QSqlQuery as a bare program would (prepared, bound, every cell read
// by position), and one table at the end gives both medians, the ratio and
// whether the budget holds, with the machine's load.
#pragma once

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace bare {

using Statements = QList<QPair<QString, QList<QPair<QString, QVariant>>>>;

struct Line {
    std::string what;
    double ms, bare, budget;
};

inline QList<Line> &lines()
{
    static QList<Line> l;
    return l;
}

inline double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

inline Statements capture(const std::function<void()> &f)
{
    Statements s;
    db::Query::setObserver([&s](db::Database &, const QString &sql, const QList<QPair<QString, QVariant>> &v) {
        s.append({sql, v});
    });
    f();
    db::Query::setObserver(nullptr);
    return s;
}

inline bool writes(const QString &sql)
{
    const QString s = sql.trimmed();
    return !s.startsWith(QLatin1String("select"), Qt::CaseInsensitive) &&
           !s.startsWith(QLatin1String("with"), Qt::CaseInsensitive);
}

// Writes run in one transaction from the first on, as the program runs them.
inline void run(db::Database &db, const Statements &statements)
{
    std::optional<db::Transaction> t;
    for (const auto &[sql, values] : statements) {
        if (writes(sql) && !t) t.emplace(db);
        QSqlQuery q(db.handle());
        q.setForwardOnly(true);
        bool ok;
        if (values.isEmpty()) ok = q.exec(sql);
        else {
            ok = q.prepare(sql);
            for (const auto &v : values) q.bindValue(v.first, v.second);
            ok = ok && q.exec();
        }
        if (!ok) throw std::runtime_error((sql + QStringLiteral(": ") + q.lastError().text()).toStdString());
        const int n = q.record().count();
        while (q.next())
            for (int i = 0; i < n; ++i) benchmark::DoNotOptimize(q.value(i));
    }
    if (t) t->commit();
}

// Times `program` per iteration, then the statements it ran, bare, as often.
inline void measure(benchmark::State &state, db::Database &db, const char *what, double budgetMs,
                    const std::function<void()> &program)
{
    std::vector<double> own, bareMs;
    auto once = [](const std::function<void()> &body) {
        QElapsedTimer t;
        t.start();
        body();
        return double(t.nsecsElapsed()) / 1e6;
    };
    Statements statements;
    once([&] { statements = capture(program); }); // warm-up, and what the program asks
    for (auto _ : state) own.push_back(once(program));
    for (size_t i = 0; i < own.size(); ++i) bareMs.push_back(once([&] { run(db, statements); }));
    const double m = median(own), b = median(bareMs);
    state.counters["median_ms"] = m;
    state.counters["bare_ms"] = b;
    state.counters["ratio"] = b > 0 ? m / b : 0;
    state.counters["budget_ms"] = budgetMs;
    state.SetLabel(m < budgetMs ? "holds" : "EXCEEDS");
    lines().append({what, m, b, budgetMs});
}

inline void printTable()
{
    double load[3] = {0, 0, 0};
    const int n = getloadavg(load, 3);
    std::printf("\n%-40s %10s %10s %7s %8s\n", "what", "ms", "bare ms", "ratio", "budget");
    for (const Line &l : lines())
        std::printf("%-40s %10.1f %10.1f %7.2f %8.0f  %s\n", l.what.c_str(), l.ms, l.bare, l.bare > 0 ? l.ms / l.bare : 0.0,
                    l.budget, l.ms < l.budget ? "holds" : "EXCEEDS");
    if (n == 3) std::printf("load average: %.2f, %.2f, %.2f\n", load[0], load[1], load[2]);
}

} // namespace bare
