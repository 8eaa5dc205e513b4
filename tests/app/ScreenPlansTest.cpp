// Every search and list statement of the screens, run on a small filled
// database, asks the engine for its plan: none may read a whole table that
// grows with the clinic's business. The planner is told the tables are large
// (no statistics on SQLite, sequential scans priced out on PostgreSQL), so the
// plans are the ones it would take at scale if an index allows.
#include "app/StartupReminders.h"
#include "clinic/Appointments.h"
#include "clinic/ChargeDetailQuery.h"
#include "clinic/MedicalRecord.h"
#include "clinic/VisitHistory.h"
#include "core/DocumentNumbers.h"
#include "core/Session.h"
#include "core/db/KeyedList.h"
#include "core/db/Query.h"
#include "core/db/RowsModel.h"
#include "data/ClinicData.h"
#include "inventory/Goods.h"
#include "inventory/StockQueries.h"
#include "members/CardLoss.h"
#include "members/CardQueries.h"
#include "members/PickLists.h"
#include "members/TopUp.h"
#include "members/TopUpVouchers.h"
#include "support/DbFixture.h"
#include "support/Plans.h"

#include <QElapsedTimer>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <algorithm>
#include <functional>
#include <memory>

namespace {

const QStringList kGrowing{QStringLiteral("xhpzh"),    QStringLiteral("xhpzhhz"),  QStringLiteral("czpzb"),
                           QStringLiteral("fkb"),      QStringLiteral("y_dzblb"),  QStringLiteral("dd_rkhzb"),
                           QStringLiteral("dd_rkmxb"), QStringLiteral("dd_ckhzb"), QStringLiteral("dd_ckmxb")};

using plans::PlanLine;
using plans::postgresPlan;
using plans::sqlitePlan;
using plans::Values;

// The real table behind a name the plan shows (a table or its alias).
QString tableOf(const QString &name, const QString &sql)
{
    if (kGrowing.contains(name, Qt::CaseInsensitive)) return name.toLower();
    // Read under its own name (the words before it are the statement's, not an alias's table).
    const QRegularExpression itself(QStringLiteral("\\b(?:from|join)\\s+%1\\b").arg(QRegularExpression::escape(name)),
                                    QRegularExpression::CaseInsensitiveOption);
    if (itself.match(sql).hasMatch()) return name.toLower();
    const QRegularExpression alias(QStringLiteral("\\b(\\w+)\\s+(?:as\\s+)?%1\\b(?!\\.)").arg(QRegularExpression::escape(name)),
                                   QRegularExpression::CaseInsensitiveOption);
    const auto m = alias.match(sql);
    return m.hasMatch() ? m.captured(1).toLower() : name.toLower();
}

// SQLite's plan does not show a limit: a subquery that reads `table` in an
// order and stops after a fixed number of rows, with no condition to skip
// rows by, is read no further than that ("CO-ROUTINE w" over "SCAN t").
bool boundedWalk(const QString &table, const QString &parent, const QString &sql)
{
    const QRegularExpression sub(QStringLiteral("^(?:CO-ROUTINE|MATERIALIZE) (\\w+)"));
    const auto p = sub.match(parent);
    if (!p.hasMatch()) return false;
    const QRegularExpression walk(QStringLiteral("\\(select \\* from %1 order by [^()]+ limit \\d+\\) %2\\b")
                                      .arg(QRegularExpression::escape(table), QRegularExpression::escape(p.captured(1))),
                                  QRegularExpression::CaseInsensitiveOption);
    return walk.match(sql).hasMatch();
}

// Full reads of growing tables in a SQLite plan ("SCAN t", with or without an index).
QStringList sqliteScans(db::Database &db, const QString &sql, const Values &values)
{
    QStringList out;
    const QRegularExpression scan(QStringLiteral("^SCAN (\\w+)"));
    QHash<int, QString> nodes;
    for (const PlanLine &line : sqlitePlan(db, sql, values)) {
        nodes.insert(line.id, line.detail);
        const auto m = scan.match(line.detail);
        if (line.detail.startsWith(QStringLiteral("explain failed"))
            || (m.hasMatch() && kGrowing.contains(tableOf(m.captured(1), sql))
                && !boundedWalk(m.captured(1), nodes.value(line.parent), sql)))
            out << line.detail;
    }
    return out;
}

void walk(const QJsonObject &node, QStringList &out, bool underLimit = false)
{
    const QString type = node.value(QStringLiteral("Node Type")).toString();
    const QString table = node.value(QStringLiteral("Relation Name")).toString().toLower();
    if (kGrowing.contains(table)) {
        if (type == u"Seq Scan") out << type + u' ' + table;
        // An index walked from end to end is a full read too, unless a limit
        // right above stops it and no filter makes it skip rows.
        if ((type == u"Index Scan" || type == u"Index Only Scan") && !node.contains(QStringLiteral("Index Cond"))
            && !(underLimit && !node.contains(QStringLiteral("Filter"))))
            out << type + QStringLiteral(" without a condition on ") + table;
    }
    for (const auto &child : node.value(QStringLiteral("Plans")).toArray())
        walk(child.toObject(), out, type == u"Limit");
}

QStringList postgresScans(db::Database &db, const QString &sql, const Values &values)
{
    QString error;
    const QJsonArray plans = postgresPlan(db, sql, values, error);
    if (!error.isEmpty()) return {error};
    QStringList out;
    for (const auto &p : plans) walk(p.toObject().value(QStringLiteral("Plan")).toObject(), out);
    return out;
}

// Every way a plan reads `table`, as "<node type>" (PostgreSQL) or the detail line (SQLite).
void readsOf(const QJsonObject &node, const QString &table, QStringList &out)
{
    if (node.value(QStringLiteral("Relation Name")).toString().toLower() == table)
        out << node.value(QStringLiteral("Node Type")).toString();
    for (const auto &child : node.value(QStringLiteral("Plans")).toArray()) readsOf(child.toObject(), table, out);
}

QStringList readsOf(db::Database &db, const QString &sql, const Values &values, const QString &table)
{
    if (db.engine() != db::Engine::PostgreSQL) {
        QStringList out;
        for (const PlanLine &line : sqlitePlan(db, sql, values))
            if (line.detail.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(table)))
                || line.detail.startsWith(QStringLiteral("explain failed")))
                out << line.detail;
        return out;
    }
    QString error;
    const QJsonArray plans = postgresPlan(db, sql, values, error);
    if (!error.isEmpty()) return {error};
    QStringList out;
    for (const auto &p : plans) readsOf(p.toObject().value(QStringLiteral("Plan")).toObject(), table, out);
    return out;
}

// The tables a plan reads.
void tablesOf(const QJsonObject &node, QStringList &out)
{
    if (node.contains(QStringLiteral("Relation Name"))) out << node.value(QStringLiteral("Relation Name")).toString().toLower();
    for (const auto &child : node.value(QStringLiteral("Plans")).toArray()) tablesOf(child.toObject(), out);
}

QStringList tablesOf(db::Database &db, const QString &sql, const Values &values)
{
    QStringList out;
    if (db.engine() != db::Engine::PostgreSQL) {
        const QRegularExpression read(QStringLiteral("^(?:SCAN|SEARCH) (\\w+)"));
        for (const PlanLine &line : sqlitePlan(db, sql, values))
            if (const auto m = read.match(line.detail); m.hasMatch()) out << tableOf(m.captured(1), sql);
        return out;
    }
    QString error;
    for (const auto &p : postgresPlan(db, sql, values, error)) tablesOf(p.toObject().value(QStringLiteral("Plan")).toObject(), out);
    return out;
}

// Every sort in a plan ("Sort" nodes, SQLite's temporary b-trees), or the error.
void sortsOf(const QJsonObject &node, QStringList &out)
{
    if (node.value(QStringLiteral("Node Type")).toString().contains(QStringLiteral("Sort")))
        out << node.value(QStringLiteral("Node Type")).toString();
    for (const auto &child : node.value(QStringLiteral("Plans")).toArray()) sortsOf(child.toObject(), out);
}

QStringList sortsOf(db::Database &db, const QString &sql, const Values &values)
{
    QStringList out;
    if (db.engine() != db::Engine::PostgreSQL) {
        for (const PlanLine &line : sqlitePlan(db, sql, values))
            if (line.detail.contains(QStringLiteral("TEMP B-TREE")) || line.detail.startsWith(QStringLiteral("explain failed")))
                out << line.detail;
        return out;
    }
    QString error;
    const QJsonArray plans = postgresPlan(db, sql, values, error);
    if (!error.isEmpty()) return {error};
    for (const auto &p : plans) sortsOf(p.toObject().value(QStringLiteral("Plan")).toObject(), out);
    return out;
}

// SQLite scans a table in the order of its integer key: a statement or
// subquery that does nothing but walk it to a limit reads no further.
bool rowidWalk(const QString &table, const QString &sql)
{
    const QRegularExpression walk(QStringLiteral("(?:^|\\()select \\* from %1 order by iid limit \\d+(?:$|\\))").arg(QRegularExpression::escape(table)),
                                  QRegularExpression::CaseInsensitiveOption);
    return walk.match(sql.trimmed()).hasMatch();
}

// The indexes a plan reads `tables` by, and its whole reads of them ("whole
// <table>"): PostgreSQL's sequential scans, SQLite's scans of the table itself.
void indexesOf(const QJsonObject &node, const QStringList &tables, QStringList &out, bool underLimit = false)
{
    const QString table = node.value(QStringLiteral("Relation Name")).toString().toLower();
    const QString type = node.value(QStringLiteral("Node Type")).toString();
    if (node.contains(QStringLiteral("Index Name"))) out << node.value(QStringLiteral("Index Name")).toString();
    // An index walked from end to end reads the table whole too, unless a
    // limit right above stops it and no filter makes it skip rows.
    const bool wholeIndex = (type == u"Index Scan" || type == u"Index Only Scan") && !node.contains(QStringLiteral("Index Cond"))
                            && !(underLimit && !node.contains(QStringLiteral("Filter")));
    if ((type == u"Seq Scan" || wholeIndex) && tables.contains(table)) out << QStringLiteral("whole ") + table;
    for (const auto &child : node.value(QStringLiteral("Plans")).toArray())
        indexesOf(child.toObject(), tables, out, type == u"Limit");
}

// SQLite's plan shows neither a limit nor a filter: an index it scans from
// its start (not seeks in) is read no further than a limit only where the
// statement or subquery walks the table to one with no condition.
bool limitedWalk(const QString &table, const QString &sql)
{
    const QRegularExpression walk(QStringLiteral("(?:^|\\()select [^()]+ from %1(?: where 1 = 1)? order by [^()]+ limit \\d+(?:$|\\))")
                                      .arg(QRegularExpression::escape(table)),
                                  QRegularExpression::CaseInsensitiveOption);
    return walk.match(sql.trimmed()).hasMatch();
}

QStringList indexesOf(db::Database &db, const QString &sql, const Values &values, const QStringList &tables)
{
    QStringList out;
    if (db.engine() != db::Engine::PostgreSQL) {
        const QRegularExpression index(QStringLiteral("USING (?:COVERING )?INDEX (\\w+)")),
            virtualTable(QStringLiteral("^SCAN (\\w+) VIRTUAL TABLE")), scan(QStringLiteral("^SCAN (\\w+)$"));
        for (const PlanLine &line : sqlitePlan(db, sql, values)) {
            if (const auto m = index.match(line.detail); m.hasMatch()) {
                out << m.captured(1);
                const QString t = tableOf(line.detail.section(u' ', 1, 1), sql);
                if (line.detail.startsWith(QStringLiteral("SCAN ")) && tables.contains(t) && !limitedWalk(t, sql))
                    out << QStringLiteral("whole ") + t;
            }
            if (const auto m = virtualTable.match(line.detail); m.hasMatch()) out << m.captured(1);
            if (line.detail.contains(QStringLiteral("USING INTEGER PRIMARY KEY"))) out << QStringLiteral("rowid");
            if (const auto m = scan.match(line.detail); m.hasMatch() && tables.contains(tableOf(m.captured(1), sql)))
                out << (rowidWalk(tableOf(m.captured(1), sql), sql) ? QStringLiteral("rowid")
                                                                     : QStringLiteral("whole ") + tableOf(m.captured(1), sql));
            if (line.detail.startsWith(QStringLiteral("explain failed"))) out << QStringLiteral("whole: ") + line.detail;
        }
        return out;
    }
    QString error;
    const QJsonArray plans = postgresPlan(db, sql, values, error);
    if (!error.isEmpty()) return {QStringLiteral("whole: ") + error};
    for (const auto &p : plans) indexesOf(p.toObject().value(QStringLiteral("Plan")).toObject(), tables, out);
    return out;
}

class ScreenPlansTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        scale = ClinicData::Scale::small();
        ClinicData::fill(server(), scale, false);
        if (server().engine() == db::Engine::PostgreSQL) QSqlQuery(server().handle()).exec(QStringLiteral("set enable_seqscan = off"));
    }

    // The statements `screen` runs, with their values.
    static QList<QPair<QString, Values>> statementsOf(const std::function<void()> &screen)
    {
        QList<QPair<QString, Values>> seen;
        db::Query::setObserver([&seen](db::Database &, const QString &sql, const Values &v) { seen.append({sql, v}); });
        try {
            screen();
        } catch (...) {
            db::Query::setObserver(nullptr);
            throw;
        }
        db::Query::setObserver(nullptr);
        return seen;
    }

    // The full reads of growing tables in the statements `screen` runs.
    QStringList scansOf(const std::function<void()> &screen, int *statements = nullptr)
    {
        const QList<QPair<QString, Values>> seen = statementsOf(screen);
        QStringList out;
        for (const auto &[sql, values] : seen) {
            if (!sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive)
                && !sql.trimmed().startsWith(QStringLiteral("update"), Qt::CaseInsensitive))
                continue;
            const QStringList scans = server().engine() == db::Engine::PostgreSQL ? postgresScans(server(), sql, values)
                                                                                   : sqliteScans(server(), sql, values);
            for (const QString &s : scans) out << s + QStringLiteral("  <-  ") + sql;
        }
        if (statements) *statements = int(seen.size());
        return out;
    }

    QString day(int back) const { return scale.lastDay.addDays(-back).toString(QStringLiteral("yyyy-MM-dd")); }

    // What making a long list, showing it and scrolling to its second page
    // sends, with its values.
    QList<QPair<QString, Values>> pageStatements(const std::function<std::shared_ptr<const db::KeyedList>()> &open)
    {
        QList<QPair<QString, Values>> seen;
        db::Query::setObserver([&seen](db::Database &, const QString &sql, const Values &v) { seen.append({sql, v}); });
        db::RowsModel model(QList<db::RowsModel::Column>{{QStringLiteral("iid"), QStringLiteral("iid")}});
        model.show(open());
        model.fetchMore({});
        db::Query::setObserver(nullptr);
        return seen;
    }
    // The last month of charge lines.
    QList<QPair<QString, Values>> chargeMonthStatements()
    {
        ChargeDetailQuery::Filter f;
        f.from = day(30), f.to = day(0), f.branch = f.state = QStringLiteral("所有");
        return pageStatements([&] { return ChargeDetailQuery::open(server(), f).rows; });
    }
    ClinicData::Scale scale;
};

TEST_F(ScreenPlansTest, NoScreenReadsAGrowingTableWhole)
{
    db::Database &db = server();
    const QString card = ClinicData::card(17), name = ClinicData::surname(3);
    const QList<QPair<const char *, std::function<void()>>> screens{
        {"charge detail, a month", [&] {
             ChargeDetailQuery::Filter f;
             f.from = day(30), f.to = day(0), f.branch = f.state = QStringLiteral("所有");
             ChargeDetailQuery::run(db, f);
             f.card = card, f.technician = QStringLiteral("技师");
             ChargeDetailQuery::run(db, f);
         }},
        {"goods consumption, a month", [&] {
             StockQueries::ConsumptionFilter f;
             f.from = day(30), f.to = day(0), f.branch = f.state = QStringLiteral("所有");
             StockQueries::consumption(db, f);
             f.card = card;
             StockQueries::consumption(db, f);
         }},
        {"visit history", [&] {
             VisitHistory::history(db, QString(), day(30), day(0));
             VisitHistory::history(db, card, day(30), day(0));
             VisitHistory::visits(db, QStringLiteral("BL00000017"), card);
         }},
        {"top-up query", [&] {
             CardQueries::TopUpFilter f;
             f.name = name, f.from = day(scale.days), f.to = day(0), f.branch = CardQueries::AllBranches;
             CardQueries::topUps(db, f);
             f.name.clear(), f.card = card.left(6);
             CardQueries::topUps(db, f);
             f.card.clear(), f.from = day(30);
             CardQueries::topUps(db, f);
         }},
        {"balance and issued-card queries", [&] {
             CardQueries::BalanceFilter b;
             b.name = name;
             CardQueries::balances(db, b);
             CardQueries::IssuedFilter i;
             i.card = card.left(6), i.branch = CardQueries::AllBranches;
             CardQueries::issuedCards(db, i);
         }},
        {"card look-ups and pick lists", [&] {
             TopUp(db).lookUp(card.left(7));
             CardLoss(db).lookUp(card);
             PickLists::membersByNumberOrPhone(db, ClinicData::phone(17).left(9));
             PickLists::membersByNumberOrName(db, name);
             PickLists::membersByNumberNamePhoneOrRecord(db, card.left(7));
             PickLists::recordsByNumberOrName(db, name);
             PickLists::recordsByCardPhoneOrNumber(db, card.left(7));
         }},
        {"document numbers", [&] {
             for (auto k : {DocumentNumbers::Kind::StockOut, DocumentNumbers::Kind::StockIn, DocumentNumbers::Kind::Appointment,
                            DocumentNumbers::Kind::MedicalRecord, DocumentNumbers::Kind::TreatmentVoucher,
                            DocumentNumbers::Kind::TopUpVoucher})
                 DocumentNumbers::next(db, k, scale.lastDay, ClinicData::operatorId(2));
             TopUpVouchers::addczpzh(db, scale.lastDay, ClinicData::operatorId(2));
         }},
        {"stock documents, a month", [&] {
             StockQueries::DocFilter f;
             f.from = day(30), f.to = day(0), f.operatorName = f.branch = QStringLiteral("所有");
             StockQueries::stockInHeaders(db, f);
             StockQueries::stockOutHeaders(db, f);
             StockQueries::LineFilter l;
             l.from = day(30), l.to = day(0);
             StockQueries::stockInLineQuery(db, l);
         }},
        {"medical records and appointments", [&] {
             MedicalRecords::ListFilter f;
             f.name = name;
             MedicalRecords::list(db, f);
         }},
        {"birthdays", [&] {
             StartupReminders::rollBirthdays(db, scale.lastDay);
             StartupReminders::birthdaysOn(db, scale.lastDay);
             CardQueries::birthdays(db, scale.lastDay, scale.lastDay.addDays(7));
         }},
    };
    for (const auto &[what, screen] : screens) {
        int statements = 0;
        const QStringList scans = scansOf(screen, &statements);
        EXPECT_GT(statements, 0) << what;
        EXPECT_TRUE(scans.isEmpty()) << what << ":\n  " << scans.join(QStringLiteral("\n  ")).toStdString();
    }
}

// A month's totals of charge lines come from an index alone: the plan reads
// no line of the table, which a cold month would fetch from disk row by row.
TEST_F(ScreenPlansTest, ChargeTotalsOfAMonthReadOnlyAnIndex)
{
    // As the server's own vacuum leaves a table of settled lines: its pages
    // known to hold only visible rows, which an index-only read relies on.
    // Vacuum marks a page so only once the rows' commits are on disk, which a
    // server that does not wait for them (as the test server) may not have
    // done yet: the checkpoint writes them. Nor can it while another test on
    // the shared server holds a snapshot older than the rows, so it is asked
    // again until every page is marked.
    if (server().engine() == db::Engine::PostgreSQL) {
        QSqlQuery q(server().handle());
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            q.exec(QStringLiteral("checkpoint"));
            q.exec(QStringLiteral("vacuum xhpzh"));
            q.exec(QStringLiteral("select relallvisible >= relpages from pg_class where oid = 'xhpzh'::regclass"));
            if ((q.next() && q.value(0).toBool()) || waited.elapsed() > 30000) break;
            QThread::msleep(100);
        }
        // Whether vacuum could mark every page depends on what else the busy
        // test server runs; when it could not, a bitmap read is cheaper on
        // these few rows. The question here is whether the index covers the
        // statement, so that one is ruled out.
        q.exec(QStringLiteral("set enable_bitmapscan = off"));
    }
    const auto seen = chargeMonthStatements();
    int totals = 0;
    for (const auto &[sql, values] : seen) {
        if (!sql.contains(QStringLiteral("sum("))) continue;
        ++totals;
        const QStringList reads = readsOf(server(), sql, values, QStringLiteral("xhpzh"));
        EXPECT_FALSE(reads.isEmpty()) << sql.toStdString();
        for (const QString &r : reads)
            EXPECT_TRUE(r == u"Index Only Scan" || r.contains(QStringLiteral("COVERING INDEX"))) << r.toStdString() << "  <-  " << sql.toStdString();
    }
    EXPECT_EQ(totals, 1);
}

// Each page of a month of charge lines, and of the cards by issue date (those
// without one first), comes in the grid's order from an index: the plan sorts
// none of the month's lines or of the cards. As with full reads, the small
// tables must not make a sort look cheap: PostgreSQL is told to sort only
// when nothing else gives the order.
TEST_F(ScreenPlansTest, PagesOfLongListsAreNotSorted)
{
    if (server().engine() == db::Engine::PostgreSQL) QSqlQuery(server().handle()).exec(QStringLiteral("set enable_sort = off"));
    // A card issued without a date.
    db::Query(server(), QStringLiteral("update fkb set bkrq = null where khkh = :k")).bind(QStringLiteral("k"), ClinicData::card(3)).exec();
    CardQueries::BalanceFilter byIssueDate;
    byIssueDate.order = CardQueries::BalanceOrder::IssueDate;
    const QList<QPair<const char *, QList<QPair<QString, Values>>>> lists{
        {"charge lines of a month", chargeMonthStatements()},
        {"cards by issue date", pageStatements([&] { return CardQueries::openBalances(server(), byIssueDate).rows; })},
    };
    for (const auto &[what, seen] : lists) {
        SCOPED_TRACE(what);
        int pages = 0;
        for (const auto &[sql, values] : seen) {
            if (!sql.contains(QStringLiteral(" limit "))) continue;
            ++pages;
            const QStringList sorts = sortsOf(server(), sql, values);
            EXPECT_TRUE(sorts.isEmpty()) << sorts.join(QStringLiteral(", ")).toStdString() << "  <-  " << sql.toStdString();
        }
        EXPECT_EQ(pages, 2);
    }
}

// The next number of a day and operator is one step back along the number's
// index, however many documents the day holds: the plan sorts none of them
// and reads no whole table, and a voucher's number comes from its own row,
// not from its ten lines.
TEST_F(ScreenPlansTest, ANextNumberIsOneStepAlongAnIndex)
{
    using DocumentNumbers::Kind;
    const QString op = ClinicData::operatorId(2);
    const QList<QPair<const char *, std::function<void()>>> draws{
        {"stock-out", [&] { DocumentNumbers::next(server(), Kind::StockOut, scale.lastDay, op); }},
        {"stock-in", [&] { DocumentNumbers::next(server(), Kind::StockIn, scale.lastDay, op); }},
        {"appointment", [&] { DocumentNumbers::next(server(), Kind::Appointment, scale.lastDay, op); }},
        {"medical record", [&] { DocumentNumbers::next(server(), Kind::MedicalRecord, scale.lastDay, op); }},
        {"treatment voucher", [&] { DocumentNumbers::next(server(), Kind::TreatmentVoucher, scale.lastDay, op); }},
        {"bill", [&] { DocumentNumbers::next(server(), Kind::Bill, scale.lastDay, op); }},
        {"top-up voucher", [&] { DocumentNumbers::next(server(), Kind::TopUpVoucher, scale.lastDay, op); }},
        {"goods code", [&] { DocumentNumbers::nextCode(server(), DocumentNumbers::CodeKind::Goods, op); }},
        {"supplier code", [&] { DocumentNumbers::nextCode(server(), DocumentNumbers::CodeKind::Supplier, op); }},
    };
    for (const auto &[what, draw] : draws) {
        SCOPED_TRACE(what);
        QList<QPair<QString, Values>> seen;
        db::Query::setObserver([&seen](db::Database &, const QString &sql, const Values &v) { seen.append({sql, v}); });
        draw();
        db::Query::setObserver(nullptr);
        ASSERT_FALSE(seen.isEmpty());
        for (const auto &[sql, values] : seen) {
            const QStringList sorts = sortsOf(server(), sql, values);
            EXPECT_TRUE(sorts.isEmpty()) << sorts.join(QStringLiteral(", ")).toStdString() << "  <-  " << sql.toStdString();
            EXPECT_FALSE(tablesOf(server(), sql, values).contains(QStringLiteral("xhpzh"))) << sql.toStdString();
        }
        EXPECT_TRUE(scansOf(draw).isEmpty());
    }
}

// Each pick list finds its rows by the index named here, its first page and
// the next alike, and reads none of its tables whole: a list of tens of
// thousands of goods shows its first screenful at once.
TEST_F(ScreenPlansTest, EachPickListNamesItsIndex)
{
    db::Database &db = server();
    Session::current().WorkstationId = QStringLiteral("plan-test");
    StockQueries::markStockRow(db, 1, true);
    // PostgreSQL weighs the search's indexes against the few stock rows of
    // the small data, which it reads faster whole: it is given twenty
    // thousand, as a busy clinic keeps, and their statistics.
    if (db.engine() == db::Engine::PostgreSQL) {
        db::Query(db, QStringLiteral("insert into dd_kcb(spbh, spmc, xhgg, sppyzjh, kcsl, sfkc, fdmc) select 'SQ' || i, '品' || i, "
                                     "'型' || (i % 997), 'p' || i, 1, '是', '分店' || (1 + i % 5) from generate_series(1, 20000) i"))
            .exec();
        db::Query(db, QStringLiteral("analyze dd_kcb")).exec();
    }
    // Open appointments past a page, the first ones without a time, so the
    // pickers read on through both parts of their order.
    for (int i = 0; i < 120; ++i) {
        db::Query q(db, QStringLiteral("insert into x_yyb(djh, khkh, khmc, sfjs, yysj, drq, fdmc) values(:d, :k, :m, :s, :t, :r, :f)"));
        q.bind(QStringLiteral("d"), QStringLiteral("PY%1").arg(i)).bind(QStringLiteral("k"), ClinicData::card(i));
        q.bind(QStringLiteral("m"), ClinicData::surname(i)).bind(QStringLiteral("s"), QStringLiteral("否"));
        if (i < 105) q.bindNull(QStringLiteral("t"));
        else q.bind(QStringLiteral("t"), QDateTime(QDate(2026, 1, 1), QTime(9, i % 7)));
        q.bind(QStringLiteral("r"), QDate(2026, 1, 1)).bind(QStringLiteral("f"), ClinicData::branch(1)).exec();
    }
    const QStringList tables{QStringLiteral("dd_kcb"), QStringLiteral("dd_spmcb"), QStringLiteral("dd_kcxzb"),
                             QStringLiteral("fkb"),    QStringLiteral("y_dzblb"),  QStringLiteral("x_yyb")};
    const bool pg = db.engine() == db::Engine::PostgreSQL;
    const QStringList stockTrigrams = pg ? QStringList{QStringLiteral("ix_dd_kcb_spmc_trgm"), QStringLiteral("ix_dd_kcb_xhgg_trgm"),
                                                       QStringLiteral("ix_dd_kcb_sppyzjh_trgm")}
                                         : QStringList{QStringLiteral("dd_kcb_trgm")};
    const auto stockPicker = [&](const QString &typed, const QString &branch) {
        return [&db, typed, branch] {
            const Goods::StockPage page = Goods::stockRows(db, typed, branch);
            if (page.more) page.more(page.rows.last());
        };
    };
    const QStringList goodsTrigrams = pg ? QStringList{QStringLiteral("ix_dd_spmcb_spmc_trgm"), QStringLiteral("ix_dd_spmcb_xhgg_trgm"),
                                                       QStringLiteral("ix_dd_spmcb_pyzjh_trgm")}
                                         : QStringList{QStringLiteral("dd_spmcb_trgm")};
    const auto goodsPicker = [&](const QString &typed) {
        return [&db, typed] {
            const Goods::GoodsPage page = Goods::pickerSearch(db, typed);
            if (page.more) page.more(page.rows.last());
        };
    };
    const auto pickList = [&](PickLists::Page (*search)(db::Database &, const QString &), const QString &typed) {
        return [&db, search, typed] {
            const PickLists::Page page = search(db, typed);
            if (page.more) page.more(page.rows.last());
        };
    };
    // The appointments' pages: the first, the rest of those without a time
    // with the first timed ones, and on after a timed one.
    const auto appointments = [](const PickLists::Page &page) {
        if (!page.more) return;
        const Rows next = page.more(page.rows.last());
        if (!next.isEmpty()) page.more(next.last());
    };
    // The member and record pick lists search and sort the folded text, which
    // PostgreSQL indexes apart; records go in the order they were made.
    const auto key = [pg](const char *table, const char *column) {
        return QStringLiteral("ix_%1_%2%3").arg(QLatin1String(table), QLatin1String(column), pg ? QStringLiteral("_folded") : QString());
    };
    const QString recordKey = pg ? QStringLiteral("y_dzblb_pkey") : QStringLiteral("rowid");
    const QString card = ClinicData::card(17), person = ClinicData::surname(3), phone = ClinicData::phone(17).left(9);
    const QString code = ClinicData::goodsCode(123), name = QStringLiteral("商品") + ClinicData::surname(123);
    const struct {
        const char *what;
        std::function<void()> lookUp;
        QStringList indexes;
    } lists[] = {
        {"stock picker, nothing typed", stockPicker(QString(), QStringLiteral("所有")), {QStringLiteral("ix_dd_kcb_fdmc_spbh_iid")}},
        {"stock picker, nothing typed, one branch", stockPicker(QString(), ClinicData::branch(1)),
         {QStringLiteral("ix_dd_kcb_fdmc_spbh_iid")}},
        {"stock picker, a code typed", stockPicker(code, QStringLiteral("所有")),
         QStringList{QStringLiteral("ix_dd_kcb_fdmc_spbh_iid"), QStringLiteral("ix_dd_kcb_spbh_fdmc")} + stockTrigrams},
        {"stock picker, a code typed, one branch", stockPicker(code, ClinicData::branch(1)),
         QStringList{QStringLiteral("ix_dd_kcb_spbh_fdmc")} + stockTrigrams},
        {"stock picker, a name typed", stockPicker(name, QStringLiteral("所有")), stockTrigrams},
        {"goods picker, nothing typed", goodsPicker(QString()), {QStringLiteral("ix_dd_spmcb_spbh_fdmc")}},
        {"goods picker, a code typed", goodsPicker(code), QStringList{QStringLiteral("ix_dd_spmcb_spbh_fdmc")} + goodsTrigrams},
        {"goods picker, a name typed", goodsPicker(name), goodsTrigrams},
        {"members by number or name, nothing typed", pickList(PickLists::membersByNumberOrName, QString()), {key("fkb", "khkh")}},
        {"members by number or name, a name", pickList(PickLists::membersByNumberOrName, person),
         {key("fkb", "khkh"), key("fkb", "khmc")}},
        {"members by number or phone", pickList(PickLists::membersByNumberOrPhone, phone), {key("fkb", "khkh"), key("fkb", "tell")}},
        {"members by number, name, phone or record", pickList(PickLists::membersByNumberNamePhoneOrRecord, card.left(7)),
         {key("fkb", "khkh"), key("fkb", "khmc"), key("fkb", "tell"), key("fkb", "dzblbh")}},
        {"records by number or name, nothing typed", pickList(PickLists::recordsByNumberOrName, QString()), {recordKey}},
        {"records by number or name, a name", pickList(PickLists::recordsByNumberOrName, person),
         {recordKey, key("y_dzblb", "kh"), key("y_dzblb", "xm"), key("y_dzblb", "dzblbh")}},
        {"records by card, phone or number", pickList(PickLists::recordsByCardPhoneOrNumber, card.left(7)),
         {recordKey, key("y_dzblb", "kh"), key("y_dzblb", "lxdh"), key("y_dzblb", "dzblbh")}},
        {"appointments offered, nothing typed", [&] { appointments(Appointments::offered(db, QString())); },
         {QStringLiteral("ix_x_yyb_sfjs_iid")}},
        {"appointment picker, nothing typed", [&] { appointments(Appointments::pickerSearch(db, QString(), QString(), QString(), false)); },
         {QStringLiteral("ix_x_yyb_sfjs_yysj_iid")}},
        {"goods editor's units", [&] { Goods::units(db); }, {QStringLiteral("ix_dd_spmcb_dw")}},
        {"stock limits, anything ticked", [&] { StockQueries::anyStockRowMarked(db); },
         {QStringLiteral("ix_dd_kcxzb_workstation_kciid")}},
    };
    for (const auto &l : lists) {
        SCOPED_TRACE(l.what);
        QStringList read;
        for (const auto &[sql, values] : statementsOf(l.lookUp)) {
            if (!sql.trimmed().startsWith(QStringLiteral("select"), Qt::CaseInsensitive)
                && !sql.trimmed().startsWith(QStringLiteral("with"), Qt::CaseInsensitive))
                continue;
            const QStringList indexes = indexesOf(db, sql, values, tables);
            for (const QString &i : indexes)
                EXPECT_FALSE(i.startsWith(QStringLiteral("whole"))) << i.toStdString() << "  <-  " << sql.toStdString();
            read += indexes;
        }
        for (const QString &i : l.indexes) EXPECT_TRUE(read.contains(i)) << i.toStdString() << " not in: " << read.join(u' ').toStdString();
    }
}

// The check itself: a search on a column without an index is caught, and so
// is a limited walk that a filter can make read on; a walk that stops after a
// fixed number of rows is not.
TEST_F(ScreenPlansTest, AnUnindexedSearchIsCaught)
{
    const struct {
        const char *sql;
        int scans;
    } cases[] = {
        {"select * from xhpzh where xmmc = :m", 1},
        {"select * from xhpzh where xmmc = :m order by xhpzhid limit 10", 1},
        {"select * from (select * from xhpzh order by xhpzhid limit 10) w where xmmc = :m", 0},
    };
    for (const auto &c : cases) {
        const QStringList scans = scansOf([&] {
            db::Query(server(), QString::fromLatin1(c.sql)).bind(QStringLiteral("m"), QStringLiteral("x")).exec();
        });
        EXPECT_EQ(scans.size(), c.scans) << c.sql << "\n" << scans.join(u'\n').toStdString();
    }
}

} // namespace
