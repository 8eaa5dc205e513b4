// A number returned and issued again is another card, and a lost card moved
// to a new number by reissue keeps its own: what the treatment counter shows
// for a number (appointments, the photo, a reprint) is the card's that holds
// it now, found by its key.
#include "ChargeFixture.h"

#include "clinic/ui/TreatmentChargeScreen.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/ui/SmallDialogs.h"
#include "members/CardReissue.h"
#include "members/CardReturn.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QFile>
#include <QLineEdit>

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
        ASSERT_TRUE(CardReissue(server()).reissue(from, to, QString()));
    }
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

}
