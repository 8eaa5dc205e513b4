/*
 * Exercises the parameter functions against a test database, comparing the message each hands back
 * and then reading the stored result through the matching reader or raw SQL. Some savers answer
 * success with a message, others with an empty string, so each expectation follows its own
 * function's convention. Parameters kept in the settings file are checked twice: in the fixture's
 * settings object, which the call changes, and in a freshly built Settings, which shows what was
 * really written. Several steps build on the rows of earlier ones in the same test, so their order
 * matters.
 */
#include "OperatorFixture.h"
#include "admin/BasicParameters.h"
#include "admin/OperatorAccounts.h"
#include "admin/OperatorLog.h"
#include "admin/OtherParameters.h"
#include "admin/StockPhrases.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "support/DbFixture.h"


using db::Query;
using namespace OtherParameters;

namespace {

class ParametersTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
    }
    // Gives the first column of the first row as text. No row and a null value both come back as
    // an empty string, so a test that must tell them apart has to count rows instead.
    QString one(const char *sql)
    {
        Query q(server(), QString::fromUtf8(sql));
        q.exec();
        return q.next() ? q.raw().value(0).toString() : QString();
    }
};

// The five lists go through one script because they share saveName, names and removeName and
// differ just in the list chosen and the wording of the refusals.
TEST_F(ParametersTest, NameListsRefuseEmptyAndDuplicateAndDeleteQuietly)
{
    struct Case {
        NameList list;
        const char *empty, *duplicate;
    } cases[] = {{NameList::TableTypes, "餐台类型不能为空！", "餐台类型重复！"},
                 {NameList::Units, "数量单位不能为空！", "数量单位重复！"},
                 {NameList::Posts, "岗位不能为空！", "记录重复！"},
                 {NameList::Departments, "部门不能为空！", "记录重复！"},
                 {NameList::SubCategories, "小类不能为空！", "小类重复！"}};
    for (const Case &c : cases) {
        // Two blanks count as empty, so the name is judged after trimming and not by its raw
        // length.
        EXPECT_EQ(saveName(server(), c.list, QStringLiteral("  ")), QString::fromUtf8(c.empty));
        EXPECT_EQ(saveName(server(), c.list, QStringLiteral("Box")), QStringLiteral("数据保存成功！"));
        EXPECT_EQ(saveName(server(), c.list, QStringLiteral("甲")), QStringLiteral("数据保存成功！"));
        // "box " differs from the stored "Box" in case and in a trailing blank, and is still a
        // duplicate.
        EXPECT_EQ(saveName(server(), c.list, QStringLiteral("box ")), QString::fromUtf8(c.duplicate));
        // Two names and not three: the refused duplicate left no row behind.
        EXPECT_EQ(names(server(), c.list), (QStringList{"Box", "甲"}));
        EXPECT_FALSE(checkRemoveName(c.list, QString()).isEmpty());
        // Removing a name that was never saved passes without a message. The comparison after both
        // removals shows that just "Box" went.
        removeName(server(), c.list, QStringLiteral("不存在"));
        removeName(server(), c.list, QStringLiteral("Box"));
        EXPECT_EQ(names(server(), c.list), (QStringList{"甲"}));
    }
}

TEST_F(ParametersTest, BranchesMayRepeatButTheBuiltInOneStays)
{
    EXPECT_EQ(addBranch(server(), QString()), QStringLiteral("分店名称不能为空！"));
    // Success is an empty string here, unlike saveName, and the same name is accepted twice.
    EXPECT_TRUE(addBranch(server(), QStringLiteral("东店")).isEmpty());
    EXPECT_TRUE(addBranch(server(), QStringLiteral("东店")).isEmpty());
    QList<Branch> list = branches(server());
    // Three rows: the two 东店 added above and the 所有 row, which the test did not add itself.
    ASSERT_EQ(list.size(), 3);
    QStringList shown;
    for (const Branch &b : list) shown << b.fdmc;
    EXPECT_TRUE(shown.contains(QStringLiteral("所有")));
    EXPECT_EQ(shown.count(QStringLiteral("东店")), 2);
    // The operator screen offers the new branch.
    EXPECT_TRUE(OperatorAccounts::branches(server()).contains(QStringLiteral("东店")));

    // Branches can share a name, so removal is given the whole Branch as it was read. The loop
    // walks the list taken earlier, which does not shrink while rows are deleted. A message is
    // expected for 所有 alone.
    for (const Branch &b : list) {
        const QString r = removeBranch(server(), b);
        EXPECT_EQ(r.isEmpty(), b.fdmc != QStringLiteral("所有")) << b.fdmc.toStdString();
    }
    ASSERT_EQ(branches(server()).size(), 1);
    EXPECT_EQ(branches(server())[0].fdmc, QStringLiteral("所有"));
}

TEST_F(ParametersTest, DiscountPasswordIsHashedAndVerifies)
{
    // Called twice on purpose: the second call must find the row of the first and add no other,
    // which the count of 1 proves.
    ensureDiscountPassword(server(), *settings);
    ensureDiscountPassword(server(), *settings);
    EXPECT_EQ(one("select count(*) from test3"), QStringLiteral("1"));
    EXPECT_TRUE(verifyDiscountPassword(server(), settings->DefaultDiscountPassword));

    EXPECT_EQ(saveDiscountPassword(server(), QString()), QStringLiteral("密码不能为空！"));
    EXPECT_EQ(saveDiscountPassword(server(), QStringLiteral("8642")), QStringLiteral("密码设置成功！"));
    // The column must not hold the typed text, while verification with that text still succeeds.
    EXPECT_NE(one("select ygbh from test3"), QStringLiteral("8642"));
    EXPECT_TRUE(verifyDiscountPassword(server(), QStringLiteral("8642")));
    // A new password replaces the old one, so the default no longer opens anything after the save.
    EXPECT_FALSE(verifyDiscountPassword(server(), settings->DefaultDiscountPassword));
}

TEST_F(ParametersTest, SingleRowParameters)
{
    // Meal periods: "HH:MM" only.
    for (const char *bad : {"25:00", "", "7:5x"})
        EXPECT_EQ(saveMealPeriod(server(), QStringLiteral("晚餐"), QStringLiteral("17:30"), QString::fromUtf8(bad)),
                  QStringLiteral("时间格式不对！"));
    // Both times are valid here, so the missing meal name is what gets refused.
    EXPECT_EQ(saveMealPeriod(server(), QString(), QStringLiteral("17:30"), QStringLiteral("22:00")),
              QStringLiteral("餐次不能为空！"));
    EXPECT_EQ(saveMealPeriod(server(), QStringLiteral("晚餐"), QStringLiteral("17:30"), QStringLiteral("22:00")),
              QStringLiteral("餐次保存成功！"));
    EXPECT_EQ(mealPeriod(server(), QStringLiteral("晚餐")).end, QStringLiteral("22:00"));
    // The time box's first digit is optional: a one-digit hour is a time too.
    EXPECT_EQ(saveMealPeriod(server(), QStringLiteral("中午餐"), QStringLiteral(" 9:30"), QStringLiteral("13:00")),
              QStringLiteral("餐次保存成功！"));

    // Deducting at checkout is the state before anything is saved, so saving false is a visible
    // change.
    EXPECT_TRUE(deductsStockAtCheckout(server()));
    EXPECT_EQ(saveStockHandling(server(), false), QStringLiteral("设置成功！"));
    EXPECT_FALSE(deductsStockAtCheckout(server()));
    // The choice must reach the running session as well as the database, where it is held as the
    // text 否.
    EXPECT_EQ(Session::current().DeductStockAtCheckout, QStringLiteral("否"));

    // The first value is the one read back as over, so swapping the two would give 20 instead of
    // 40.
    saveHourRules(server(), {QStringLiteral("40"), QStringLiteral("20")});
    EXPECT_EQ(hourRules(server()).over, QStringLiteral("40"));

    // With nothing saved yet, the titles read are the defaults.
    EXPECT_EQ(StockPhrases::sectionTitles(server()), StockPhrases::defaultSectionTitles());
    QStringList titles = StockPhrases::defaultSectionTitles();
    // An emptied title has to come back empty in its own place. Falling back to the default for
    // it, or dropping it, would change the list compared below.
    titles[2].clear();
    StockPhrases::saveSectionTitles(server(), titles);
    EXPECT_EQ(StockPhrases::sectionTitles(server()), titles);
}

TEST_F(ParametersTest, PrintHeaderGoesToDycsbAndTheSettingsFile)
{
    PrintHeader h = printHeader(server(), *settings);
    h.companyName.clear();
    EXPECT_EQ(savePrintHeader(server(), *settings, h), QStringLiteral("信息录入不全！"));
    // The third value is the left margin, left blank here on purpose.
    h = {QStringLiteral("康复诊所"), QStringLiteral("备注行"), QString(), QStringLiteral("中山路1号"), QStringLiteral("12345")};
    EXPECT_EQ(savePrintHeader(server(), *settings, h), QStringLiteral("数据保存成功！"));
    // The header is changed by the call: a blank margin becomes "1" in the caller's copy as well
    // as in the file.
    EXPECT_EQ(h.leftMargin, QStringLiteral("1"));
    EXPECT_EQ(one("select gsmc from dycsb"), QStringLiteral("康复诊所"));
    // Column dz receives the second value, the remark, and not the street address.
    EXPECT_EQ(one("select dz from dycsb"), QStringLiteral("备注行"));

    // A new Settings reads the stored values again, so it cannot pass on what was merely set in
    // memory.
    Settings reread;
    EXPECT_EQ(reread.PrintLeftMargin, QStringLiteral("1"));
    EXPECT_EQ(reread.CompanyName, QStringLiteral("康复诊所"));
    EXPECT_EQ(reread.CompanyPhone, QStringLiteral("12345"));

    saveDoctorNames(*settings, QStringLiteral("李医生"), QStringLiteral("王药师"));
    BasicParameters::savePrintOnSave(*settings, false);
    // Changed in memory and never saved. The paper saves that follow must write their own value
    // and nothing else: the object keeps 200, while the reread settings still give 10.
    settings->StockDocLinesPerPage = QStringLiteral("200");
    BasicParameters::savePaper(*settings, QStringLiteral("9"));
    EXPECT_EQ(settings->StockDocLinesPerPage, QStringLiteral("200"));
    BasicParameters::savePaper(*settings, QStringLiteral("2"));
    Settings again;
    EXPECT_EQ(again.DoctorName, QStringLiteral("李医生"));
    EXPECT_EQ(settings->PrintOnSave, QStringLiteral("否 "));
    // The value in memory ends with a blank. The reread one is compared with 是 alone, so the test
    // does not depend on that blank surviving the file.
    EXPECT_NE(again.PrintOnSave, QStringLiteral("是"));
    EXPECT_EQ(again.PaperChoice, QStringLiteral("2"));
    EXPECT_EQ(again.StockDocLinesPerPage, QStringLiteral("10"));
}

// Every print reads the margin as a whole number and draws the page with it:
// a margin it cannot read or that leaves no page is refused, not saved.
TEST_F(ParametersTest, PrintMarginIsKeptOnlyWhenAPrintCanUseIt)
{
    // The expected stored margin also tells the outcome: "7" is the margin saved just before each
    // case, so it stands for a refusal.
    struct Case { const char *typed; const char *message; const char *stored; };
    // The table covers both kinds of refusal and the limits. 99999999999 is all digits but too big
    // for an int, so it gets the "not an integer" message and not the range one. " 020 " is
    // trimmed and stored as 20, 0 and 100 are both allowed, and a blank becomes 1.
    const Case cases[] = {
        {"1-2", "打印左边距“1-2”不是有效的整数！", "7"},
        {"-", "打印左边距“-”不是有效的整数！", "7"},
        {"99999999999", "打印左边距“99999999999”不是有效的整数！", "7"},
        {"2.5", "打印左边距“2.5”不是有效的整数！", "7"},
        {"-5", "打印左边距必须是0到100之间的整数！", "7"},
        {"101", "打印左边距必须是0到100之间的整数！", "7"},
        {" 020 ", "数据保存成功！", "20"},
        {"0", "数据保存成功！", "0"},
        {"100", "数据保存成功！", "100"},
        {"", "数据保存成功！", "1"},
    };
    for (const Case &c : cases) {
        // Each case starts from a known good header, so a refusal can be seen to leave that header
        // in place.
        PrintHeader h{QStringLiteral("康复诊所"), QString(), QStringLiteral("7"), QString(), QString()};
        ASSERT_EQ(savePrintHeader(server(), *settings, h), QStringLiteral("数据保存成功！"));
        // The name changes together with the margin. If the margin is refused, neither the
        // database row nor the settings file may take the new values.
        h = {QStringLiteral("新名称"), QString(), QString::fromUtf8(c.typed), QString(), QString()};
        EXPECT_EQ(savePrintHeader(server(), *settings, h), QString::fromUtf8(c.message)) << c.typed;
        EXPECT_EQ(Settings().PrintLeftMargin, QString::fromUtf8(c.stored)) << c.typed;
        const bool saved = QString::fromUtf8(c.stored) != u"7";
        EXPECT_EQ(one("select gsmc from dycsb"), saved ? QStringLiteral("新名称") : QStringLiteral("康复诊所")) << c.typed;
        // An accepted margin is handed back in its stored form, for example " 020 " as "20".
        if (saved) EXPECT_EQ(h.leftMargin, QString::fromUtf8(c.stored));
    }
}

TEST_F(ParametersTest, StockPhrasesReplaceAPairAndFilterByCategory)
{
    EXPECT_EQ(StockPhrases::save(server(), QString(), QStringLiteral("x")), QStringLiteral("标志不能为空！"));
    EXPECT_EQ(StockPhrases::save(server(), QStringLiteral("籍贯"), QString()), QStringLiteral("内容不能为空！"));
    EXPECT_TRUE(StockPhrases::save(server(), QStringLiteral("籍贯"), QStringLiteral("广州")).isEmpty());
    // Saving the same category and content again replaces the pair, so 籍贯 still has one phrase and
    // the whole list has two.
    EXPECT_TRUE(StockPhrases::save(server(), QStringLiteral("籍贯"), QStringLiteral("广州")).isEmpty());
    EXPECT_TRUE(StockPhrases::save(server(), QStringLiteral("爱好"), QStringLiteral("游泳")).isEmpty());
    EXPECT_EQ(StockPhrases::of(server(), QStringLiteral("籍贯")).size(), 1);
    const auto all = StockPhrases::all(server());
    ASSERT_EQ(all.size(), 2);
    StockPhrases::remove(server(), all[0].iid);
    EXPECT_EQ(StockPhrases::all(server()).size(), 1);
}

TEST_F(ParametersTest, HiddenPageLists)
{
    EXPECT_EQ(BasicParameters::addPaymentMethod(server(), QString()), QStringLiteral("收款方式不能为空！"));
    EXPECT_TRUE(BasicParameters::addPaymentMethod(server(), QStringLiteral("现金")).isEmpty());
    // Payment methods are unique, unlike branches, which may repeat.
    EXPECT_EQ(BasicParameters::addPaymentMethod(server(), QStringLiteral("现金")), QStringLiteral("存在相同的收款方式！"));

    // The third and fourth values are the password and its confirmation. They differ at first, so
    // this save is refused before the matching one.
    BasicParameters::StaffInput s{QStringLiteral("01"), QStringLiteral("张三"), QStringLiteral("12"), QStringLiteral("13"),
                                  QStringLiteral("zs"), true, true};
    EXPECT_EQ(BasicParameters::saveStaff(server(), s), QStringLiteral("两个输入密码不相同"));
    s.confirmation = s.password;
    EXPECT_TRUE(BasicParameters::saveStaff(server(), s).isEmpty());
    // Saving staff number 01 again updates its row: the count stays 1, and with the query right
    // gone the rights text is just 新增修改.
    s.query = false;
    EXPECT_TRUE(BasicParameters::saveStaff(server(), s).isEmpty());
    EXPECT_EQ(one("select count(*) from tb_ygxxb"), QStringLiteral("1"));
    EXPECT_EQ(one("select qxmc from tb_ygxxb"), QStringLiteral("新增修改"));
    // Column mm holds a hash, so it is checked by verifying the password against it and not by
    // comparing text.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("12"), one("select mm from tb_ygxxb")));

    EXPECT_EQ(BasicParameters::saveUnitInfo(server(), {QStringLiteral("单位")}), QStringLiteral("修改成功！"));
    EXPECT_EQ(one("select bgsdz from tb_bgsxxb"), QStringLiteral("单位"));

    EXPECT_EQ(BasicParameters::addPhrase(server(), QStringLiteral("付款方式"), QString()), QStringLiteral("内容不能为空！"));
    EXPECT_TRUE(BasicParameters::addPhrase(server(), QStringLiteral("付款方式"), QStringLiteral("月结")).isEmpty());
    EXPECT_TRUE(BasicParameters::addPhrase(server(), QStringLiteral("送货方式"), QStringLiteral("自提")).isEmpty());
    EXPECT_EQ(BasicParameters::phrasesOf(server(), QStringLiteral("送货方式")).size(), 1);
    // An empty category means no filter, so both phrases are returned.
    EXPECT_EQ(BasicParameters::phrasesOf(server(), QString()).size(), 2);
    BasicParameters::removePhrase(server(), BasicParameters::phrases(server())[0].iid);
    EXPECT_EQ(BasicParameters::phrases(server()).size(), 1);
}

TEST_F(ParametersTest, OperatorLogByDateAndClearEmptiesAll)
{
    const QDate today = QDate::currentDate();
    // The time is the same for each row, so rows of one day differ in name and order of entry
    // alone.
    const auto add = [&](const char *who, const QDate &d) {
        Query(server(), QStringLiteral("insert into yhczrz(yhmc, sbsj, drq) values(:y, :s, :d)"))
            .bind(QStringLiteral("y"), who)
            .bind(QStringLiteral("s"), QStringLiteral("08:00:00"))
            .bind(QStringLiteral("d"), d)
            .exec();
    };
    add("甲", today.addDays(-3));
    add("乙", today);
    add("丙", today);
    // Both ends of the range are included: from today to today finds today's two rows.
    const auto rows = OperatorLog::query(server(), today, today);
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].yhmc, QStringLiteral("乙"));
    EXPECT_EQ(rows[1].drq, today);
    // A range that ends before it begins gives an empty list, not an error.
    EXPECT_TRUE(OperatorLog::query(server(), today, today.addDays(-1)).isEmpty());
    EXPECT_EQ(OperatorLog::query(server(), today.addDays(-3), today).size(), 3);
    // Clearing takes no date range, so the row from three days ago goes along with today's.
    OperatorLog::clear(server());
    EXPECT_TRUE(OperatorLog::query(server(), today.addDays(-30), today.addDays(30)).isEmpty());
}

} // namespace
