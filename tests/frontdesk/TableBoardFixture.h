/*
 * Writes the rows a test starts from with direct SQL and reads results back the same way, so the
 * setup does not pass through the board or opening code being tested. A table has to be created
 * with table() before opened() can occupy it. Times come from the fixed now(), which keeps stored
 * times and bill numbers predictable.
 */
#pragma once

#include "core/db/Query.h"
#include "frontdesk/ConsumptionLine.h"
#include "frontdesk/OrderEntry.h"
#include "support/DbFixture.h"

// A migrated database with a few tables, charge items and meal periods
// written by the test, for the board, opening and order entry.
class TableWorkTest : public DbTest {
protected:
    // The caption fjmc is number, space and type, as in "A1 大厅"; trimming leaves just "C1" when
    // the type is empty.
    void table(const QString &fjh, const QString &ftlx = QStringLiteral("大厅"), const QString &fjzt = QStringLiteral("空闲"))
    {
        db::Query(server(), QStringLiteral("insert into ftb(xh,fjh,fjmc,fjzt,ftlx,edrs,sfjf,xybxs,dybxs,bxfy) "
                                           "values(1,:fjh,:fjmc,:fjzt,:ftlx,6,:sfjf,30,60,20)"))
            .bind(QStringLiteral("fjh"), fjh)
            .bind(QStringLiteral("fjmc"), (fjh + u' ' + ftlx).trimmed())
            .bind(QStringLiteral("fjzt"), fjzt)
            .bind(QStringLiteral("ftlx"), ftlx)
            .bind(QStringLiteral("sfjf"), false)
            .exec();
    }
    // Opens a table with a bill number, waiter and covers as the dialog would.
    void opened(const QString &fjh, const QString &zdlsh = QStringLiteral("XH251201001" "00001"))
    {
        // An update, so it silently changes nothing if the table was never created. Only the
        // table's own row is written; the bill number is not entered in zdlshb.
        db::Query(server(), QStringLiteral("update ftb set fjzt='占用',zdlsh=:z,sgdh='S9',xhrs=4,fwy='小王',"
                                           "djsj=:t,rq=:d where fjh=:fjh"))
            .bind(QStringLiteral("z"), zdlsh)
            .bind(QStringLiteral("t"), now())
            .bind(QStringLiteral("d"), now().date())
            .bind(QStringLiteral("fjh"), fjh)
            .exec();
    }
    // The search code pyjsm is stored as the caller gives it and is not derived from the name.
    void item(const QString &xmmc, const QString &pyjsm, const QString &dl, const QString &xl, const char *price)
    {
        db::Query(server(), QStringLiteral("insert into sfxmb(xh,xmmc,dl,xl,dw,cbdj,yhhdj,ygtc,pyjsm) "
                                           "values(1,:m,:dl,:xl,'份',0,:p,0,:py)"))
            .bind(QStringLiteral("m"), xmmc)
            .bind(QStringLiteral("dl"), dl)
            .bind(QStringLiteral("xl"), xl)
            .bind(QStringLiteral("p"), Money::parse(QString::fromLatin1(price)).value())
            .bind(QStringLiteral("py"), pyjsm)
            .exec();
    }
    ChargeItemChoice choice(const QString &xmmc)
    {
        for (const ChargeItemChoice &c : OrderEntry::items(server(), QString(), OrderEntry::AllCategories))
            if (c.xmmc == xmmc) return c;
        // A function that returns a value cannot use ASSERT, so a missing item is recorded as a
        // failure and the caller goes on with an empty choice.
        ADD_FAILURE() << "no item " << qPrintable(xmmc);
        return {};
    }
    // Marks the table chosen by a cashier of another workstation.
    void choose(const QString &fjh)
    {
        // One bound value fills both fjh and fjmc.
        db::Query(server(), QStringLiteral("insert into zbjzfjb(fjh,fjmc,workstation) values(:f,:f,'other')"))
            .bind(QStringLiteral("f"), fjh)
            .exec();
    }
    qint64 count(const QString &sql)
    {
        db::Query q(server(), sql);
        q.exec();
        return db::scalarInt(q);
    }
    // Gives an empty string both when there is no row and when the value is NULL, so a test cannot
    // tell the two apart.
    QString text(const QString &sql)
    {
        db::Query q(server(), sql);
        q.exec();
        return q.next() ? q.raw().value(0).toString() : QString();
    }
    // Rows come in the order the statement yields them; a test that compares whole lists needs an
    // "order by".
    QStringList column(const QString &sql)
    {
        QStringList out;
        db::Query q(server(), sql);
        q.exec();
        while (q.next()) out << q.raw().value(0).toString();
        return out;
    }
    QList<ConsumptionLine> lines(const QString &fjh) { return OpenLines::ofTable(server(), fjh); }
    // The seconds are not zero, so a time cut to the minute on its way through the database would
    // not compare equal.
    static QDateTime now() { return QDateTime(QDate(2025, 12, 1), QTime(12, 30, 5)); }
    static LineAuthor who() { return {QStringLiteral("张三"), now()}; }
    // For literals that are valid amounts: value() is taken without checking that the text was
    // parsed.
    static Money m(const char *t) { return Money::parse(QString::fromLatin1(t)).value(); }
};
