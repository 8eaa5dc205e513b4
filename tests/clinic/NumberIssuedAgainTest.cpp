// A number returned and issued again is another card, and a lost card moved
// to a new number by reissue keeps its own: what the treatment counter shows
// for a number (appointments, the photo, a reprint) is the card's that holds
// it now, found by its key.
#include "ChargeFixture.h"

#include "clinic/Appointments.h"
#include "clinic/ChargeLookup.h"
#include "clinic/ui/AppointmentScreens.h"
#include "clinic/ui/TreatmentChargeScreen.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/Jpeg.h"
#include "core/ui/SmallDialogs.h"
#include "members/CardIssue.h"
#include "members/CardReissue.h"
#include "members/CardReturn.h"
#include "members/ui/CardIssueScreen.h"
#include "members/ui/PhotoPanel.h"
#include "support/PictureBytes.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTest>

using db::Query;

namespace {

class NumberIssuedAgainTest : public ChargeTest {
protected:
    void SetUp() override
    {
        ChargeTest::SetUp();
        Session::current().OperatorBranch = QStringLiteral("分店1");
        Session::current().OperatorName = QStringLiteral("张三");
    }
    void TearDown() override
    {
        setDialogRunner(nullptr);
        ChargeTest::TearDown();
    }
    void issueTo(const QString &card, const QString &name)
    {
        addCard(card, QStringLiteral("金卡"), "500", false);
        Query(server(), QStringLiteral("update fkb set khmc = :m where khkh = :k")).bind("m", name).bind("k", card).exec();
    }
    void giveBack(const QString &card) { ASSERT_TRUE(CardReturn(server()).takeBack(card, QString()).ok); }
    void moveLost(const QString &from, const QString &to)
    {
        Query(server(), QStringLiteral("insert into gsb(khkh, sfzh, gsflag) values(:k, '', 'Y')")).bind("k", from).exec();
        ASSERT_TRUE(CardReissue(server()).reissue(CardHistory::ofNumber(server(), from), to, QString()));
    }
    // A card issued as the card-issue screen does, with a photo of one colour.
    void issueWithPhoto(const QString &card, const QString &name, Qt::GlobalColor colour)
    {
        CardIssueForm f;
        f.memberType = QStringLiteral("金卡");
        f.cardNumber = card;
        f.name = name;
        f.cash = f.amount = QStringLiteral("100");
        f.issueDate = QStringLiteral("2026-12-14 09:30:00");
        f.branch = QStringLiteral("分店1");
        CardIssue ci(server());
        CardIssue::TypeRule rule;
        ASSERT_FALSE(ci.check(f, rule).has_value());
        QImage photo(64, 48, QImage::Format_RGB32);
        photo.fill(colour);
        ASSERT_TRUE(ci.issue(f, rule, QString(), Jpeg::encode(photo)).ok);
    }
    // Red, blue, or none: the colour of a picture shown.
    static QString colourOf(const QImage &img)
    {
        if (img.isNull()) return QStringLiteral("none");
        const QColor c = img.pixelColor(img.width() / 2, img.height() / 2);
        return c.red() > 200 ? QStringLiteral("red") : c.blue() > 200 ? QStringLiteral("blue") : QStringLiteral("other");
    }
    // An open appointment of today booked on `card` as the register's editor
    // books a number typed by hand; its number.
    QString book(const QString &card, const QString &name)
    {
        Appointment a;
        a.djh = QStringLiteral("YY26121400100%1").arg(++booked, 2, 10, QLatin1Char('0'));
        a.khkh = card;
        a.khmc = name;
        a.day = QDate::currentDate().toString(Qt::ISODate);
        a.time = QTime(9, 0);
        a.sfjs = QStringLiteral("否");
        a.fdmc = QStringLiteral("分店1");
        return Appointments::save(server(), a, QStringLiteral("王芳"), QStringLiteral("001")).number;
    }
    int booked = 0;
    // A charge of one line at the card's discount; its voucher number.
    QString charge(const QString &card, const char *price)
    {
        line(QStringLiteral("X"), price, 1, 8, QStringLiteral("否"));
        ChargeForm f = memberForm(card, QStringLiteral("金卡"));
        const ChargePlan plan = TreatmentCharge::prepareSave(server(), local(), f);
        return TreatmentCharge::save(server(), local(), plan, f, context()).number;
    }
    PromptScope prompt;
};

// "重打印" of a number and day prints the voucher of the card that holds the
// number now, under any number that card had; an earlier holder's voucher of
// that day is not its.
TEST_F(NumberIssuedAgainTest, AReprintFindsTheVoucherOfTheCardHoldingTheNumber)
{
    issueTo(QStringLiteral("8001"), QStringLiteral("张三"));
    charge(QStringLiteral("8001"), "100");
    giveBack(QStringLiteral("8001"));
    issueTo(QStringLiteral("8001"), QStringLiteral("李四"));
    issueTo(QStringLiteral("L1"), QStringLiteral("王五"));
    const QString moved = charge(QStringLiteral("L1"), "60");
    moveLost(QStringLiteral("L1"), QStringLiteral("L2"));

    struct Case {
        const char *card;
        const char *holder; // whose voucher is printed; null: none
    };
    const Case cases[] = {{"8001", nullptr}, {"L2", "王五"}, {"L1", nullptr}};
    TreatmentChargeScreen s;
    setDialogRunner([](QDialog &d) {
        dynamic_cast<ReprintDialog &>(d).dateBox()->setText(QStringLiteral("2026-12-14"));
        return int(QDialog::Accepted);
    });
    for (const Case &c : cases) {
        SCOPED_TRACE(c.card);
        prompt->previewPdf = folder->file(QStringLiteral("voucher-%1.pdf").arg(QString::fromLatin1(c.card)));
        const auto shown = prompt->shown.size();
        s.cardBox()->setText(QString::fromLatin1(c.card));
        s.typeBox()->setText(QStringLiteral("金卡"));
        s.reprint();
        if (!c.holder) {
            EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有找到您需要的数据！"));
            EXPECT_FALSE(QFile::exists(prompt->previewPdf));
            continue;
        }
        ASSERT_EQ(prompt->shown.size(), shown + 1);
        const QString printed = PdfText::text(prompt->previewPdf);
        EXPECT_TRUE(printed.contains(moved)) << printed.toStdString();
        EXPECT_TRUE(printed.contains(QString::fromUtf8(c.holder))) << printed.toStdString();
    }
}

// A card's photo goes with the card: 赵六's 8005 returned, 王五's lost 8006
// moved onto it shows 王五's photo, on the charging screen and the card
// query alike, and none of 赵六's stays under the number.
TEST_F(NumberIssuedAgainTest, AReissuedCardTakesItsPhotoAndShowsNoneOfAnEarlierHolders)
{
    issueWithPhoto(QStringLiteral("8005"), QStringLiteral("赵六"), Qt::red);
    giveBack(QStringLiteral("8005"));
    issueWithPhoto(QStringLiteral("8006"), QStringLiteral("王五"), Qt::blue);
    moveLost(QStringLiteral("8006"), QStringLiteral("8005"));

    TreatmentChargeScreen s;
    s.cardBox()->setText(QStringLiteral("8005"));
    s.lookUpCard();
    ASSERT_EQ(s.nameBox()->text(), QStringLiteral("王五"));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !s.photoView()->pixmap().isNull(); }, 10000));
    EXPECT_EQ(colourOf(s.photoView()->pixmap().toImage()), QStringLiteral("blue"));

    CardIssueScreen card;
    card.cardBox()->setText(QStringLiteral("8005"));
    card.queryButton()->click();
    ASSERT_EQ(card.nameBox()->text(), QStringLiteral("王五"));
    EXPECT_EQ(colourOf(card.photoPanel()->hasPhoto() ? card.photoPanel()->photo() : QImage()), QStringLiteral("blue"));

    Query under(server(), QStringLiteral("select khxm from x_tpb where khkh = :k"));
    under.bind("k", QStringLiteral("8005")).exec();
    QStringList names;
    while (under.next()) names << under.text("khxm");
    EXPECT_EQ(names, QStringList{QStringLiteral("王五")});
}

// The charging screen's card look-up does not wait for the card's photo: it
// is decoded off the screen's thread and shows once ready, the way up it was
// taken, here a phone's photo written into the table as the phone took it.
TEST_F(NumberIssuedAgainTest, TheChargingLookUpDoesNotWaitForThePhotoAndShowsItUpright)
{
    issueWithPhoto(QStringLiteral("8007"), QStringLiteral("钱七"), Qt::red);
    Query(server(), QStringLiteral("update x_tpb set tp = :tp where khkh = :k"))
        .bind("tp", PictureBytes::onItsSide())
        .bind("k", QStringLiteral("8007"))
        .exec();
    TreatmentChargeScreen s;
    s.cardBox()->setText(QStringLiteral("8007"));
    s.lookUpCard();
    ASSERT_EQ(s.nameBox()->text(), QStringLiteral("钱七"));
    EXPECT_TRUE(s.photoView()->pixmap().isNull()); // not decoded on the look-up's way
    ASSERT_TRUE(QTest::qWaitFor([&] { return !s.photoView()->pixmap().isNull(); }, 10000));
    EXPECT_TRUE(PictureBytes::upright(s.photoView()->pixmap().toImage()));
}

// A charge refused because the number passed to another card meanwhile shows
// the card the screen looked up, by its key: 张三's 500 wherever his card
// went, never the next holder's 300 under his name; a card returned since
// leaves the screen empty.
TEST_F(NumberIssuedAgainTest, ARefusalForAMovedCardShowsTheCardLookedUpOrNone)
{
    const struct {
        const char *what;
        bool returned; // else moved to 8009 by reissue
        const char *balance;
        const char *name;
    } cases[] = {{"moved", false, "500", "张三"}, {"returned", true, "", ""}};
    for (const auto &c : cases) {
        Query(server(), QStringLiteral("delete from fkb")).exec();
        Query(server(), QStringLiteral("delete from gsb")).exec();
        TreatmentWorkTable(local()).clear();
        issueTo(QStringLiteral("8001"), QStringLiteral("张三"));
        TreatmentChargeScreen s;
        s.cardBox()->setText(QStringLiteral("8001"));
        QTest::keyClick(s.cardBox(), Qt::Key_Return);
        ASSERT_EQ(s.balanceBox()->text(), QStringLiteral("500")) << c.what;
        s.technicianNumberBox()->setText(QStringLiteral("J01"));
        s.appointmentBox()->setText(QStringLiteral("YY-kept"));
        line(QStringLiteral("X"), "100", 1, 8, QStringLiteral("否"));
        s.refreshLines();
        if (c.returned) giveBack(QStringLiteral("8001"));
        else moveLost(QStringLiteral("8001"), QStringLiteral("8009"));
        issueTo(QStringLiteral("8001"), QStringLiteral("李四"));
        Query(server(), QStringLiteral("update fkb set ye = 300 where khmc = :m")).bind("m", QStringLiteral("李四")).exec();

        s.saveCharge();
        EXPECT_EQ(prompt->lastMessage(), CardHistory::movedMessage()) << c.what;
        EXPECT_EQ(s.balanceBox()->text(), QString::fromUtf8(c.balance)) << c.what;
        EXPECT_EQ(s.nameBox()->text(), QString::fromUtf8(c.name)) << c.what;
        EXPECT_EQ(balanceOf(QStringLiteral("8001")), cash("300")) << c.what;
        // The technician and the appointment are not the card's: the number
        // typed again, the charge is 李四's with what the screen kept.
        EXPECT_EQ(s.technicianNumberBox()->text(), QStringLiteral("J01")) << c.what;
        EXPECT_EQ(s.appointmentBox()->text(), QStringLiteral("YY-kept")) << c.what;
        s.appointmentBox()->clear();
        s.cardBox()->setText(QStringLiteral("8001"));
        QTest::keyClick(s.cardBox(), Qt::Key_Return);
        ASSERT_EQ(s.nameBox()->text(), QStringLiteral("李四")) << c.what;
        s.saveCharge();
        EXPECT_NE(prompt->lastMessage(), QStringLiteral("技师编号不能为空！")) << c.what;
        EXPECT_EQ(balanceOf(QStringLiteral("8001")), cash("220")) << c.what;
    }
}

// An appointment belongs to the card that booked it. 张三's 8001 returned
// and issued to 李四: 李四 is offered none of 张三's appointments, his charge
// marks none of them, and the register keeps them under 张三's name. 赵六's
// 8005 returned and 王五's lost 8006 moved onto it: 王五 is offered his own.
TEST_F(NumberIssuedAgainTest, ANumbersNextHolderIsOfferedNoAppointmentOfAnEarlierCard)
{
    issueTo(QStringLiteral("8001"), QStringLiteral("张三"));
    const QString his = book(QStringLiteral("8001"), QStringLiteral("张三"));
    giveBack(QStringLiteral("8001"));
    issueTo(QStringLiteral("8001"), QStringLiteral("李四"));
    issueTo(QStringLiteral("8005"), QStringLiteral("赵六"));
    book(QStringLiteral("8005"), QStringLiteral("赵六"));
    giveBack(QStringLiteral("8005"));
    issueTo(QStringLiteral("8006"), QStringLiteral("王五"));
    // 王五 books through the register's editor, his card found by its number.
    Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values(:f)")).bind("f", QStringLiteral("分店1")).exec();
    AppointmentEditorDialog editor;
    editor.reset();
    editor.cardBox()->setText(QStringLiteral("8006"));
    editor.findCustomer();
    ASSERT_EQ(editor.nameBox()->text(), QStringLiteral("王五"));
    const QString wangs = editor.number();
    editor.save();
    ASSERT_EQ(prompt->lastMessage(), QStringLiteral("新增成功！"));
    moveLost(QStringLiteral("8006"), QStringLiteral("8005"));

    TreatmentChargeScreen s;
    s.cardBox()->setText(QStringLiteral("8001"));
    QTest::keyClick(s.cardBox(), Qt::Key_Return);
    EXPECT_EQ(s.nameBox()->text(), QStringLiteral("李四"));
    EXPECT_EQ(s.appointmentBox()->text(), QString());
    s.lookUpAppointment();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有找到此会员预约信息！"));

    s.cardBox()->setText(QStringLiteral("8005"));
    QTest::keyClick(s.cardBox(), Qt::Key_Return);
    EXPECT_EQ(s.appointmentBox()->text(), wangs);
    EXPECT_EQ(s.cardBox()->text(), QStringLiteral("8005"));
    EXPECT_EQ(s.nameBox()->text(), QStringLiteral("王五"));

    // A charge of 李四's that names 张三's appointment leaves it open.
    line(QStringLiteral("X"), "100", 1, 8, QStringLiteral("否"));
    ChargeForm f = memberForm(QStringLiteral("8001"), QStringLiteral("金卡"));
    f.appointment = his;
    const ChargePlan plan = TreatmentCharge::prepareSave(server(), local(), f);
    TreatmentCharge::save(server(), local(), plan, f, context());
    EXPECT_EQ(appointmentState(his), QStringLiteral("否"));

    const Rows register_ = Appointments::list(server(), {QStringLiteral("8001"), QString(), QString(), QString(),
                                                          QStringLiteral("所有"), QStringLiteral("所有")});
    ASSERT_EQ(register_.size(), 1);
    EXPECT_EQ(register_.first().value(QStringLiteral("khmc")), QStringLiteral("张三"));
    // Changed in the register, it stays his.
    Appointment later = Appointments::fromRow(register_.first());
    later.time = QTime(11, 0);
    ASSERT_TRUE(Appointments::save(server(), later, QStringLiteral("王芳"), QStringLiteral("001")).modified);
    EXPECT_EQ(ChargeLookup::openAppointmentsOn(server(), QStringLiteral("8001"), QDate::currentDate()), 0);
}

}
