// Another workstation of a newer version widens the shared tables while this
// one runs: every action this workstation took before, with its statements
// kept prepared or sent ahead, works after the change at once, or after one
// refusal that says to do it again.
#include "CheckoutFixture.h"

#include "ClinicWork.h"
#include "clinic/TreatmentCharge.h"
#include "core/db/DbError.h"
#include "core/db/KeyedList.h"
#include "core/db/Query.h"
#include "data/ClinicData.h"
#include "members/CardIssue.h"
#include "members/CardQueries.h"
#include "members/PickLists.h"
#include "members/TopUp.h"
#include "settlement/PaymentMethod.h"
#include "support/Literals.h"

#include <QRegularExpression>
#include <QSet>
#include <functional>

namespace {

// Compared as a whole with the text of the exception an action throws, so any other wording of the
// refusal fails the test.
const QString ChangedMessage = u("数据库刚被其他工作站改动过，本次操作没有完成，请再操作一次");

class ChangedTables : public CheckoutTest {
protected:
    // The base fixture goes first because the filling needs its server database. The scale is kept
    // in a member since the actions take their cards, days and goods from it.
    void SetUp() override
    {
        CheckoutTest::SetUp();
        scale = ClinicData::Scale::small();
        ClinicData::fill(server(), scale, false);
        item({.name = "足疗", .dl = "足部", .price = "50"});
    }

    // The tables of the server database that `sql` names.
    QStringList tablesOf(const QString &sql)
    {
        // Only the name right after the keyword is captured: "from a join b" gives a and b, while
        // "from a, b" gives a alone.
        static const QRegularExpression named(QStringLiteral("\\b(?:from|join|update|into)\\s+([a-z_][a-z0-9_]*)"),
                                              QRegularExpression::CaseInsensitiveOption);
        QStringList out;
        for (const auto &m : named.globalMatch(sql)) {
            const QString t = m.captured(1).toLower();
            // A captured word need not be a table, so it has to exist in the database. Repeats are
            // left in the list, and the caller's set drops them.
            if (server().dialect().tableExists(server(), t) && !virtualTable(t)) out << t;
        }
        return out;
    }
    // A full-text index's table, which takes no new column.
    bool virtualTable(const QString &t)
    {
        // sqlite_master exists only in SQLite, so the engine is asked first. SQLite's like ignores
        // the case of ASCII letters, so the pattern also finds CREATE VIRTUAL.
        if (server().engine() != db::Engine::SQLite) return false;
        db::Query q(server(), QStringLiteral("select count(*) from sqlite_master where name = :n and sql like 'create virtual%'"));
        q.bind(QStringLiteral("n"), t).exec();
        return db::scalarInt(q) > 0;
    }

    // Runs `action`: empty when it was done, else what the user was told.
    static QString outcome(const std::function<void()> &action)
    {
        // Actions whose calls return a failed result throw it as a DbError themselves, so both
        // kinds of failure come out here as text. Exceptions of other types pass through.
        try {
            action();
        } catch (const db::DbError &e) {
            return e.message();
        } catch (const CheckoutRefused &e) {
            return QString::fromStdString(e.what());
        }
        return QString();
    }

    ClinicData::Scale scale;
    // Shared by the actions: the card issue and the settlement raise it to get fresh numbers, and
    // it still stands at 0 while the two actions before them run.
    int n = 0;
};

} // namespace

TEST_F(ChangedTables, EveryActionWorksAfterItsTablesGainAColumnAtMostAfterOneRefusal)
{
    using Action = std::function<void()>;
    // The index stays from 2 to scale.cards - 9, which needs more than 10 cards. With n at 0 it is
    // card 2.
    const auto storedValueCard = [&] { return ClinicData::card(2 + (10 * n) % (scale.cards - 10)); };
    const struct {
        const char *what;
        // A retry calls run without prepare, so what was typed here must survive a refused run.
        Action prepare; // outside the action: the lines typed, the bill chosen
        Action run;
    } actions[] = {
        {"treatment charge",
         [&] {
             ClinicWork::typeChargeLines(local(), n * 10, scale.goods);
             TreatmentCharge::getReady(server(), local());
         },
         [&] {
             ChargeForm form = ClinicWork::chargeForm(server(), storedValueCard());
             ChargeContext ctx;
             ctx.operatorId = ClinicData::operatorId(0);
             ctx.now = QDateTime(scale.lastDay, QTime(12, 0));
             const ChargePlan plan = TreatmentCharge::prepareSave(server(), local(), form);
             EXPECT_FALSE(TreatmentCharge::save(server(), local(), plan, form, ctx).number.isEmpty());
         }},
        {"top-up", {},
         [&] {
             TopUp topUp(server());
             const TopUp::Outcome o = topUp.topUp(ClinicWork::topUpForm(topUp.lookUp(storedValueCard()), QStringLiteral("100")));
             if (!o.ok) throw db::DbError(o.message);
         }},
        {"card issue", {},
         [&] {
             CardIssueForm form;
             form.memberType = u("金卡");
             // Raised inside run, so each attempt asks for a new card: N0000001 first, then
             // N0000002, and a retry would take N0000003.
             form.cardNumber = QStringLiteral("N%1").arg(++n, 7, 10, QLatin1Char('0'));
             form.name = u("新会员");
             form.cash = form.amount = QStringLiteral("500");
             form.issueDate = scale.lastDay.toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 09:00:00");
             form.branch = ClinicData::branch(0);
             CardIssue issue(server());
             CardIssue::TypeRule rule;
             if (const auto refused = issue.check(form, rule)) throw db::DbError(refused->text);
             const CardIssue::Outcome o = issue.issue(form, rule, QStringLiteral("123"));
             if (!o.ok) throw db::DbError(o.message);
         }},
        {"settlement",
         [&] {
             // Raised in prepare and not in run, so a retry settles the same table again, while
             // each new round opens another.
             const QString fjh = QStringLiteral("T%1").arg(++n);
             chooseTable(fjh, QStringLiteral("XH-") + fjh);
             // Two at the fixture's price of 50 make the sum of 100 that the settlement expects.
             line(fjh, u("足疗"), 2);
         },
         [&] { EXPECT_EQ(settle(form(PaymentMethod::Cash)).sum, Money::fromInt(100)); }},
        {"long list",
         {},
         [&] {
             CardQueries::BalanceFilter f;
             f.from = scale.lastDay.addDays(-(scale.days - 1)).toString(QStringLiteral("yyyy-MM-dd"));
             f.to = scale.lastDay.toString(QStringLiteral("yyyy-MM-dd"));
             f.order = CardQueries::BalanceOrder::Balance; // the order read once, then the rows by it
             const CardQueries::OpenBalances list = CardQueries::openBalances(server(), f);
             std::shared_ptr<db::RowTable> rows;
             const std::vector<int> places = list.rows->readFrom(0, rows);
             // At least, not exactly: the card issue above has already added cards to those of the
             // scale.
             EXPECT_GE(qsizetype(places.size()), scale.cards);
         }},
        {"pick list", {}, [&] { EXPECT_GT(PickLists::membersByNumberOrPhone(server(), ClinicData::card(12).left(6)).size(), 0); }},
    };

    db::Database other(QStringLiteral("newer-workstation"));
    other.open(server().params());
    // Never reset between actions, because a table used by several of them gains a column each
    // time and the names must differ.
    int added = 0;
    for (const auto &a : actions) {
        SCOPED_TRACE(a.what);
        if (a.prepare) a.prepare();
        QSet<QString> statements;
        // Statements on other connections, such as the local database, are left out. The lambda
        // refers to a set that lives for one round, so the observer is removed right after the
        // run.
        db::Query::setObserver([&](db::Database &on, const QString &sql, const auto &) {
            if (&on == &server()) statements.insert(sql);
        });
        const QString first = outcome(a.run);
        db::Query::setObserver(nullptr);
        ASSERT_TRUE(first.isEmpty()) << first.toStdString();
        QSet<QString> tables;
        for (const QString &sql : std::as_const(statements))
            for (const QString &t : tablesOf(sql)) tables.insert(t);
        // Without a table to change, the rest of the round would pass without testing anything.
        ASSERT_FALSE(tables.isEmpty());

        // Done before the columns are added, so that whatever it readies still rests on the old
        // tables.
        if (a.prepare) a.prepare();
        for (const QString &t : std::as_const(tables))
            db::Query(other, QStringLiteral("alter table %1 add column zz%2 text").arg(t).arg(++added)).exec();
        // SQLite refuses a stale statement before it runs, and it is
        // prepared again at once; PostgreSQL's refusal ends the action's
        // transaction, and the user is asked to repeat it.
        const QString after = outcome(a.run);
        // Success at once is accepted on both engines. A refusal is accepted only on PostgreSQL,
        // with the exact message, and then a single repeat has to succeed.
        if (!after.isEmpty()) {
            EXPECT_TRUE(TestEngine::postgres()) << after.toStdString();
            EXPECT_EQ(after, ChangedMessage) << after.toStdString();
            const QString again = outcome(a.run);
            EXPECT_TRUE(again.isEmpty()) << again.toStdString();
        }
    }
    other.close();
}
