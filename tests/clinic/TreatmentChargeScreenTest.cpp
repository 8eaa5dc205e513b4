/*
 * Drives the treatment charging screen and its add-line dialog through their own boxes and slots,
 * then checks the boxes, the messages, the printed text and the stored rows. A test usually seeds
 * cards and goods on the server, looks a card up, puts lines into the local work table and saves,
 * which debits the card on the server and empties the work table. The tests share the current
 * session, both database connections, the scripted prompt and the dialog runner. Scripted answers
 * and runners must be in place before the call that asks, and a line written straight to the work
 * table shows only after refreshLines().
 */
#include "core/db/DbError.h"
#include "ChargeFixture.h"

#include "clinic/ui/AddChargeLineDialog.h"
#include "clinic/ui/TreatmentChargeScreen.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/report/ReportTemplate.h"
#include "inventory/ui/StockPickerDialog.h"
#include "members/MemberTypes.h"
#include "members/ui/PickListDialog.h"
#include "support/PdfText.h"
#include "core/ui/SmallDialogs.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QPushButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

using db::Query;

namespace {
// Tests seed this card with addCard before the screen looks it up. Where two cards are compared,
// 8004 is the other one.
const QString ScreenCard = QStringLiteral("8001");
}

// Adds the operator's side to ChargeTest: keystrokes, dialogs answered by code, and direct updates
// that put a card or an item into the state a test needs.
class ChargeScreenTest : public ChargeTest {
protected:
    // The session outlives a single test, so its fields are set again here each time. A test may
    // therefore change the branch, as the focus test does with 所有, without restoring it. 分店1 is
    // also the branch the goods are added under.
    void SetUp() override
    {
        ChargeTest::SetUp();
        Session::current().OperatorBranch = QStringLiteral("分店1");
        Session::current().OperatorName = QStringLiteral("张三");
        Session::current().OperatorNameForRecords = QStringLiteral("张三");
    }
    // Some runners capture locals of the test body by reference, and those are gone by now. The
    // runner is dropped first, so nothing in the base teardown can call it.
    void TearDown() override
    {
        setDialogRunner(nullptr);
        ChargeTest::TearDown();
    }
    // The day is stored as its midnight. A card that expires today therefore holds a moment
    // already past by the clock, and the save test shows that it can still be charged on that day.
    void setExpiry(const QString &card, const QDate &day)
    {
        Query(server(), QStringLiteral("update fkb set yxrq = :d where khkh = :k"))
            .bind("d", QDateTime(day, QTime(0, 0)))
            .bind("k", card)
            .exec();
    }
    // setText alone does not emit returnPressed, so the Return key is what starts the look-up.
    // Tests that set a box without it call the look-up method themselves.
    void enter(QLineEdit *box, const QString &text)
    {
        box->setText(text);
        QTest::keyClick(box, Qt::Key_Return);
    }
    // The screen's card looked up, its technician typed and one line of A at
    // 60 taking 8折: a charge of 48, ready to save.
    void readyToCharge(TreatmentChargeScreen &s)
    {
        enter(s.cardBox(), ScreenCard);
        s.technicianNumberBox()->setText(QStringLiteral("J01"));
        // Written to the work table without the dialog. Discounts count out of ten, so 60 at 8
        // gives 60 × 8 / 10 = 48, with 12 taken off.
        line(QStringLiteral("A"), "60", 1, 8, QStringLiteral("否"));
        s.refreshLines();
    }
    // A treatment that takes the card's discount: 全身推拿 at 100.
    void addMassage()
    {
        // The price of 100 set below makes the rate readable from the total: 80.00 at 8, 90.00 at
        // 9 and 70.00 at 7.
        addGoods(Massage, QStringLiteral("分店1"), QStringLiteral("否"), 0);
        // The name is held in two tables, and both are changed so that they agree. The messages
        // about a line quote this name, not the code.
        for (const char *table : {"dd_spmcb", "dd_kcb"})
            Query(server(), QStringLiteral("update %1 set spmc = :n where spbh = :s").arg(QLatin1String(table)))
                .bind("n", QStringLiteral("全身推拿"))
                .bind("s", Massage)
                .exec();
        Query(server(), QStringLiteral("update dd_spmcb set xsdj = 100 where spbh = :s")).bind("s", Massage).exec();
    }
    // Changes this one card and leaves its type alone, so two cards of the same type can carry
    // different discounts, such as 8 and 9 for two 金卡.
    void setDiscount(const QString &card, double kzk)
    {
        Query(server(), QStringLiteral("update fkb set kzk = :z where khkh = :k")).bind("z", kzk).bind("k", card).exec();
    }
    // "新增治疗项目": one line of `code` as the add-line dialog prices it,
    // with its amount after discount typed over when `typedNet` is given.
    void addLineThroughDialog(TreatmentChargeScreen &s, const QString &code, const char *typedNet = nullptr)
    {
        // The runner is entered twice, once for the add-line dialog and again, from inside
        // lookUp(), for the stock picker. The cast tells the two apart.
        setDialogRunner([&](QDialog &d) {
            auto *add = qobject_cast<AddChargeLineDialog *>(&d);
            if (!add) return int(QDialog::Accepted); // the stock picker: its one row
            add->codeBox()->setText(code);
            add->lookUp();
            add->quantityBox()->setText(QStringLiteral("1"));
            // The typed amount goes in last, because setting the quantity computes the gross and
            // net amounts and would replace it.
            if (typedNet) add->netBox()->setText(QString::fromLatin1(typedNet));
            add->saveLine();
            // saveLine() has already stored the line, so closing the dialog with Rejected does not
            // lose it.
            return int(QDialog::Rejected);
        });
        s.addLine();
        // The lambda refers to this function's parameters and must not stay installed after the
        // function returns.
        setDialogRunner(nullptr);
    }
    const QString Massage = QStringLiteral("QS01");
    // Stands in for the operator at message boxes, questions and password inputs. Tests queue
    // replies in answers and inputs, name a PDF in previewPdf to catch a print, and read back what
    // was shown.
    PromptScope prompt;
};

// Shown with the server connection closed (a reopening after a backup that
// failed), the screen connects again before it reads anything.
TEST_F(ChargeScreenTest, OpeningReconnectsAClosedServerConnection)
{
    // This branch is inserted just before the connection closes, so finding it in the branch box
    // proves that the list was read from the server after reconnecting.
    Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values(:f)")).bind("f", QStringLiteral("分店9")).exec();
    server().close();
    TreatmentChargeScreen s;
    EXPECT_TRUE(prompt->messages().isEmpty()) << prompt->lastMessage().toStdString();
    EXPECT_TRUE(server().isOpen());
    EXPECT_GE(s.branchBox()->findText(QStringLiteral("分店9")), 0);
}

// Looks the card up by part of its phone number, then again after it is reported lost. The second
// look-up must be refused without wiping the customer already on the screen.
TEST_F(ChargeScreenTest, CardLookUpsFillTheCustomer)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "120.5", false);
    Query(server(), QStringLiteral("update fkb set tell = '13900001111', xb = :x where khkh = :k"))
        .bind("x", QStringLiteral("女"))
        .bind("k", ScreenCard)
        .exec();
    TreatmentChargeScreen s;
    EXPECT_EQ(s.payableTotal(), QStringLiteral("0.00"));
    EXPECT_EQ(s.sexBox()->currentText(), QString()); // no customer yet
    // This is the start of the phone number, not a card number. The look-up replaces the typed
    // text with the number of the card it found.
    enter(s.cardBox(), QStringLiteral("1390000"));
    EXPECT_EQ(s.cardBox()->text(), ScreenCard);
    EXPECT_EQ(s.nameBox()->text(), QStringLiteral("李四"));
    EXPECT_EQ(s.sexBox()->currentText(), QStringLiteral("女"));
    EXPECT_EQ(s.balanceBox()->text(), QStringLiteral("120.5"));
    // addCard is given no discount here. The 8 comes with 金卡.
    EXPECT_EQ(s.discountBox()->text(), QStringLiteral("8"));
    EXPECT_EQ(s.typeBox()->text(), QStringLiteral("金卡"));
    EXPECT_EQ(s.countCardBox()->text(), QStringLiteral("否"));
    EXPECT_EQ(s.balanceLabel()->text(), QStringLiteral("卡内余额"));

    // Lost: only the card box is cleared.
    Query(server(), QStringLiteral("insert into gsb(khkh, gsflag) values(:k, 'Y')")).bind("k", ScreenCard).exec();
    enter(s.cardBox(), ScreenCard);
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("此卡已挂失不能消费！"));
    EXPECT_EQ(s.cardBox()->text(), QString());
    EXPECT_EQ(s.nameBox()->text(), QStringLiteral("李四"));
}

// A plain card look-up picks up an open appointment of today by itself, while an older one needs
// lookUpAppointment(). The two halves also cover a customer with a card and one without.
TEST_F(ChargeScreenTest, TodaysOpenAppointmentTakesTheAppointmentRoad)
{
    // This is a count card, so the 5 is a number of remaining visits and not money. The label
    // beside the balance changes to say so.
    addCard(ScreenCard, QStringLiteral("金卡"), "5", true);
    addAppointment(QStringLiteral("YY1"), ScreenCard);
    addAppointment(QStringLiteral("YY2"), QStringLiteral("5555"), QDate::currentDate().addDays(-1));
    TreatmentChargeScreen s;
    enter(s.cardBox(), ScreenCard);
    EXPECT_EQ(s.appointmentBox()->text(), QStringLiteral("YY1"));
    EXPECT_EQ(s.balanceLabel()->text(), QStringLiteral("卡内余次数"));
    EXPECT_EQ(s.countCardBox()->text(), QStringLiteral("是"));

    // Yesterday's appointment is found only by the button; without a card the customer walks in.
    s.cardBox()->setText(QStringLiteral("5555"));
    s.lookUpAppointment();
    EXPECT_EQ(s.appointmentBox()->text(), QStringLiteral("YY2"));
    EXPECT_EQ(s.typeBox()->text(), QStringLiteral("无卡会员"));
    EXPECT_EQ(s.balanceBox()->text(), QStringLiteral("0"));
    // Ten out of ten is the full price, the rate for a customer who has no card.
    EXPECT_EQ(s.discountBox()->text(), QStringLiteral("10"));
    EXPECT_EQ(s.pointsBox()->text(), QStringLiteral("0"));
}

// Covers three outcomes of a record look-up: a record without a card fills the screen as a
// walk-in, a record whose number is also a card number is turned away, and an unknown number only
// reports that nothing was found.
TEST_F(ChargeScreenTest, MedicalRecordLookUp)
{
    // The card carries the same number as the second record. That record's own kh column stays
    // empty, so the match comes from the number.
    addCard(QStringLiteral("BL002"), QStringLiteral("金卡"), "0", false);
    Query(server(), QStringLiteral("insert into y_dzblb(dzblbh, xm, xb, kh) values('BL001', :n, :x, '')"))
        .bind("n", QStringLiteral("周七"))
        .bind("x", QStringLiteral("男"))
        .exec();
    Query(server(), QStringLiteral("insert into y_dzblb(dzblbh, xm, kh) values('BL002', :n, '')"))
        .bind("n", QStringLiteral("吴八"))
        .exec();
    TreatmentChargeScreen s;
    s.cardBox()->setText(QStringLiteral("BL001"));
    s.lookUpCard(); // no card: falls back to the records
    EXPECT_EQ(s.cardBox()->text(), QStringLiteral("BL001"));
    EXPECT_EQ(s.nameBox()->text(), QStringLiteral("周七"));
    EXPECT_EQ(s.typeBox()->text(), QStringLiteral("无卡会员"));

    s.cardBox()->setText(QStringLiteral("BL002"));
    s.lookUpRecord();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("该用户有会员卡，请直接点击　无预约选择或点击有预约选择　按钮"));
    // The name still showed 周七 from the look-up before. The refusal must empty it, or the old
    // customer would stay beside a blank card number.
    EXPECT_EQ(s.cardBox()->text(), QString());
    EXPECT_EQ(s.nameBox()->text(), QString());
    EXPECT_EQ(s.typeBox()->text(), QString());

    s.cardBox()->setText(QStringLiteral("XX"));
    s.lookUpRecord();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有找到信息！"));
}

TEST_F(ChargeScreenTest, AddLineDialogComputesAndAppendsLines)
{
    // Two at 50 make 100.00 gross in all three cases. A discountable item at 8 nets 80.00 and
    // saves 20. One that is not discountable nets the full 100.00, yet its line still records the
    // rate 8. An empty discount box counts as 10, so nothing comes off.
    struct {
        const char *discountable;
        const char *discount;
        const char *gross, *net, *yhje;
        double yhl;
    } cases[] = {{"是", "8", "100.00", "80.00", "20", 8}, {"否", "8", "100.00", "100.00", "0", 8}, {"是", "", "100.00", "100.00", "0", 10}};
    int n = 0;
    for (const auto &c : cases) {
        SCOPED_TRACE(n);
        // A new code for each case keeps the picker down to one row. The trace reads n before it
        // is incremented, so a failure in the first case is reported as 0 while its code is G1.
        const QString code = QStringLiteral("G%1").arg(++n);
        addGoods(code, QStringLiteral("分店1"), QStringLiteral("是"), 5);
        Query(server(), QStringLiteral("update dd_spmcb set xsdj = 50, sfzk = :z where spbh = :s"))
            .bind("z", QString::fromUtf8(c.discountable))
            .bind("s", code)
            .exec();
        // Plays the part of the screen's discount box. The dialog works on it through a pointer
        // and may write to it, so it is declared first and outlives the dialog.
        QLineEdit discount(QString::fromUtf8(c.discount));
        AddChargeLineDialog d(QStringLiteral("分店1"), &discount);
        EXPECT_EQ(d.priceBox()->text(), QStringLiteral("0"));
        setDialogRunner([](QDialog &picker) {
            auto &p = dynamic_cast<StockPickerDialog &>(picker);
            EXPECT_EQ(p.grid()->rowCount(), 1); // opens even for one match
            return int(QDialog::Accepted);
        });
        d.codeBox()->setText(code);
        d.lookUp();
        EXPECT_EQ(d.priceBox()->text(), QStringLiteral("50"));
        d.quantityBox()->setText(QStringLiteral("2"));
        EXPECT_EQ(d.grossBox()->text(), QString::fromUtf8(c.gross));
        EXPECT_EQ(d.netBox()->text(), QString::fromUtf8(c.net));
        d.saveLine();
        // Saving empties the dialog for the next line, so several lines can be entered without
        // reopening it.
        EXPECT_EQ(d.codeBox()->text(), QString());
        EXPECT_EQ(d.priceBox()->text(), QStringLiteral("0"));
        // Lines of the earlier cases are still in the work table, so the newest is the last one.
        // It is read from the database because the dialog has already cleared its boxes.
        const TreatmentLine l = TreatmentWorkTable(local()).lines().last();
        EXPECT_EQ(l.spbh, code);
        EXPECT_EQ(l.yhje, cash(c.yhje));
        EXPECT_DOUBLE_EQ(l.yhl, c.yhl);
        EXPECT_EQ(l.fdmc, QStringLiteral("分店1"));
        EXPECT_EQ(l.sfkc, QStringLiteral("是"));
        // The empty discount box has been filled with 10 by now, while a box that held a rate is
        // left as it was.
        EXPECT_EQ(discount.text(), c.discount[0] ? QString::fromUtf8(c.discount) : QStringLiteral("10"));
    }

    // The refusals come in a fixed order, the code before the quantity. X is never looked up, so
    // saving it at the end also shows that a line can be built from typed values alone.
    QLineEdit discount(QStringLiteral("10"));
    AddChargeLineDialog d(QStringLiteral("分店1"), &discount);
    d.saveLine();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("编号不能为空！"));
    d.codeBox()->setText(QStringLiteral("X"));
    d.saveLine();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("数量不能为空！"));
    // Amounts typed over the computed ones are kept.
    d.priceBox()->setText(QStringLiteral("10"));
    // Price and quantity alone would give a gross of 30. The two amounts are typed afterwards, so
    // they replace the computed ones.
    d.quantityBox()->setText(QStringLiteral("3"));
    d.grossBox()->setText(QStringLiteral("35"));
    d.netBox()->setText(QStringLiteral("31"));
    d.saveLine();
    const TreatmentLine l = TreatmentWorkTable(local()).lines().last();
    EXPECT_EQ(l.xhje, cash("35"));
    // The discount amount follows from the two typed figures, 35 − 31 = 4, and not from the rate
    // of 10, which would give none.
    EXPECT_EQ(l.yhje, cash("4"));
}

// What is taken from a card is to the fen: a price may keep its decimals,
// the line's amounts go to the fen a half up, and an amount typed over them
// past the fen is refused, naming its box.
TEST_F(ChargeScreenTest, AddLineDialogTakesAmountsToTheFen)
{
    addGoods(QStringLiteral("G1"), QStringLiteral("分店1"), QStringLiteral("是"), 5);
    Query(server(), QStringLiteral("update dd_spmcb set xsdj = 12.345, sfzk = '是' where spbh = 'G1'")).exec();
    QLineEdit discount(QStringLiteral("8"));
    AddChargeLineDialog d(QStringLiteral("分店1"), &discount);
    // The stock picker is the dialog that opens here, and accepting it takes its row.
    setDialogRunner([](QDialog &) { return int(QDialog::Accepted); });
    d.codeBox()->setText(QStringLiteral("G1"));
    d.lookUp();
    d.quantityBox()->setText(QStringLiteral("1"));
    EXPECT_EQ(d.priceBox()->text(), QStringLiteral("12.345"));
    EXPECT_EQ(d.grossBox()->text(), QStringLiteral("12.34")); // 12.345, halves to even as a bill's lines
    EXPECT_EQ(d.netBox()->text(), QStringLiteral("9.88")); // 9.876
    // Pasted text passes the key filter: the save reads every box by its kind.
    const struct {
        // Every row spoils one box and names the refusal expected for it. Amounts may have two
        // decimals and the price four. Exponent notation and full-width digits are refused as
        // well, although some number parsers would accept them.
        QLineEdit *box;
        const char *text, *refusal;
    } typed[] = {{d.grossBox(), "12.355", "消费金额最多两位小数！"},
                 {d.netBox(), "9.8765", "优惠后金额最多两位小数！"},
                 {d.netBox(), "10.005", "优惠后金额最多两位小数！"},
                 {d.netBox(), "-50", "优惠后金额不能小于0！"},
                 {d.grossBox(), "1e2", "消费金额“1e2”不是有效的金额！"},
                 {d.priceBox(), "-12", "单价不能小于0！"},
                 {d.priceBox(), "12.34567", "单价最多四位小数！"},
                 {d.quantityBox(), "-1", "数量不能小于0！"},
                 {d.quantityBox(), "１", "数量“１”不是有效的数值！"}};
    for (const auto &t : typed) {
        // All four boxes go back to acceptable values before one is spoiled, so the refusal can
        // only come from that box. Price and quantity are set first, since they recompute the
        // amounts below them.
        d.priceBox()->setText(QStringLiteral("12.345"));
        d.quantityBox()->setText(QStringLiteral("1"));
        d.grossBox()->setText(QStringLiteral("12.35"));
        d.netBox()->setText(QStringLiteral("9.88"));
        t.box->setText(QString::fromUtf8(t.text));
        d.saveLine();
        EXPECT_EQ(prompt->lastMessage(), QString::fromUtf8(t.refusal)) << t.text;
        // A refused save must leave no partial line behind.
        EXPECT_TRUE(TreatmentWorkTable(local()).isEmpty()) << t.text;
    }
    d.priceBox()->setText(QStringLiteral("12.345"));
    d.quantityBox()->setText(QStringLiteral("1"));
    // Three decimals are typed, but the last is a zero, so the amount is still exact to the fen
    // and is accepted. The rule looks at the value and not at the number of digits.
    d.grossBox()->setText(QStringLiteral("12.350"));
    d.netBox()->setText(QStringLiteral("9.88"));
    d.saveLine();
    const QList<TreatmentLine> l = TreatmentWorkTable(local()).lines();
    ASSERT_EQ(l.size(), 1);
    EXPECT_EQ(l[0].xhje, cash("12.35"));
    EXPECT_EQ(l[0].yhhje, cash("9.88"));
}

// Money in the charging grid shows to the fen, right-aligned, as printed.
TEST_F(ChargeScreenTest, TheGridShowsMoneyToTheFenRightAligned)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    TreatmentChargeScreen s;
    readyToCharge(s);
    line(QStringLiteral("B"), "12.345", 1, 8);
    s.refreshLines();
    ASSERT_EQ(s.grid()->rowCount(), 2);
    // Price, gross, discount and net, in grid order. The price keeps its third decimal while the
    // amounts do not, and the discount is the difference of the rounded figures: 12.34 − 9.88 =
    // 2.46.
    const QStringList expected[] = {{"60.00", "60.00", "12.00", "48.00"}, {"12.345", "12.34", "2.46", "9.88"}};
    for (int r = 0; r < 2; ++r) {
        QStringList shown;
        // The columns are addressed by position, so moving a grid column means changing these
        // numbers.
        for (int c : {4, 6, 7, 8}) {
            shown << s.grid()->item(r, c)->text();
            EXPECT_EQ(s.grid()->item(r, c)->textAlignment(), int(Qt::AlignRight | Qt::AlignVCenter)) << r << ' ' << c;
        }
        EXPECT_EQ(shown, expected[r]);
    }
}

TEST_F(ChargeScreenTest, SaveChargesPrintsAndClearsTheCustomer)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    // Today is the last day the card is valid, and the charge must still go through.
    setExpiry(ScreenCard, QDate::currentDate());
    TreatmentChargeScreen s;
    readyToCharge(s);
    s.remarkBox()->setText(QStringLiteral("复诊"));
    EXPECT_EQ(s.payableTotal(), QStringLiteral("48.00"));
    EXPECT_EQ(s.grossTotal(), QStringLiteral("60.00"));
    EXPECT_EQ(s.discountTotal(), QStringLiteral("12.00"));

    installTemplate(QStringLiteral("sdgckw.rmf"));
    // The preview is written to this file instead of being shown, so the receipt's text can be
    // read back below.
    prompt->previewPdf = folder->file(QStringLiteral("receipt.pdf"));
    s.saveCharge();
    // 500 − 48 = 452. The receipt must print this new balance, while the message afterwards opens
    // with the old one.
    EXPECT_EQ(balanceOf(ScreenCard), cash("452"));
    const QString printed = PdfText::text(prompt->previewPdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("现余额:452"))) << printed.toStdString();
    EXPECT_TRUE(prompt->lastMessage().startsWith(QStringLiteral("卡原余额为:500")));
    EXPECT_EQ(s.cardBox()->text(), QString());
    EXPECT_EQ(s.typeBox()->text(), QString());
    EXPECT_EQ(s.grid()->rowCount(), 0);
    // Clearing the customer does not touch the remark, and the expiry box does not end up blank.
    EXPECT_EQ(s.remarkBox()->text(), QStringLiteral("复诊"));
    EXPECT_FALSE(s.expiryBox()->text().isEmpty());
}

// The medical record's template copied over the receipt's: the charge is
// booked, and the receipt says which template does not fit instead of
// printing nothing.
TEST_F(ChargeScreenTest, AReceiptTemplateThatDoesNotFitSaysSoAndTheChargeStaysBooked)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    TreatmentChargeScreen s;
    readyToCharge(s);
    // Puts a readable template of the wrong kind under the receipt's file name. The load succeeds,
    // so it is the check of its contents that has to refuse it.
    report::ReportTemplate::load(QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/program/report/stbx.rmf"))
        .save(report::ReportTemplate::fileOf(QStringLiteral("sdgckw.rmf")));
    prompt->previewPdf = folder->file(QStringLiteral("receipt.pdf"));
    s.saveCharge();
    EXPECT_EQ(balanceOf(ScreenCard), cash("452"));
    EXPECT_FALSE(QFile::exists(prompt->previewPdf));
    const QStringList said = prompt->messages();
    // Guards the index below. The template's refusal comes just before the balance message, which
    // shows that the save ran on to its end after the print failed.
    ASSERT_GE(said.size(), 2);
    EXPECT_TRUE(said[said.size() - 2].startsWith(QStringLiteral("报表模板文件不适合这次打印：sdgckw.rmf"))) << said.join(u'|').toStdString();
    EXPECT_TRUE(said.last().startsWith(QStringLiteral("卡原余额为:500")));
    EXPECT_EQ(s.grid()->rowCount(), 0);
}

// Another workstation spent the balance after the look-up: the refused
// charge leaves the balance the card holds now on the screen.
TEST_F(ChargeScreenTest, ARefusedChargeShowsTheStoredBalance)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "130", false);
    TreatmentChargeScreen s;
    enter(s.cardBox(), ScreenCard);
    ASSERT_EQ(s.balanceBox()->text(), QStringLiteral("130"));
    s.technicianNumberBox()->setText(QStringLiteral("J01"));
    line(QStringLiteral("A"), "100", 1, 8, QStringLiteral("否"));
    s.refreshLines();
    // The net is 80, which the 130 on the screen would cover but the 30 now stored does not. The
    // refusal proves that the save goes by the server's balance and not by the box.
    Query(server(), QStringLiteral("update fkb set ye = ye - 100 where khkh = :k")).bind("k", ScreenCard).exec();
    s.saveCharge();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("余额不足(请先充值)，不能消费"));
    EXPECT_EQ(balanceOf(ScreenCard), cash("30"));
    EXPECT_EQ(s.balanceBox()->text(), QStringLiteral("30"));
    // The card and its line stay, so the charge can be saved again after a top-up.
    EXPECT_EQ(s.cardBox()->text(), ScreenCard);
    EXPECT_EQ(s.grid()->rowCount(), 1);
}

// The charge is booked on the server and the lines are deleted locally, so one can succeed without
// the other. This makes the local half fail, then saves the same lines again.
TEST_F(ChargeScreenTest, ARepeatedSaveOfBookedLinesSaysTheyWereSavedAndChargesOnce)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    TreatmentChargeScreen s;
    readyToCharge(s);
    // Blocks the deletion of pending lines. SQLite reports raise(abort) as a constraint error,
    // which is why the message expected below is the one for Constraint and not the trigger's own
    // text.
    Query(local(), QStringLiteral("create trigger refuse before delete on xhmxlsb "
                                  "begin select raise(abort, '磁盘已满'); end"))
        .exec();
    s.saveCharge();
    EXPECT_EQ(balanceOf(ScreenCard), cash("452"));
    const QStringList shown = prompt->messages();
    EXPECT_TRUE(std::any_of(shown.begin(), shown.end(), [](const QString &m) {
        return m.startsWith(QStringLiteral("消费已保存（单号：")) && m.contains(QStringLiteral("，但本机数据未能更新：") + db::DbError::messageFor(db::DbError::Kind::Constraint));
    })) << shown.join(u'|').toStdString();
    EXPECT_EQ(s.grid()->rowCount(), 1);

    // The deletion has to work again, because the second save offers to clear the leftover lines.
    Query(local(), QStringLiteral("drop trigger refuse")).exec();
    enter(s.cardBox(), ScreenCard);
    s.technicianNumberBox()->setText(QStringLiteral("J01"));
    // Answers yes to the question whether to clear them.
    prompt->answers.push_back(true);
    s.saveCharge();
    EXPECT_TRUE(prompt->shown.last().text.startsWith(QStringLiteral("这笔消费已经保存过了（单号：")));
    EXPECT_TRUE(prompt->shown.last().text.endsWith(QStringLiteral("不能重复保存！\n是否清除待结明细？")));
    // A second debit would have left 404.
    EXPECT_EQ(balanceOf(ScreenCard), cash("452"));
    EXPECT_EQ(s.grid()->rowCount(), 0);
}

// One pending line goes through three saves: password cancelled, password wrong, password right.
// The refused ones must leave it in place, since the third save charges it without anything being
// entered again.
TEST_F(ChargeScreenTest, CancelledPasswordWritesNothing)
{
    addType(QStringLiteral("密码卡"), 0, true);
    addCard(ScreenCard, QStringLiteral("密码卡"), "500", false, QStringLiteral("1234"));
    TreatmentChargeScreen s;
    enter(s.cardBox(), ScreenCard);
    s.technicianNumberBox()->setText(QStringLiteral("J01"));
    line(QStringLiteral("A"), "60", 1, 10, QStringLiteral("否"));
    s.refreshLines();
    // An empty optional stands for the cancelled input box, which differs from a wrong password
    // because no text comes back at all.
    prompt->inputs.push_back(std::nullopt);
    s.saveCharge();
    EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);
    prompt->inputs.push_back(QStringLiteral("9999"));
    s.saveCharge();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("密码不对！"));
    EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);
    prompt->inputs.push_back(QStringLiteral("1234"));
    s.saveCharge();
    // The line is at 10, the full price, so 500 − 60 = 440.
    EXPECT_EQ(balanceOf(ScreenCard), cash("440"));
}

// Pending lines live in the local database and survive a run that did not close the screen. A new
// screen shows them, and closing it drops them.
TEST_F(ChargeScreenTest, ExpiredCardGetsNoLinesAndClosingDropsPendingLines)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    setExpiry(ScreenCard, QDate::currentDate().addDays(-1));
    line(QStringLiteral("A"), "60", 1); // left over from an earlier run
    // Created on the heap so that it can be closed and destroyed before the work table is counted.
    auto *s = new TreatmentChargeScreen;
    EXPECT_EQ(s->grid()->rowCount(), 1);
    enter(s->cardBox(), ScreenCard);
    // The look-up of an expired card goes through. The refusal comes when a line is to be added.
    s->addLine();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("会员已过有效期，不能消费了！"));

    prompt->answers.push_back(true);
    s->grid()->setCurrentCell(0, 0);
    line(QStringLiteral("B"), "10", 1);
    s->refreshLines();
    // deleteLine() works on the current row, so row 0 is selected again after the refresh. It
    // holds A, and B must be the line that remains.
    s->grid()->setCurrentCell(0, 0);
    s->deleteLine();
    ASSERT_EQ(s->grid()->rowCount(), 1);
    EXPECT_EQ(s->grid()->item(0, 0)->text(), QStringLiteral("B"));

    s->close();
    delete s;
    EXPECT_EQ(count(QStringLiteral("xhmxlsb")), 0);
}

// A reversal needs a past charge to undo and a pending line for the same amount. Answering no must
// change nothing, and answering yes gives 50 + 100 = 150 and clears the screen.
TEST_F(ChargeScreenTest, ReversalAsksThenRefunds)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "50", false);
    chargedBefore(ScreenCard, "100");
    TreatmentChargeScreen s;
    enter(s.cardBox(), ScreenCard);
    line(QStringLiteral("A"), "100", 1, 10, QStringLiteral("否"));
    s.refreshLines();
    prompt->answers.push_back(false);
    s.reverseCharge();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要冲正销售吗？"));
    EXPECT_EQ(balanceOf(ScreenCard), cash("50"));
    prompt->answers.push_back(true);
    s.reverseCharge();
    EXPECT_EQ(balanceOf(ScreenCard), cash("150"));
    EXPECT_EQ(s.grid()->rowCount(), 0);
    EXPECT_EQ(s.cardBox()->text(), QString());
}

// The setting is changed before each screen is built. The screen is never shown, so isVisible()
// would be false in both passes, while isHidden() tells whether the button itself was hidden.
TEST_F(ChargeScreenTest, ReprintButtonShowsOnlyWithTheHiddenFunctions)
{
    for (const bool shown : {false, true}) {
        settings->ShowHiddenFunctions = shown;
        TreatmentChargeScreen s;
        EXPECT_EQ(!s.reprintButton()->isHidden(), shown);
    }
}

TEST_F(ChargeScreenTest, ReprintShowsTheDaysLastVoucherOfTheCard)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    // Two vouchers on one card: 10 × 2 leaves 480, then 50 × 2 leaves 380. Both are saved without
    // the screen, and the reprint must pick the second.
    for (int voucher = 0; voucher < 2; ++voucher) {
        line(QStringLiteral("A"), voucher == 0 ? "10" : "50", 2, 10, QStringLiteral("否"));
        ChargeForm f = memberForm(ScreenCard, QStringLiteral("金卡"));
        const ChargePlan plan = TreatmentCharge::prepareSave(server(), local(), f);
        TreatmentCharge::save(server(), local(), plan, f, context());
    }
    TreatmentChargeScreen s;
    line(QStringLiteral("P"), "5", 1); // pending, not part of the voucher
    s.refreshLines();
    // Filled in directly, without a look-up, since the reprint takes the card from these boxes.
    s.cardBox()->setText(ScreenCard);
    s.typeBox()->setText(QStringLiteral("金卡"));
    // The runner holds this by reference, so changing it later redirects the second reprint
    // without installing a new runner.
    QString day = QStringLiteral("2026-12-14");
    setDialogRunner([&](QDialog &d) {
        auto &r = dynamic_cast<ReprintDialog &>(d);
        EXPECT_EQ(r.numberBox()->text(), ScreenCard);
        r.dateBox()->setText(day);
        return int(QDialog::Accepted);
    });
    prompt->previewPdf = folder->file(QStringLiteral("voucher.pdf"));
    s.reprint();
    const QString printed = PdfText::text(prompt->previewPdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("消费凭证表"))) << printed.toStdString();
    EXPECT_TRUE(printed.contains(QStringLiteral("DZ26121400100002")));
    EXPECT_TRUE(printed.contains(QStringLiteral("380"))); // 480 − 100
    EXPECT_TRUE(printed.contains(QStringLiteral("叁佰捌拾元整")));
    EXPECT_EQ(s.cardBox()->text(), QString());
    // The reprint clears the customer but leaves the unsaved line waiting.
    EXPECT_EQ(s.grid()->rowCount(), 1);

    s.cardBox()->setText(ScreenCard);
    s.typeBox()->setText(QStringLiteral("金卡"));
    // A day without vouchers: the message appears, and the card number stays so that another date
    // can be tried.
    day = QStringLiteral("2026-12-13");
    s.reprint();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有找到您需要的数据！"));
    EXPECT_EQ(s.cardBox()->text(), ScreenCard);
}

// The voucher printed again shows what the card was debited to the fen, and
// the balance after it in capitals of that figure, never a digit past 分.
TEST_F(ChargeScreenTest, AReprintedVoucherPrintsToTheFen)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    // 33.33 × 1.5 = 49.995, and at 8 that is 39.996. Together with 79.992 the debit is 119.988, so
    // both lines and their sum have digits past the fen for the print to round.
    line(QStringLiteral("A"), "33.33", 1.5, 8, QStringLiteral("否")); // 39.996
    line(QStringLiteral("C"), "99.99", 1, 8, QStringLiteral("否"));   // 79.992
    ChargeForm f = memberForm(ScreenCard, QStringLiteral("金卡"));
    const ChargePlan plan = TreatmentCharge::prepareSave(server(), local(), f);
    TreatmentCharge::save(server(), local(), plan, f, context());
    TreatmentChargeScreen s;
    s.cardBox()->setText(ScreenCard);
    s.typeBox()->setText(QStringLiteral("金卡"));
    setDialogRunner([&](QDialog &d) {
        dynamic_cast<ReprintDialog &>(d).dateBox()->setText(QStringLiteral("2026-12-14"));
        return int(QDialog::Accepted);
    });
    prompt->previewPdf = folder->file(QStringLiteral("voucher.pdf"));
    s.reprint();
    const QString printed = PdfText::text(prompt->previewPdf);
    // Debited 119.988, the card holds 380.012.
    for (const char *shown : {"79.99", "119.99", "380.01", "叁佰捌拾元零壹分"})
        EXPECT_TRUE(printed.contains(QString::fromUtf8(shown))) << shown << printed.toStdString();
    // The unrounded figures must not appear anywhere. 壹分贰 is how the capitals would run on if the
    // third decimal of 380.012 were spelled out too.
    for (const char *past : {"39.996", "79.992", "119.988", "380.012", "壹分贰"})
        EXPECT_FALSE(printed.contains(QString::fromUtf8(past))) << past << printed.toStdString();
}

// A number with a single match is taken without a dialog, one with several opens a list, and one
// with none gives a message.
TEST_F(ChargeScreenTest, TechnicianLookUp)
{
    Query(server(), QStringLiteral("insert into x_jsb(jsbh, jsxm) values('J01', :a), ('J02', :b)"))
        .bind("a", QStringLiteral("王五"))
        .bind("b", QStringLiteral("王六"))
        .exec();
    TreatmentChargeScreen s;
    s.technicianNumberBox()->setText(QStringLiteral("J02"));
    s.lookUpTechnician(); // one match: taken at once
    EXPECT_EQ(s.technicianNameBox()->text(), QStringLiteral("王六"));
    EXPECT_EQ(s.discountBox()->text(), QString());

    int shown = 0;
    setDialogRunner([&](QDialog &) {
        ++shown;
        return int(QDialog::Accepted);
    });
    // Matches both technicians, so the list opens once and accepting it takes its first row. This
    // way also fills in the values of a customer without a card, discount 10 and balance 0, which
    // the single match above left alone.
    s.technicianNumberBox()->setText(QStringLiteral("J0"));
    s.lookUpTechnician();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(s.technicianNumberBox()->text(), QStringLiteral("J01"));
    EXPECT_EQ(s.discountBox()->text(), QStringLiteral("10"));
    EXPECT_EQ(s.balanceBox()->text(), QStringLiteral("0"));

    s.technicianNumberBox()->setText(QStringLiteral("X"));
    s.lookUpTechnician();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有查询到您需要的记录"));
}

// A card is charged at its own discount: the line added for one card is
// priced again when another card is looked up, and the save charges that.
TEST_F(ChargeScreenTest, ALookUpOfAnotherCardPricesTheLinesAtItsDiscount)
{
    addType(QStringLiteral("密码卡"), 0, true);
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    addCard(QStringLiteral("8004"), QStringLiteral("密码卡"), "600", false, QStringLiteral("1234"));
    // Must differ from the 8 of the first card, or pricing the line again would not change the
    // total.
    setDiscount(QStringLiteral("8004"), 9);
    addMassage();
    TreatmentChargeScreen s;
    enter(s.cardBox(), ScreenCard);
    s.technicianNumberBox()->setText(QStringLiteral("J01"));
    addLineThroughDialog(s, Massage);
    EXPECT_EQ(s.payableTotal(), QStringLiteral("80.00"));

    enter(s.cardBox(), QStringLiteral("8004"));
    EXPECT_EQ(s.discountBox()->text(), QStringLiteral("9"));
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("消费明细已按此卡的折扣9重新计算！"));
    EXPECT_EQ(s.payableTotal(), QStringLiteral("90.00"));
    EXPECT_EQ(s.discountTotal(), QStringLiteral("10.00"));

    // 8004 is of a type with a password, so this save asks for one.
    prompt->inputs.push_back(QStringLiteral("1234"));
    s.saveCharge();
    EXPECT_EQ(balanceOf(QStringLiteral("8004")), cash("510"));
    EXPECT_EQ(balanceOf(ScreenCard), cash("500"));
    // The voucher stores the line's rate and the card's rate in separate columns. Both must be 9
    // after the new pricing, along with 100 − 90 = 10 taken off.
    Query q(server(), QStringLiteral("select yhl, kzk, yhje, yhhje from xhpzh"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_DOUBLE_EQ(q.real("yhl"), 9);
    EXPECT_DOUBLE_EQ(q.real("kzk"), 9);
    EXPECT_EQ(q.money("yhje"), cash("10"));
    EXPECT_EQ(q.money("yhhje"), cash("90"));
}

// Another workstation sets the card's type to 7 and pushes it to the cards
// while this one holds a line priced at 8: the save says what changed and
// asks for the look-up, which prices the line at 7, and 7 is charged.
TEST_F(ChargeScreenTest, ADiscountPushedElsewhereIsChargedAfterTheLookUpItAsksFor)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    addMassage();
    TreatmentChargeScreen s;
    enter(s.cardBox(), ScreenCard);
    s.technicianNumberBox()->setText(QStringLiteral("J01"));
    addLineThroughDialog(s, Massage);
    EXPECT_EQ(s.payableTotal(), QStringLiteral("80.00"));

    {
        // A second connection plays the other workstation. The inner scope destroys it before
        // removeDatabase() is called, because Qt warns about removing a connection that is still
        // in use.
        db::Database other(QStringLiteral("other-workstation"));
        other.open(server().params());
        MemberType gold = *MemberTypes::find(other, QStringLiteral("金卡"));
        gold.Zk = 7.0;
        // save() returns a value when it refuses, so an empty result is success.
        ASSERT_FALSE(MemberTypes::save(other, gold).has_value());
        // Saving the type does not by itself give its cards the new rate, so it is pushed to them
        // here.
        MemberTypes::pushDiscountsToCards(other);
    }
    QSqlDatabase::removeDatabase(QStringLiteral("other-workstation"));

    // The screen still holds 8 while the card now has 7. The save must notice this and stop before
    // anything is written.
    s.saveCharge();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("此卡的折扣已改为7，请重新查询此卡！"));
    EXPECT_EQ(balanceOf(ScreenCard), cash("500"));
    EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);

    enter(s.cardBox(), ScreenCard);
    EXPECT_EQ(s.discountBox()->text(), QStringLiteral("7"));
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("消费明细已按此卡的折扣7重新计算！"));
    EXPECT_EQ(s.payableTotal(), QStringLiteral("70.00"));
    s.saveCharge();
    EXPECT_EQ(balanceOf(ScreenCard), cash("430"));
}

// An amount after discount typed by hand is the operator's figure for the card
// shown when it was typed: another card's look-up leaves it as typed and says
// so, and that card's save refuses it by name; its own card is charged it.
TEST_F(ChargeScreenTest, AnAmountTypedByHandIsChargedOnlyAtTheRateItWasTypedUnder)
{
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    addCard(QStringLiteral("8004"), QStringLiteral("金卡"), "600", false);
    setDiscount(QStringLiteral("8004"), 9);
    addMassage();
    TreatmentChargeScreen s;
    enter(s.cardBox(), ScreenCard);
    s.technicianNumberBox()->setText(QStringLiteral("J01"));
    // 75 replaces the 80 the dialog computes at 8, so the line no longer follows from the rate and
    // cannot simply be priced again.
    addLineThroughDialog(s, Massage, "75");
    EXPECT_EQ(s.payableTotal(), QStringLiteral("75.00"));

    enter(s.cardBox(), QStringLiteral("8004"));
    EXPECT_EQ(prompt->lastMessage(),
              QStringLiteral("以下项目的优惠后金额是手工输入的，没有重新计算，请删除后重新添加：全身推拿"));
    EXPECT_EQ(s.payableTotal(), QStringLiteral("75.00"));
    s.technicianNumberBox()->setText(QStringLiteral("J01"));
    s.saveCharge();
    EXPECT_EQ(prompt->lastMessage(),
              QStringLiteral("消费项目“全身推拿”的优惠后金额是按折扣8手工输入的，此卡折扣为9，请删除此项目后重新添加！"));
    EXPECT_EQ(count(QStringLiteral("xhpzh")), 0);
    EXPECT_EQ(balanceOf(QStringLiteral("8004")), cash("600"));

    // The count is kept because lastMessage() would still return the old refusal. An unchanged
    // count proves that this look-up said nothing.
    const auto shown = prompt->shown.size();
    enter(s.cardBox(), ScreenCard);
    EXPECT_EQ(prompt->shown.size(), shown); // the line is at this card's rate: nothing to say
    s.technicianNumberBox()->setText(QStringLiteral("J01"));
    s.saveCharge();
    EXPECT_EQ(balanceOf(ScreenCard), cash("425"));
}

// A save refused for the branch, the card, its discount or the technician
// leaves the focus in that box, so the operator corrects it without the mouse.
TEST_F(ChargeScreenTest, ARefusedSaveLeavesTheFocusInTheBoxItNames)
{
    // 所有 stands for all branches and cannot be charged under, which the first case below relies
    // on.
    Session::current().OperatorBranch = QStringLiteral("所有");
    addCard(ScreenCard, QStringLiteral("金卡"), "500", false);
    TreatmentChargeScreen s;
    // The screen is a local variable, so Qt must not delete it when it closes.
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    s.show();
    QApplication::setActiveWindow(&s);
    // Keyboard focus belongs to the active window. Without waiting for it, focusWidget() could not
    // be relied on below.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&s));
    readyToCharge(s);
    const struct {
        const char *branch;
        QLineEdit *cleared;
        const char *refusal;
        QWidget *box;
    } cases[] = {
        {"所有", nullptr, "分店名称不能为所有！", s.branchBox()},
        {"分店1", s.technicianNumberBox(), "技师编号不能为空！", s.technicianNumberBox()},
        {"分店1", s.discountBox(), "会员卡折扣不能为空！", s.discountBox()},
        {"分店1", s.cardBox(), "会员卡号不能为空！", s.cardBox()},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.refusal);
        if (c.cleared) {
            // The card looked up again, one box then emptied.
            enter(s.cardBox(), ScreenCard);
            s.technicianNumberBox()->setText(QStringLiteral("J01"));
            c.cleared->clear();
        }
        // A combo box that is not editable ignores setCurrentText() for a text missing from its
        // list, so the branch is added first.
        if (s.branchBox()->findText(QString::fromUtf8(c.branch)) < 0) s.branchBox()->addItem(QString::fromUtf8(c.branch));
        s.branchBox()->setCurrentText(QString::fromUtf8(c.branch));
        // Moves the focus to a box no case names. Otherwise the focus left by an earlier step
        // could pass the check without the save having moved it.
        s.remarkBox()->setFocus();
        s.saveCharge();
        EXPECT_EQ(prompt->lastMessage(), QString::fromUtf8(c.refusal));
        EXPECT_EQ(QApplication::focusWidget(), c.box);
    }
    EXPECT_EQ(s.payableTotal(), QStringLiteral("48.00")); // the lines wait for the save
}
