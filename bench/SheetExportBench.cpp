// A 65,535-row query list written as a spreadsheet file (budget: 2 s).
#include "core/spreadsheet/ModelSheet.h"

#include <QCoreApplication>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

void BM_QueryListToXls(benchmark::State &state)
{
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("bench-sheet"));
        db.setDatabaseName(dir.filePath(QStringLiteral("b.db")));
        db.open();
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QSqlQuery q(db);
        q.exec(QStringLiteral("create table x (khkh text, xm text, dh text, sl integer, je numeric(19,4), rq date, "
                              "czy text, bz text)"));
        db.transaction();
        q.prepare(QStringLiteral("insert into x values (?, ?, ?, ?, ?, ?, ?, ?)"));
        for (int i = 0; i < 65535; ++i) {
            q.addBindValue(QStringLiteral("8%1").arg(i, 6, 10, QLatin1Char('0')));
            q.addBindValue(QStringLiteral("推拿按摩顾客%1").arg(i));
            q.addBindValue(QStringLiteral("1380013%1").arg(i % 10000, 4, 10, QLatin1Char('0')));
            q.addBindValue(i % 7);
            q.addBindValue(QStringLiteral("%1.25").arg(i % 300));
            q.addBindValue(QStringLiteral("2026-12-14"));
            q.addBindValue(QStringLiteral("管理员"));
            q.addBindValue(QStringLiteral("备注说明"));
            q.exec();
        }
        db.commit();
        QList<ModelSheet::Column> columns;
        const QStringList titles{"卡号", "姓名", "电话", "数量", "金额", "日期", "操作员", "备注"};
        for (int c = 0; c < titles.size(); ++c) columns.append({c, c, titles[c]});
        const QString out = dir.filePath(QStringLiteral("list.xls"));
        for (auto _ : state) {
            QSqlQueryModel model;
            model.setQuery(QStringLiteral("select * from x order by khkh"), db);
            benchmark::DoNotOptimize(ModelSheet::write(model, columns, out));
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("bench-sheet"));
}
BENCHMARK(BM_QueryListToXls)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    return 0;
}
