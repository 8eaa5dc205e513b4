#include "app/StartupReminders.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <QElapsedTimer>
#include <QStringList>
#include <QThread>
#include <limits>


using db::Query;

namespace StartupReminders {

namespace {
// "'01-01','01-02',…,'12-31'": every "MM-DD" that is a day of some year.
QString everyMonthDay()
{
    QStringList days;
    for (QDate d(2000, 1, 1); d.year() == 2000; d = d.addDays(1)) days << d.toString(QStringLiteral("''MM-dd''"));
    return days.join(u',');
}

// The text `md` is a day of some year: a day of the year is made of it.
QString isMonthDay(const QString &md)
{
    static const QString days = everyMonthDay();
    return QStringLiteral("%1 in (%2)").arg(md, days);
}

// "MM-DD" of a birth date as the card screens store it: "1992-2-29",
// "1992-02-29 08:30" and blanks around are all taken. Plain SQL both engines
// share; a text of another shape, or of no day ("1990-02-30", imported or from
// an older file), keeps `otherwise`.
QString birthMonthDay(const QString &column, const QString &otherwise)
{
    const QString t = QStringLiteral("trim(%1)").arg(column);
    const QString rest = QStringLiteral("substr(%1, 6)").arg(t); // after "YYYY-"
    const QString twoDigitMonth = rest + QStringLiteral(" like '__-%'");
    const QString month = QStringLiteral("case when %1 then substr(%2, 1, 2) else '0' || substr(%2, 1, 1) end")
                              .arg(twoDigitMonth, rest);
    const QString day = QStringLiteral("(case when %1 then substr(%2, 4) else substr(%2, 3) end)").arg(twoDigitMonth, rest);
    const QString twoDigitDay = QStringLiteral("substr(%1, 2, 1) in ('0','1','2','3','4','5','6','7','8','9')").arg(day);
    const QString dd = QStringLiteral("case when %1 then substr(%2, 1, 2) else '0' || substr(%2, 1, 1) end")
                           .arg(twoDigitDay, day);
    const QString md = QStringLiteral("(%1) || '-' || (%2)").arg(month, dd);
    return QStringLiteral("(case when %1 like '____-_%-_%' and %2 then %3 else %4 end)")
        .arg(t, isMonthDay(md), md, otherwise);
}
} // namespace

int rollBirthdays(db::Database &db, const QDate &today, int batch, const std::function<bool()> &stop, double batchMs)
{
    const int year = today.year();
    const db::Dialect &d = db.dialect();
    // Only rows outside this year are written: after the first login of a
    // year the pass touches nothing. The day comes from the birth date, not
    // from last year's srcx: 29 February falls on 28 February in a common
    // year, as at card issue, and must come back in the next leap year.
    const QString monthDay = birthMonthDay(QStringLiteral("csrq"), d.monthDayText(QStringLiteral("srcx")));
    // A card whose srcx is no day either (SQLite keeps any text) is left as it is.
    const QString due = QStringLiteral(
        "csrq is not null and csrq <> :empty and srcx is not null and (srcx < :first or srcx > :last) and ")
        + isMonthDay(monthDay);
    // The batches walk the cards in the order of iid, each from where the last
    // one stopped. A search for due cards from the table's start reads again
    // every card the batches before it moved (with most cards due, the planner
    // scans for them): each batch then costs more, the batches get smaller,
    // and the pass takes minutes.
    Query upTo(db, QStringLiteral("select count(*), max(iid) from (select iid from fkb where iid > :after and ") + due +
                       QStringLiteral(" order by iid limit :batch) b"));
    Query q(db, QStringLiteral("update fkb set srcx = ") +
                    d.dateFromText(QStringLiteral("case when %1 = :feb29 then :leapday else :year || '-' || %1 end").arg(monthDay)) +
                    QStringLiteral(" where iid > :after and iid <= :upto and ") + due);
    auto dueIn = [&](Query &s) -> Query & {
        return s.bind(QStringLiteral("empty"), QString())
            .bind(QStringLiteral("first"), QDate(year, 1, 1))
            .bind(QStringLiteral("last"), QDate(year, 12, 31));
    };
    int moved = 0;
    int size = qMax(1, batch);
    qint64 after = std::numeric_limits<int>::min(); // below every iid, and an integer to both engines
    QElapsedTimer took;
    for (;;) {
        if (stop && stop()) break;
        took.start();
        dueIn(upTo).bind(QStringLiteral("after"), after).bind(QStringLiteral("batch"), size).exec();
        const qint64 found = upTo.next() ? upTo.integer(0) : 0;
        if (found == 0) break;
        const qint64 end = upTo.integer(1);
        db::Transaction t(db);
        dueIn(q).bind(QStringLiteral("feb29"), QStringLiteral("02-29"))
            .bind(QStringLiteral("leapday"), Query::dateText(QDate::isLeapYear(year) ? QDate(year, 2, 29) : QDate(year, 2, 28)))
            .bind(QStringLiteral("year"), QStringLiteral("%1").arg(year, 4, 10, QLatin1Char('0')))
            .bind(QStringLiteral("after"), after)
            .bind(QStringLiteral("upto"), end)
            .exec();
        moved += q.rowsAffected();
        t.commit();
        after = end;
        if (found < size) break;
        // The next batch as large as fits the time a batch may hold the rows
        // it writes; a busy server or a table with many indexes gets smaller ones.
        const double ms = qMax<double>(1, double(took.nsecsElapsed()) / 1e6);
        size = int(qBound<double>(1, size * batchMs / ms, qMax(size * 4, 1)));
    }
    return moved;
}

int birthdaysOn(db::Database &db, const QDate &day)
{
    Query q(db, QStringLiteral("select count(*) from fkb where srcx = :srcx"));
    q.bind(QStringLiteral("srcx"), day).exec();
    return int(db::scalarInt(q));
}

int openAppointmentsOn(db::Database &db, const QDate &day)
{
    Query q(db, QStringLiteral("select count(*) from x_yyb where drq = :rq0 and sfjs = :sfjs"));
    q.bind(QStringLiteral("rq0"), day).bind(QStringLiteral("sfjs"), QStringLiteral("否")).exec();
    return int(db::scalarInt(q));
}

QString birthdayText(int count)
{
    return QStringLiteral("生日提示:有") + QString::number(count) + QStringLiteral("条记录请点击进入\n\r\n\r");
}

QString appointmentText(int count)
{
    return QStringLiteral("今天预约提示:有") + QString::number(count) + QStringLiteral("条 请点击进入\n\r\n\r");
}

}

BirthdayRollRun::BirthdayRollRun(QObject *parent) : QObject(parent) {}

BirthdayRollRun::~BirthdayRollRun()
{
    if (!thread_) return;
    stop_ = true;
    thread_->wait();
    delete thread_;
}

void BirthdayRollRun::start(const db::ConnectParams &params, const QDate &today)
{
    if (thread_) return;
    const QString name = QStringLiteral("birthday-roll-%1").arg(quintptr(this), 0, 16);
    thread_ = QThread::create([this, params, today, name] {
        try {
            db::Database db(name);
            db.open(params);
            StartupReminders::rollBirthdays(db, today, StartupReminders::BirthdayBatch, [this] { return stop_.load(); });
            ok_ = !stop_;
        } catch (const std::exception &) {
            ok_ = false; // the log has the engine's words; the next login tries again
        }
    });
    connect(thread_, &QThread::finished, this, [this] { emit finished(ok_); });
    thread_->start(QThread::LowPriority);
}
