/*
 * Checks how member types are saved, renamed and deleted, and how cards, points redemption,
 * payment and searches depend on them. Types go in through MemberTypes, cards are issued under
 * them, and the tables are read back to see what was really stored. A card holds its type's name
 * and its own copy of the discount, so a change to a type has to be followed into the cards.
 * Several tests put another workstation's change between a read or check and the write that relies
 * on it, so the order of those steps must stay. The walk-in type and its card exist before a test
 * adds anything, and the type counts include that type.
 */
#include "MembersFixture.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardRules.h"
#include "members/MemberEdit.h"
#include "members/MemberTypes.h"
#include "members/PickLists.h"
#include "members/PointsRedemption.h"
#include "members/TopUp.h"
#include "settlement/CardPayment.h"
#include "settlement/PaymentMethod.h"

#include <functional>

namespace {

using MemberTypesTest = MembersTest;

TEST_F(MemberTypesTest, NewAndEditedRowsKeepANameOfTheirOwn)
{
    // The name goes in with a space on each side and is found without them, so saving trims it.
    // The flag goes in as false and comes back as true, so for this new type the caller's value is
    // not what gets stored.
    MemberType t;
    t.Klx = QStringLiteral(" 银卡 ");
    t.sfczk = false;
    ASSERT_FALSE(MemberTypes::save(server(), t).has_value());
    const auto stored = MemberTypes::find(server(), QStringLiteral("银卡"));
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->Jfl, 0.0);
    EXPECT_EQ(stored->Zk, 10.0);
    EXPECT_TRUE(stored->sfczk);

    // The refusal is the expected message, and an empty one means the save must succeed. The
    // accepted rename comes last because it takes the name 银卡 out of the table, and the duplicate
    // case before it needs that name there.
    struct Case { QString name; bool isNew; const char *refusal; };
    for (const Case &c : {Case{QString(), true, "会员类型不能为空！"}, Case{QStringLiteral("银卡"), true, "会员类型相同不能保存！"},
                          Case{QStringLiteral("无卡会员"), false, "会员类型相同不能保存！"},
                          Case{QStringLiteral(" "), false, "会员类型不能为空！"}, Case{QStringLiteral("铂金卡"), false, ""}}) {
        // A blank row is saved as a new type, while a copy of the stored row is saved as an edit
        // of it. That is why 银卡 clashes only as a new row, and why the edit to a single space is
        // refused as empty once trimmed.
        MemberType row = c.isNew ? MemberType{} : *stored;
        row.Klx = c.name;
        const auto r = MemberTypes::save(server(), row);
        EXPECT_EQ(r.value_or(QString()), QString::fromUtf8(c.refusal)) << c.name.toStdString();
    }
    EXPECT_TRUE(MemberTypes::find(server(), QStringLiteral("铂金卡")).has_value());
    // The walk-in type and the one row renamed from 银卡 to 铂金卡: the refused saves added nothing,
    // and the rename replaced the row instead of adding a second.
    EXPECT_EQ(MemberTypes::list(server()).size(), 2);
}

TEST_F(MemberTypesTest, DeleteRefusesTheWalkInTypeAndTypesInUse)
{
    addType(QStringLiteral("金卡"), false);
    addType(QStringLiteral("空卡"), false);
    issue(storedValueForm(QStringLiteral("G1")));
    // The result of find is dereferenced unchecked, so only names of existing types may be passed.
    const auto id = [this](const char *k) { return MemberTypes::find(server(), QString::fromUtf8(k))->iid; };
    EXPECT_EQ(MemberTypes::remove(server(), id("无卡会员")).value_or(QString()), QStringLiteral("系统默认固有的数据，不能删除！"));
    EXPECT_EQ(MemberTypes::remove(server(), id("金卡")).value_or(QString()), QStringLiteral("该会员类型已有会员卡在使用，不能删除！"));
    EXPECT_FALSE(MemberTypes::remove(server(), id("空卡")).has_value());
    // Three types existed, the walk-in one, 金卡 and 空卡, and only the unused 空卡 was removed.
    EXPECT_EQ(MemberTypes::list(server()).size(), 2);
}

// Cards, charging and checkout find a card's type by the name the card
// stores: a renamed type takes its cards along, and another workstation still
// asks the card's password and gives its discount and points rate.
TEST_F(MemberTypesTest, RenamedTypeTakesItsCardsAlong)
{
    addType(QStringLiteral("金卡"), true, 8);
    MemberType gold = *MemberTypes::find(server(), QStringLiteral("金卡"));
    // A points rate of 5.0 on the type is read as a percentage: the payment check further down
    // returns it as 5 / 100 = 0.05.
    gold.Jfl = 5.0;
    ASSERT_FALSE(MemberTypes::save(server(), gold).has_value());
    issue(storedValueForm(QStringLiteral("R1")), QStringLiteral("2468"));

    // Read again after the points rate was saved, so that the row passed as loaded is the one now
    // stored. The three-argument save takes the row as it was read and the row as it should
    // become.
    const MemberType loaded = *MemberTypes::find(server(), QStringLiteral("金卡"));
    MemberType renamed = loaded;
    renamed.Klx = QStringLiteral("至尊卡");
    ASSERT_FALSE(MemberTypes::save(server(), loaded, renamed).has_value());
    EXPECT_EQ(text(QStringLiteral("select klx from fkb where khkh = :k"), QStringLiteral("R1")), QStringLiteral("至尊卡"));

    onOtherWorkstation([](db::Database &other) {
        const auto card = CardRules::card(other, QStringLiteral("R1"));
        ASSERT_TRUE(card.has_value());
        EXPECT_TRUE(CardRules::asksPassword(other, *card));
        QString refusal;
        // The wrong password finds no card and the right one does, which shows that the password
        // rule is still reached through the new type name.
        EXPECT_FALSE(PointsRedemption(other).find(QStringLiteral("R1"), QStringLiteral("1111"), &refusal).has_value());
        EXPECT_TRUE(PointsRedemption(other).find(QStringLiteral("R1"), QStringLiteral("2468"), &refusal).has_value());
        const CardHistory::Holder r1 = CardHistory::ofNumber(other, QStringLiteral("R1"));
        // The payment check needs an open transaction. Only the values it returns matter here, so
        // the transaction is rolled back.
        db::Transaction t(other);
        const CardPayment::Card paying =
            CardPayment::check(other, t, QStringLiteral("R1"), r1, std::nullopt, QStringLiteral("2468"), PaymentMethod::StoredValueCard);
        EXPECT_EQ(paying.rate, 8);
        EXPECT_DOUBLE_EQ(paying.pointsRate, 0.05);
        t.rollback();
    });
}

// The walk-in type is found by its name and keeps it. A rename acts on the
// name stored, and a card stores only a name that is still a type.
TEST_F(MemberTypesTest, RenameActsOnTheStoredName)
{
    MemberType walkIn = *MemberTypes::find(server(), MemberTypes::WalkInMemberType);
    const MemberType walkInLoaded = walkIn;
    walkIn.Klx = QStringLiteral("散客");
    EXPECT_EQ(MemberTypes::save(server(), walkInLoaded, walkIn).value_or(QString()),
              QStringLiteral("系统默认固有的数据，不能修改类型名称！"));
    EXPECT_TRUE(MemberTypes::find(server(), MemberTypes::WalkInMemberType).has_value());
    EXPECT_EQ(text(QStringLiteral("select klx from fkb where khkh = :k"), QStringLiteral("0000")),
              MemberTypes::WalkInMemberType);

    addType(QStringLiteral("金卡"), false);
    issue(storedValueForm(QStringLiteral("G1")));
    // This copy is read before the other workstation renames the type, so it still says 金卡 when
    // the second rename is tried. The stored name is 银卡 by then, and the save is refused instead
    // of overwriting that rename.
    const MemberType shown = *MemberTypes::find(server(), QStringLiteral("金卡"));
    onOtherWorkstation([&](db::Database &other) {
        MemberType t = shown;
        t.Klx = QStringLiteral("银卡");
        ASSERT_FALSE(MemberTypes::save(other, shown, t).has_value());
    });
    MemberType mine = shown;
    mine.Klx = QStringLiteral("白金卡");
    EXPECT_EQ(MemberTypes::save(server(), shown, mine).value_or(QString()),
              QStringLiteral("此会员类型刚被其他工作站改动过，请重新打开会员类型设置后再修改！"));
    EXPECT_EQ(text(QStringLiteral("select klx from fkb where khkh = :k"), QStringLiteral("G1")), QStringLiteral("银卡"));
    EXPECT_FALSE(MemberTypes::find(server(), QStringLiteral("白金卡")).has_value());

    // A card checked against a type that is renamed before it is stored.
    CardIssueForm f = storedValueForm(QStringLiteral("G2"));
    f.memberType = QStringLiteral("银卡");
    CardIssue::TypeRule rule;
    // The check passes while 银卡 exists. The rename that follows makes both the form and the rule
    // out of date, so issuing must look the type up again; otherwise G2 would be stored with a
    // type name that no longer exists.
    ASSERT_FALSE(CardIssue(server()).check(f, rule).has_value());
    onOtherWorkstation([](db::Database &other) {
        const MemberType silver = *MemberTypes::find(other, QStringLiteral("银卡"));
        MemberType t = silver;
        t.Klx = QStringLiteral("铂金卡");
        ASSERT_FALSE(MemberTypes::save(other, silver, t).has_value());
    });
    const auto out = CardIssue(server()).issue(f, rule, QStringLiteral("123"));
    EXPECT_FALSE(out.ok);
    EXPECT_EQ(out.message, MemberTypes::typeChangedMessage());
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k"), QStringLiteral("G2")), 0);
    // G1 has followed both successful renames, from 金卡 to 银卡 to 铂金卡, and never took the refused
    // 白金卡.
    EXPECT_EQ(text(QStringLiteral("select klx from fkb where khkh = :k"), QStringLiteral("G1")), QStringLiteral("铂金卡"));
}

TEST_F(MemberTypesTest, DiscountReachesIssuedCardsOnlyWhenPushed)
{
    addType(QStringLiteral("金卡"), false, 9);
    issue(storedValueForm(QStringLiteral("H1")));
    MemberType t = *MemberTypes::find(server(), QStringLiteral("金卡"));
    t.Zk = 7.5;
    ASSERT_FALSE(MemberTypes::save(server(), t).has_value());
    const QString sql = QStringLiteral("select kzk from fkb where khkh = :k");
    // Saving the type leaves the card's own copy at 9; only the push brings it to 7.5. The values
    // are compared as numbers, so the text form of the column does not matter.
    EXPECT_EQ(text(sql, QStringLiteral("H1")).toDouble(), 9.0);
    MemberTypes::pushDiscountsToCards(server());
    EXPECT_EQ(text(sql, QStringLiteral("H1")).toDouble(), 7.5);
    // The walk-in card belongs to another type and still has 10 after the push, so the new 金卡
    // discount did not spread to it.
    EXPECT_EQ(text(sql, QStringLiteral("0000")).toDouble(), 10.0);
}

// A card write takes its type as it holds it: a discount changed since the
// checks is what the card stores; a password rule changed since refuses the
// write, whose password was asked by the old rule.
TEST_F(MemberTypesTest, CardWriteTakesTheTypeAsItHoldsIt)
{
    addType(QStringLiteral("金卡"), false, 9);
    issue(storedValueForm(QStringLiteral("E1")));
    struct Change {
        const char *name;
        std::function<void(MemberType &)> edit;
        bool written;
        double discount; // the card's, when written
    };
    const Change changes[] = {
        {"discount", [](MemberType &t) { t.Zk = 7.5; }, true, 7.5},
        {"password rule", [](MemberType &t) { t.Sfymm = true; }, false, 0},
    };
    int n = 0;
    for (const bool editing : {false, true}) {
        for (const Change &c : changes) {
            SCOPED_TRACE(std::string(c.name) + (editing ? ", member edit" : ", card issue"));
            // Each round starts from discount 9 and no password rule, because the change made in
            // the round before is still stored in the type. Without this reset the check would
            // already see the changed type.
            MemberType gold = *MemberTypes::find(server(), QStringLiteral("金卡"));
            gold.Zk = 9.0;
            gold.Sfymm = false;
            ASSERT_FALSE(MemberTypes::save(server(), gold).has_value());

            // Issuing needs an unused number each time, so it takes N1 and N2; both edit rounds
            // work on E1.
            const QString card = editing ? QStringLiteral("E1") : QStringLiteral("N%1").arg(++n);
            CardIssueForm f = storedValueForm(card);
            f.name = QStringLiteral("韩梅梅%1").arg(n);
            CardIssue::TypeRule rule;
            if (editing) ASSERT_FALSE(MemberEdit(server()).check(f, rule).has_value());
            else ASSERT_FALSE(CardIssue(server()).check(f, rule).has_value());
            // The change lands after the check has filled the rule and before the write uses it.
            // Moved to either side of that gap, it would no longer test what the write does with
            // an outdated rule.
            onOtherWorkstation([&](db::Database &other) {
                MemberType t = *MemberTypes::find(other, QStringLiteral("金卡"));
                c.edit(t);
                ASSERT_FALSE(MemberTypes::save(other, t).has_value());
            });
            const auto stored = [&] {
                return text(QStringLiteral("select khmc from fkb where khkh = :k"), card) + u'/' +
                       text(QStringLiteral("select kzk from fkb where khkh = :k"), card);
            };
            const QString before = stored();
            const QString password = CardIssue::defaultCardPassword();
            // Only the edit uses this id; a card about to be issued has no row yet.
            const qint64 loaded = count(QStringLiteral("select iid from fkb where khkh = :k"), card);
            const bool ok = editing ? MemberEdit(server()).save(loaded, f, rule, std::nullopt, password)
                                    : CardIssue(server()).issue(f, rule, password).ok;
            EXPECT_EQ(ok, c.written);
            if (c.written) {
                EXPECT_EQ(text(QStringLiteral("select khmc from fkb where khkh = :k"), card), f.name);
                EXPECT_DOUBLE_EQ(text(QStringLiteral("select kzk from fkb where khkh = :k"), card).toDouble(), c.discount);
            } else {
                // In the edit round E1 still has 7.5 from the discount round, while the type has
                // been reset to 9, so an edit that was written after all would show up as a
                // changed discount.
                EXPECT_EQ(stored(), before);
            }
        }
    }
}

TEST_F(MemberTypesTest, PickListSearchesTakeTypedTextLiterally)
{
    addType(QStringLiteral("金卡"), false);
    issue(storedValueForm(QStringLiteral("P_1")));
    issue(storedValueForm(QStringLiteral("PX1")));
    // Taken as an SQL wildcard, the underscore would match any character and find PX1 as well,
    // giving 2. The lower-case searches show that case is ignored, and a lone % finds nothing
    // because no number or name contains it.
    EXPECT_EQ(PickLists::membersByNumberOrName(server(), QStringLiteral("P_")).size(), 1);
    EXPECT_EQ(PickLists::membersByNumberOrName(server(), QStringLiteral("p")).size(), 2);
    EXPECT_EQ(PickLists::membersByNumberOrPhone(server(), QStringLiteral("138")).size(), 2);
    EXPECT_EQ(PickLists::membersByNumberOrPhone(server(), QStringLiteral("p_")).size(), 1);
    EXPECT_EQ(TopUp(server()).lookUp(QStringLiteral("px")).size(), 1);
    EXPECT_EQ(TopUp(server()).lookUp(QStringLiteral("P")).size(), 2);
    EXPECT_EQ(TopUp(server()).lookUp(QStringLiteral("%")).size(), 0);
    EXPECT_EQ(PickLists::membersByNumberOrName(server(), QStringLiteral("%")).size(), 0);

    for (const char *nr : {"北京朝阳区", "上海朝阳路", "北京海淀"})
        db::Query(server(), QStringLiteral("insert into y_nrb(bt, nr) values('住址', :nr)")).bind(QStringLiteral("nr"), QString::fromUtf8(nr)).exec();
    // The text may stand anywhere in the phrase, but the category must match too: 朝阳 is in two of
    // the three phrases, and under 工作单位 there are none. An empty search text lists all three.
    EXPECT_EQ(PickLists::phrasesOfCategory(server(), QStringLiteral("朝阳"), QStringLiteral("住址")).size(), 2);
    EXPECT_EQ(PickLists::phrasesOfCategory(server(), QStringLiteral("朝阳"), QStringLiteral("工作单位")).size(), 0);
    EXPECT_EQ(PickLists::phrasesContaining(server(), QString()).size(), 3);

    db::Query(server(), QStringLiteral("insert into y_dzblb(djh, dzblbh, kh, xm, lxdh) values('DZ1', 'B001', 'P_1', '李雷', '139')")).exec();
    // One record is found in three ways: by the start of its number B001, by its phone 139 and by
    // part of its holder's name.
    EXPECT_EQ(PickLists::recordsByCardPhoneOrNumber(server(), QStringLiteral("B0")).size(), 1);
    EXPECT_EQ(PickLists::recordsByCardPhoneOrNumber(server(), QStringLiteral("139")).size(), 1);
    EXPECT_EQ(PickLists::recordsByNumberOrName(server(), QStringLiteral("李")).size(), 1);
}

}
