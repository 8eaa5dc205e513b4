/*
 * Settles small bills against a test database, prints them to PDF and reads the result back to
 * check captions, amounts and column fit. The fixture stores the company texts, items, member
 * type, cards and credit unit; bill() puts one fixed order on a table, and printed() settles a
 * form, lays the bill out and returns the text of its PDF. The two long-name tests go on to word
 * positions and ink, because text alone can't show an overlap or a clipped character. The quantity
 * test hands made-up rows straight to BillLayout and needs no checkout.
 */
#include "CheckoutFixture.h"

#include "core/db/Query.h"
#include "core/report/PrintLayout.h"
#include "core/report/Renderer.h"
#include "core/report/RowSource.h"
#include "settlement/BillLayout.h"
#include "settlement/BillPrint.h"
#include "settlement/PaymentMethod.h"
#include "support/PdfText.h"

#include <QTemporaryDir>
#include <cmath>
#include <memory>
#include <utility>
#include "support/Literals.h"

using db::Query;
namespace PM = PaymentMethod;

namespace {

class BillPrintTest : public CheckoutTest {
protected:
    void SetUp() override
    {
        CheckoutTest::SetUp();
        // The first case of the method test looks for both texts on the paper, so a change here
        // has to be made there too.
        Query(server(), QStringLiteral("update dycsb set gsmc = :g, dz = :d"))
            .bind(QStringLiteral("g"), u("杏林推拿会所"))
            .bind(QStringLiteral("d"), u("谢谢光临"))
            .exec();
        // Only the fish is open to a discount, so a rate touches 50 of the 92. At rate 8 the bill
        // comes to 40 + 30 + 12 = 82, at rate 9 to 45 + 30 + 12 = 87. The letters that open the xl
        // values put the lines in the order kitchen, bar, kitchen.
        item({.name = "鱼", .dl = "厨部", .price = "50", .discount = true, .xl = "a热菜"});
        item({.name = "啤酒", .dl = "吧台", .price = "10", .xl = "b酒水"});
        item({.name = "凉菜", .dl = "厨部", .price = "12", .xl = "c凉菜"});
        memberType(u("金卡"), 8, 10);
        // The balance of 1000 leaves room for the bill of 82, so the stored-value case can expect
        // 1000 before and 918 after.
        card(QStringLiteral("S1"), u("金卡"), "1000");
        card(QStringLiteral("C1"), u("金卡"), "10", true);
        creditUnit(QStringLiteral("D01"), u("东方公司"), 9);
    }
    // A bill of kitchen, bar and kitchen again in small-class order: 50 + 30 + 12.
    QString printed(CheckoutForm f, const QString &fjh)
    {
        (void)fjh;
        // The layout is built from what settle() returns, not from the form, so the printed
        // figures are those of the settled bill.
        const SettledCheckout bill = settle(f);
        const auto layout = BillPrint::layout(bill, BillPrint::company(server()), 20);
        const QString file = dir.filePath(QStringLiteral("bill.pdf"));
        // ASSERT_TRUE can't stand here: it returns without a value, and this method has to return
        // a QString.
        EXPECT_TRUE(layout->toPdf(file));
        return PdfText::text(file);
    }
    void bill(const QString &fjh)
    {
        // The table has to be chosen before lines go on it. Its voucher number is derived from its
        // name, so table A0 prints XH-A0.
        chooseTable(fjh, QStringLiteral("XH-") + fjh);
        line(fjh, u("鱼"), 1);
        line(fjh, u("啤酒"), 3);
        line(fjh, u("凉菜"), 1);
    }
    QTemporaryDir dir;
};

void expectAll(const QString &text, const QStringList &wanted, const QString &what)
{
    // The match is by substring, so a wanted "87" is also found in "87.00". The whole text follows
    // a failure, as the missing words alone rarely tell why.
    for (const QString &w : wanted)
        EXPECT_TRUE(text.contains(w)) << what.toStdString() << ": " << w.toStdString() << "\n" << text.toStdString();
}

void expectNone(const QString &text, const QStringList &unwanted, const QString &what)
{
    // An unwanted text must not be part of a wanted one. Hiding 折扣点 while 折扣 is shown works; the
    // reverse could never pass.
    for (const QString &w : unwanted)
        EXPECT_FALSE(text.contains(w)) << what.toStdString() << ": " << w.toStdString() << "\n" << text.toStdString();
}

TEST_F(BillPrintTest, EachMethodPrintsItsCaptionsAndAmounts)
{
    struct Case {
        const char *what;
        int method;
        const char *card = "";
        const char *unit = "";
        const char *discount = "0";
        // Texts the bill must carry and texts it must leave out; the second list pins the captions
        // that belong to other payment methods.
        QStringList shown;
        QStringList hidden;
    };
    // Every case settles the same 92. Cash less 5 gives 87; the credit unit's rate 9 also gives
    // 87, by way of 45 + 42. Card S1 at rate 8 pays 40 + 42 = 82 and keeps 918, and C1 at the same
    // rate less 2 gives 80. With cash and vouchers the discount field carries the voucher amount,
    // so 20 prints under the voucher caption and not as a discount. A typed "0.00" brings out the
    // discount caption, while a plain "0" does not.
    const Case cases[] = {
        {"cash with a discount", PM::Cash, "", "", "5",
         {u("杏林推拿会所"), u("结算单"), u("餐台号："), QStringLiteral("A0"), u("结帐单号："), QStringLiteral("XH-A0"),
          u("服务员："), u("小王"), u("开始时间："), u("结帐状态："), u("现金结帐"), u("人数："), QStringLiteral("4"),
          u("项目名称"), u("折扣点"), u("数量"), u("小计栏："), u("总计栏："), QStringLiteral("92.00"), u("结帐人："),
          u("收银甲"), u("手工单号："), QStringLiteral("SG-A0"), u("消费总金额"), u("优惠金额："), u("优惠后总金额:"),
          QStringLiteral("87"), u("谢谢光临")},
         {u("会员卡号："), u("原余额："), u("其中赠卷金额")}},
        {"cash without a discount", PM::Cash, "", "", "0", {u("消费总金额"), QStringLiteral("92")},
         {u("优惠金额："), u("优惠后总金额:")}},
        {"a discount of 0.00 still counts", PM::Cheque, "", "", "0.00", {u("优惠金额："), QStringLiteral("0.00"), u("支票")},
         {}},
        {"cash and vouchers", PM::CashAndVoucher, "", "", "20", {u("现金+赠卷"), u("其中赠卷金额"), QStringLiteral("20")},
         {u("优惠金额：")}},
        {"credit account", PM::CreditAccount, "", "D01 东方公司", "0", {u("签单"), u("D01 东方公司"), u("折扣后总金额"),
         QStringLiteral("87")}, {u("消费总金额")}},
        {"stored-value card", PM::StoredValueCard, "S1", "", "0",
         {u("会员卡号："), u("S1卡类型:金卡折扣:8"), u("原余额："), QStringLiteral("1000"), u("现余额："),
          QStringLiteral("918"), u("储值卡结帐"), u("消费总金额："), QStringLiteral("82.00"), u("折扣")},
         {u("折扣点"), u("优惠金额：")}},
        {"non-stored-value card", PM::OtherCard, "C1", "", "2",
         {u("C1卡类型:金卡折扣:8"), u("非储值卡结帐"), u("折扣点"), u("优惠金额："), QStringLiteral("80")},
         {u("原余额："), u("现余额：")}},
    };
    int n = 0;
    for (const Case &c : cases) {
        // Each case gets a table of its own, A0, A1 and so on, so no case settles a table that an
        // earlier one has used. The first case expects A0 in its numbers for this reason.
        const QString fjh = QStringLiteral("A%1").arg(n++);
        bill(fjh);
        CheckoutForm f = form(c.method);
        f.card = QString::fromLatin1(c.card);
        // The look-up is taken for the number now in the form, also when that is empty for methods
        // without a card.
        f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
        f.creditUnit = u(c.unit);
        f.discount = QString::fromLatin1(c.discount);
        const QString text = printed(f, fjh);
        expectAll(text, c.shown, u(c.what));
        expectNone(text, c.hidden, u(c.what));
    }
}

TEST_F(BillPrintTest, ClassesThatInterleaveGetASubtotalEachTime)
{
    bill(QStringLiteral("A1"));
    const QString text = printed(form(PM::Cash), QStringLiteral("A1"));
    // Three subtotals for two classes: a subtotal closes each run of equal classes, not each
    // class. Merging the kitchen's lines would give two subtotals and a kitchen sum of 62.
    EXPECT_EQ(text.count(u("小计栏：")), 3) << text.toStdString();
    EXPECT_EQ(text.count(u("厨部")), 2);
    // The kitchen's two groups: the fish, then the cold dish.
    EXPECT_TRUE(text.contains(QStringLiteral("50.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("12.00")));
    EXPECT_TRUE(text.contains(QStringLiteral("30.00")));
}

TEST_F(BillPrintTest, TheLeftMarginSettingIsTakenAsAWholeNumber)
{
    // Blanks around the number are dropped. Empty, fractional and non-numeric texts give no value
    // at all rather than 0, so a caller can tell a missing setting from a margin of nothing.
    EXPECT_EQ(BillPrint::leftMargin(QStringLiteral("20")), 20);
    EXPECT_EQ(BillPrint::leftMargin(QStringLiteral(" 4 ")), 4);
    EXPECT_FALSE(BillPrint::leftMargin(QString()).has_value());
    EXPECT_FALSE(BillPrint::leftMargin(QStringLiteral("2.5")).has_value());
    EXPECT_FALSE(BillPrint::leftMargin(QStringLiteral("abc")).has_value());
}

}

// The word `text` on the line of `of`; page 0 when missing.
static PdfText::Word onLineOf(const QList<PdfText::Word> &words, const QString &text, const PdfText::Word &of)
{
    // Words of one line may differ slightly in height, so anything less than 1 apart counts as the
    // same line. The first match in list order wins.
    for (const PdfText::Word &w : words)
        if (w.text == text && w.page == of.page && std::abs(w.y - of.y) < 1) return w;
    return {};
}

// The item column is as wide as the longest name it prints: the name ends
// before the amount on its line begins.
TEST_F(BillPrintTest, TheItemColumnHoldsTheLongestName)
{
    item({.name = "药膳汤加枸杞(赠送)", .dl = "厨部", .price = "37", .xl = "a热菜"});
    chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
    line(QStringLiteral("A1"), u("药膳汤加枸杞(赠送)"), 1);
    line(QStringLiteral("A1"), u("鱼"), 1);
    const SettledCheckout settled = settle(form(PM::Cash));
    const auto layout = BillPrint::layout(settled, BillPrint::company(server()), 20);
    const QString file = dir.filePath(QStringLiteral("long.pdf"));
    ASSERT_TRUE(layout->toPdf(file));
    const QList<PdfText::Word> words = PdfText::words(file);
    const PdfText::Word name = PdfText::find(words, u("药膳汤加枸杞(赠送)"));
    ASSERT_EQ(name.page, 1) << PdfText::text(file).toStdString();
    const PdfText::Word amount = onLineOf(words, QStringLiteral("37.00"), name);
    // This also catches a missing amount, as onLineOf() then returns page 0.
    ASSERT_EQ(amount.page, 1);
    EXPECT_LT(name.right, amount.x) << name.right << " " << amount.x;
}

// A long gift's name prints whole: the ink of its closing bracket is on the
// paper, not cut off at the edge of its column.
TEST_F(BillPrintTest, ALongGiftNamePrintsWhole)
{
    item({.name = "全身推拿按摩(赠送)", .dl = "厨部", .price = "168", .xl = "a热菜"});
    chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
    line(QStringLiteral("A1"), u("全身推拿按摩(赠送)"), 1);
    const SettledCheckout settled = settle(form(PM::Cash));
    const QString file = dir.filePath(QStringLiteral("gift.pdf"));
    ASSERT_TRUE(BillPrint::layout(settled, BillPrint::company(server()), 20)->toPdf(file));
    const QList<PdfText::Word> words = PdfText::words(file);
    const PdfText::Word name = PdfText::find(words, u("全身推拿按摩(赠送)"));
    ASSERT_EQ(name.page, 1) << PdfText::text(file).toStdString();
    // With a single line on the bill its sum is 168.00 as well, so the amount has to be looked up
    // on the line of the name.
    const PdfText::Word amount = onLineOf(words, QStringLiteral("168.00"), name);
    ASSERT_EQ(amount.page, 1);
    // The bracket's ink ends within a point of where the text ends.
    EXPECT_GT(PdfText::inkRight(file, name, amount.x), name.right - 1.0) << name.right;
}

// The quantity column is 7 mm wide: a quantity prints there whole, smaller
// where it needs to but never under 6 pt, in lines when even that is too wide,
// never over the amount beside it.
TEST(BillLayoutFigures, QuantitiesPrintWholeInTheirNarrowColumn)
{
    auto rows = std::make_shared<report::RecordRows>();
    // The quantities range from short fractions to a long negative number, and the neighbouring
    // columns are filled with wide figures so that nothing can spill over unnoticed.
    for (const auto &[name, qty] : {std::pair{"推拿", 0.333}, std::pair{"足疗", 2.333}, std::pair{"拔罐", 1234.5},
                                    std::pair{"退药", -9999.999}})
        rows->append({{QStringLiteral("xmmcbz"), u(name)}, {QStringLiteral("yfhdj"), QStringLiteral("-99999999.99")},
                      {QStringLiteral("zkd"), QStringLiteral("12345.67")}, {QStringLiteral("sl"), qty},
                      {QStringLiteral("zkhje"), QStringLiteral("12345.67")}, {QStringLiteral("dl"), u("厨部")}});
    BillLabels labels;
    labels.companyName = u("杏林推拿会所");
    const BillLayout layout(labels, rows);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("bill.pdf"));
    ASSERT_TRUE(layout.toPdf(file));
    const QList<PdfText::Word> words = PdfText::words(file);
    EXPECT_TRUE(PdfText::overlapping(words).isEmpty());
    // The limit of 6 pt is tested with 0.05 to spare for rounding in the measured size.
    for (const PdfText::Word &w : words)
        EXPECT_GE(PdfText::points(w, report::Renderer::defaultFontFamily()), 5.95) << w.text.toStdString();
    // The texts are taken from the renderer's placed bands, where a figure broken over lines is
    // still one entry; removing the line breaks joins it again.
    QStringList printed;
    const report::Renderer r(layout.document());
    for (const report::Renderer::Page &page : r.pages())
        for (const report::Renderer::Placed &pl : page.bands)
            for (const QString &t : pl.texts) printed << QString(t).remove(u'\n');
    // The list is searched for entries equal to the figure, so a part of a longer number doesn't
    // count.
    for (const char *figure : {"0.333", "2.333", "1234.5", "-9999.999"})
        EXPECT_EQ(printed.count(QString::fromLatin1(figure)), 1) << figure << "\n" << PdfText::text(file).toStdString();
    // Four rows carry this price once each, and the next figure in two columns each, which makes
    // 8.
    EXPECT_EQ(printed.count(QStringLiteral("-99999999.99")), 4);
    EXPECT_EQ(printed.count(QStringLiteral("12345.67")), 8);
}
