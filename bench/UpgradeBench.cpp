// The upgrade of a clinic's largest tables: a database one upgrade behind
// holds 200,000 appointments, 20,000 member photos, 1,000,000 top-ups and
// the issue records and sale commissions of every card, none with its card's
// key, every number returned by its first card and issued again, one in ten
// of the new cards moved onto it from a lost one. The figures are the seconds
// each migration of this release takes over them, and the whole upgrade;
// each is held to a budget of seconds, which a migration that writes a row at
// a time exceeds by minutes; the keying of appointments and photos to a few
// statements, which it exceeds on any data. PostgreSQL when VELMORA_TEST_PG is set;
// VELMORA_BENCH_SCALE=small runs it on 2,000 appointments and 2,000 top-ups.
#include "BareBeside.h"
#include "app/AllMigrations.h"
#include "core/ProcessSetup.h"
#include "core/Settings.h"
#include "core/db/InsertRows.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHash>
#include <QLocale>
#include <cstdio>
#include <exception>
#include <string>
#include <utility>

namespace {

// The migrations of this release.
const QStringList kThisRelease{"members-012-photo-keys-on-insert", "members-013-photos-of-numbers-issued-again",
                               "clinic-staff-003-appointment-keys-on-insert",
                               "clinic-staff-004-appointments-of-numbers-issued-again",
                               "members-014-issue-rows-card-keys"};

const QDate kReturned(2026, 3, 1); // each number's first card returned, its second issued
const QDate kMoved(2026, 3, 5);    // a lost card moved onto every tenth number
const QDateTime kFirstIssued(QDate(2025, 6, 1), QTime(10, 0)); // each number's first card
const QDateTime kLostIssued(QDate(2025, 1, 1), QTime(9, 0));   // the lost cards, under their own numbers

QString number(int card) { return QStringLiteral("N%1").arg(card, 6, 10, QLatin1Char('0')); }

// Half the appointments booked in the weeks before the numbers changed hands, half after.
QDate bookedOn(int appointment)
{
    const int days = (appointment / 2) % 50;
    return kReturned.addDays(appointment % 2 == 0 ? -1 - days : 1 + days);
}

// A card's top-ups, in turns over all cards: half the turns before the
// numbers changed hands, half after.
QDateTime toppedUpAt(int topUp, int cards)
{
    const int turn = topUp / cards;
    return QDateTime(kReturned.addDays(turn % 2 == 0 ? -1 - turn / 2 : 1 + turn / 2), QTime(15, 0));
}

// One turn of the top-ups is the cards' issue vouchers, the only top-ups a
// card's own writes select by its key.
bool issueVoucher(int topUp, int cards) { return topUp / cards == 1; }

// What the earlier version left: the cards, their numbers' history, and the
// rows it wrote without keys.
void fill(db::Database &db, int appointments, int cards, int topUps)
{
    db::Transaction t(db);
    db::insertRows(db, QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq, dbkrq)"),
                   QStringLiteral("(:k, :m, '金卡', :b, :d)"), cards, [&](db::Query &q, int i, const db::RowName &name) {
                       q.bind(name("k"), number(i)).bind(name("m"), QStringLiteral("会员%1").arg(i));
                       q.bind(name("b"), QDateTime(kReturned, QTime(10, 0))).bind(name("d"), kReturned);
                   });
    db::insertRows(db, QStringLiteral("insert into tkb(khkh, khmc, tkrq)"), QStringLiteral("(:k, :m, :d)"), cards,
                   [&](db::Query &q, int i, const db::RowName &name) {
                       q.bind(name("k"), number(i)).bind(name("m"), QStringLiteral("旧会员%1").arg(i)).bind(name("d"), kReturned);
                   });
    db::insertRows(db, QStringLiteral("insert into gzkgs(ybh, xbh, hkrq, bkrq)"), QStringLiteral("(:o, :n, :at, :b)"),
                   cards / 10, [&](db::Query &q, int i, const db::RowName &name) {
                       q.bind(name("o"), QStringLiteral("W%1").arg(i)).bind(name("n"), number(i * 10));
                       q.bind(name("at"), QDateTime(kMoved, QTime(12, 0))).bind(name("b"), kLostIssued);
                   });
    db::insertRows(db, QStringLiteral("insert into x_tpb(khkh, khxm, tp)"), QStringLiteral("(:k, :m, :tp)"), cards,
                   [&](db::Query &q, int i, const db::RowName &name) {
                       q.bind(name("k"), number(i)).bind(name("m"), QStringLiteral("会员%1").arg(i));
                       q.bind(name("tp"), number(i).toUtf8());
                   });
    db::insertRows(db, QStringLiteral("insert into x_yyb(djh, khkh, khmc, yysj, drq)"), QStringLiteral("(:n, :k, :m, :at, :d)"),
                   appointments, [&](db::Query &q, int i, const db::RowName &name) {
                       const QDate day = bookedOn(i);
                       q.bind(name("n"), QStringLiteral("YY%1%2").arg(day.toString(QStringLiteral("yyMMdd"))).arg(i, 7, 10, QLatin1Char('0')));
                       q.bind(name("k"), number(i % cards)).bind(name("m"), QStringLiteral("会员"));
                       q.bind(name("at"), QDateTime(day, QTime(15, 0))).bind(name("d"), day);
                   });
    // The issue record and the sale commission of every card: the numbers'
    // first cards, then the cards holding them now; the lost cards' under
    // their old numbers.
    const int lost = cards / 10;
    const auto sold = [&](int i) -> std::pair<QString, QDateTime> {
        if (i < cards) return {number(i), kFirstIssued};
        const int held = i - cards;
        if (held < cards - lost) return {number(held / 9 * 10 + 1 + held % 9), QDateTime(kReturned, QTime(10, 0))};
        return {QStringLiteral("W%1").arg(held - (cards - lost)), kLostIssued};
    };
    db::insertRows(db, QStringLiteral("insert into bkpzh(khkh, bkrq, khmc, jbr, cvalue, ye)"),
                   QStringLiteral("(:k, :b, :m, '前台', 1000, 1000)"), 2 * cards,
                   [&](db::Query &q, int i, const db::RowName &name) {
                       const auto [n, at] = sold(i);
                       q.bind(name("k"), n).bind(name("b"), at).bind(name("m"), QStringLiteral("会员%1").arg(i));
                   });
    db::insertRows(db, QStringLiteral("insert into ygtcb(ygxm, xmmc, xmmcbz, sl, dwtcje, ztcje, rq)"),
                   QStringLiteral("('前台', '售卡', :k, 1, 20, 20, :d)"), 2 * cards,
                   [&](db::Query &q, int i, const db::RowName &name) {
                       const auto [n, at] = sold(i);
                       q.bind(name("k"), n).bind(name("d"), at.date());
                   });
    db::insertRows(db, QStringLiteral("insert into czpzb(czpzh, khkh, khmc, yye, xye, czrq, czje, jsr, dczrq, fkbz)"),
                   QStringLiteral("(:v, :k, :m, 0, 100, :at, 100, '前台', :d, :f)"), topUps,
                   [&](db::Query &q, int i, const db::RowName &name) {
                       const QDateTime at = toppedUpAt(i, cards);
                       q.bind(name("v"), QStringLiteral("CZ%1").arg(i, 8, 10, QLatin1Char('0')));
                       q.bind(name("f"), issueVoucher(i, cards) ? QStringLiteral("是") : QStringLiteral("否"));
                       q.bind(name("k"), number(i % cards)).bind(name("m"), QStringLiteral("会员"));
                       q.bind(name("at"), at).bind(name("d"), at.date());
                   });
    t.commit();
    // The statistics a clinic's database has.
    db::Query(db, QStringLiteral("analyze")).exec();
}

void upgrade(int appointments, int cards, int topUps)
{
    TempProgramFolder folder;
    Settings settings;
    Settings::setInstance(&settings);
    registerAllMigrations();
    db::Database db(QStringLiteral("upgrade-bench"));
    TestEngine::openOlderServer(db, folder.path(), kThisRelease);
    try {
        fill(db, appointments, cards, topUps);
        QHash<QString, double> seconds;
        QHash<QString, int> statements;
        QList<db::Migration> all = db::registeredMigrations(db::Side::Server);
        for (db::Migration &m : all) {
            const auto apply = m.apply;
            m.apply = [apply, id = m.id, &seconds, &statements](db::Database &d) {
                QElapsedTimer t;
                t.start();
                statements[id] = int(bare::capture([&] { apply(d); }).size());
                seconds[id] = t.nsecsElapsed() / 1e9;
            };
        }
        QElapsedTimer whole;
        whole.start();
        db::migrate(db, all);
        const double total = whole.nsecsElapsed() / 1e9;

        // Those booked after the last day anything of their number is known,
        // and the photos of the cards no reissue moved onto their number.
        qint64 after = 0;
        for (int i = 0; i < appointments; ++i)
            if (bookedOn(i) > ((i % cards) % 10 == 0 ? kMoved : kReturned)) ++after;
        const auto keyed = [&](const char *table) {
            db::Query q(db, QStringLiteral("select count(*) from %1 where fkbiid is not null").arg(QLatin1String(table)));
            q.exec();
            return db::scalarInt(q);
        };
        if (keyed("x_yyb") != after || keyed("x_tpb") != cards - cards / 10)
            throw std::runtime_error("keyed " + std::to_string(keyed("x_yyb")) + " appointments and " +
                                     std::to_string(keyed("x_tpb")) + " photos");
        // Every card's own issue record, and the lost cards' sale commissions
        // (a sale on the day of the number's return is neither card's); the
        // issue vouchers since the card holding the number took it.
        qint64 toppedUp = 0;
        for (int i = 0; i < topUps; ++i)
            if (issueVoucher(i, cards) && toppedUpAt(i, cards) > ((i % cards) % 10 == 0 ? QDateTime(kMoved, QTime(12, 0)) : QDateTime(kReturned, QTime(10, 0))))
                ++toppedUp;
        if (keyed("bkpzh") != cards || keyed("ygtcb") != cards / 10 || keyed("czpzb") != toppedUp)
            throw std::runtime_error("keyed " + std::to_string(keyed("bkpzh")) + " issue records, " +
                                     std::to_string(keyed("ygtcb")) + " commissions and " + std::to_string(keyed("czpzb")) +
                                     " top-ups of " + std::to_string(toppedUp));
        // A budget of seconds: rows a statement, not a statement a row.
        const double budget = bare::small() ? 5 : 30;
        const QString a = QLocale(QLocale::English).toString(appointments), c = QLocale(QLocale::English).toString(cards);
        auto line = [&](const QString &what, double s, double within) {
            bare::lines().append(bare::Line{what.toStdString(), s, 0, bare::Bound(within), std::string()});
        };
        line(QStringLiteral("upgrade: keys of %1 appointments (s)").arg(a),
             seconds.value(QStringLiteral("clinic-staff-004-appointments-of-numbers-issued-again")), budget);
        line(QStringLiteral("upgrade: keys of %1 photos (s)").arg(c),
             seconds.value(QStringLiteral("members-013-photos-of-numbers-issued-again")), budget);
        line(QStringLiteral("upgrade: keys of %1 top-ups and issues (s)").arg(QLocale(QLocale::English).toString(topUps)),
             seconds.value(QStringLiteral("members-014-issue-rows-card-keys")), budget);
        // Each migration over a large table within the budget, the three together within twice it.
        line(QStringLiteral("upgrade: the whole upgrade (s)"), total, 2 * budget);
        // On the small data a statement a row still keeps to seconds: the
        // appointments and photos are keyed by as many statements on any table.
        line(QStringLiteral("upgrade: statements keying appointments, photos"),
             statements.value(QStringLiteral("clinic-staff-004-appointments-of-numbers-issued-again")) +
                 statements.value(QStringLiteral("members-013-photos-of-numbers-issued-again")),
             20);
    } catch (const std::exception &e) {
        bare::lines().append(bare::Line{"upgrade", 0, 0, bare::NoBudget, e.what()});
    }
    TestEngine::dispose(db);
}

} // namespace

int main(int argc, char **argv)
{
    ProcessSetup::apply();
    QCoreApplication app(argc, argv);
    const int appointments = bare::small() ? 2000 : 200000;
    std::printf("%s\n", TestEngine::postgres() ? "PostgreSQL" : "SQLite");
    upgrade(appointments, appointments / 10, bare::small() ? 2000 : 1000000);
    return bare::finish();
}
