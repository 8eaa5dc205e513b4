#include "MembersFixture.h"

#include "clinic/ChargeLookup.h"
#include "core/CommonRoutines.h"
#include "core/Jpeg.h"
#include "core/PasswordHash.h"
#include "core/PictureCheck.h"
#include "core/db/Query.h"
#include "core/ui/DateBox.h"
#include "core/ui/PasswordDialogs.h"
#include "members/CardReturn.h"
#include "members/MemberPhoto.h"
#include "members/MemberTypes.h"
#include "members/ui/CardIssueScreen.h"
#include "members/ui/CardPrints.h"
#include "members/ui/IssuedCardQueryScreen.h"
#include "members/ui/MemberTypesScreen.h"
#include "members/ui/PhotoPanel.h"
#include "members/ui/PickListDialog.h"
#include "members/ui/TopUpScreen.h"
#include "support/LostConnection.h"
#include "support/MemoryLimit.h"
#include "support/PictureBytes.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <functional>
#include <utility>
#include <QTest>

namespace {

QString pdfText(const QString &file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class CardScreensTest : public MembersTest {
protected:
    void SetUp() override
    {
        MembersTest::SetUp();
        addType(QStringLiteral("金卡"), false);
        addType(QStringLiteral("密码卡"), true);
        db::Query(server(), QStringLiteral("delete from dycsb")).exec();
        db::Query(server(), QStringLiteral("insert into dycsb(gsmc) values('康宁推拿馆')")).exec();
        voucherPdf = folder->file(QStringLiteral("voucher.pdf"));
        CardPrints::setDirectPrintPdf(voucherPdf);
    }
    void TearDown() override
    {
        CardPrints::setDirectPrintPdf(QString());
        setDialogRunner(nullptr);
        MembersTest::TearDown();
    }

    void fillIssue(CardIssueScreen &s, const QString &type, const QString &card, const QString &amount)
    {
        s.typeList()->setCurrentText(type);
        s.typeChosen();
        s.cardBox()->setText(card);
        s.nameBox()->setText(QStringLiteral("韩梅梅"));
        s.phoneBox()->setText(QStringLiteral("13900000002"));
        s.cashBox()->setText(amount);
        s.amountBox()->setText(amount);
    }

    QString voucherPdf;
};

TEST_F(CardScreensTest, IssueStoredValueCardPrintsItsVoucher)
{
    PromptScope prompt;
    CardIssueScreen s;
    EXPECT_EQ(s.branchBox()->currentText(), QStringLiteral("总店"));
    EXPECT_FALSE(s.branchBox()->isEnabled());
    fillIssue(s, QStringLiteral("金卡"), QStringLiteral("M001"), QStringLiteral("1205.30"));
    s.printTick()->setChecked(true);
    s.issueButton()->click();
    ASSERT_EQ(prompt->lastMessage(), QStringLiteral("您的卡存金额为:1205.30\n\r\n\r     发卡成功!"));
    EXPECT_TRUE(PasswordHash::verify(CardIssue::defaultCardPassword(),
                                     text(QStringLiteral("select mm from fkb where khkh = :k"), QStringLiteral("M001"))));
    const QString printed = pdfText(voucherPdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("M001")));
    EXPECT_TRUE(printed.contains(QStringLiteral("康宁推拿馆")));
    EXPECT_TRUE(printed.contains(QStringLiteral("1205.30")));
    EXPECT_TRUE(printed.contains(AmountInCapitals(QStringLiteral("1205.30")))) << printed.toStdString();
    // The boxes are emptied for the next member; type and issue date stay.
    EXPECT_TRUE(s.cardBox()->text().isEmpty());
    EXPECT_EQ(s.typeList()->currentText(), QStringLiteral("金卡"));

    // The same number again is refused and nothing more is written.
    fillIssue(s, QStringLiteral("金卡"), QStringLiteral("M001 "), QStringLiteral("10"));
    s.issueButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("卡号不能重复！"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from czpzb")), 1);
}

// Enter in 收现 moves on to the credited box, and fills it with the cash only
// for a stored-value card: a count card's box counts visits, not money.
TEST_F(CardScreensTest, EnterInTheCashBoxCopiesMoneyNeverIntoVisits)
{
    CardIssueScreen s;
    s.show();
    const auto enterCash = [&](QRadioButton *kind, const QString &cash) {
        kind->setChecked(true);
        s.typeList()->setCurrentText(QStringLiteral("金卡"));
        s.typeChosen();
        s.cashBox()->setText(cash);
        s.cashBox()->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(s.cashBox(), &enter);
    };
    enterCash(s.storedValueKind(), QStringLiteral("500"));
    EXPECT_EQ(s.amountBox()->text(), QStringLiteral("500"));
    EXPECT_EQ(s.focusWidget(), s.amountBox());

    enterCash(s.countKind(), QStringLiteral("900"));
    EXPECT_EQ(s.amountLabel()->text(), QStringLiteral("可消费次数"));
    EXPECT_TRUE(s.amountBox()->text().isEmpty());
    EXPECT_EQ(s.focusWidget(), s.amountBox());

    enterCash(s.countKind(), QString()); // an empty box keeps the focus
    EXPECT_EQ(s.focusWidget(), s.cashBox());
}

// The same on the top-up screen, by the kind of the card looked up.
TEST_F(CardScreensTest, EnterInTheTopUpCashBoxCopiesMoneyNeverIntoVisits)
{
    issue(storedValueForm(QStringLiteral("T001"), QStringLiteral("100")));
    CardIssueForm count = storedValueForm(QStringLiteral("C001"), QStringLiteral("5"));
    count.kind = CardKind::Count;
    issue(count);
    PromptScope prompt;
    TopUpScreen s;
    s.show();
    const auto enterCash = [&](const QString &card) {
        s.cardBox()->setText(card);
        s.lookUpButton()->click();
        s.cashBox()->setText(QStringLiteral("900"));
        s.cashBox()->setFocus();
        QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
        QCoreApplication::sendEvent(s.cashBox(), &enter);
        EXPECT_EQ(s.focusWidget(), s.creditedBox());
        return s.creditedBox()->text();
    };
    EXPECT_EQ(enterCash(QStringLiteral("T001")), QStringLiteral("900"));
    EXPECT_EQ(enterCash(QStringLiteral("C001")), QString());
}

// The card is committed before the voucher prints: a printer fault is shown,
// and the issue still ends as issued.
TEST_F(CardScreensTest, PrinterFaultAfterTheIssueStillEndsTheIssue)
{
    PromptScope prompt;
    CardIssueScreen s;
    CardPrints::setDirectPrintPdf(folder->file(QStringLiteral("no-such-folder/voucher.pdf")));
    fillIssue(s, QStringLiteral("金卡"), QStringLiteral("M009"), QStringLiteral("300"));
    s.printTick()->setChecked(true);
    s.issueButton()->click();
    EXPECT_EQ(prompt->messages(), QStringList({QStringLiteral("打印失败，请检查打印机"), QStringLiteral("您的卡存金额为:300\n\r\n\r     发卡成功!")}));
    EXPECT_TRUE(s.cardBox()->text().isEmpty());
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k"), QStringLiteral("M009")), 1);
}

TEST_F(CardScreensTest, PasswordTypeAsksForThePassword)
{
    PromptScope prompt;
    CardIssueScreen s;
    QString typed = QStringLiteral("4321");
    setDialogRunner([&](QDialog &d) {
        auto *pw = qobject_cast<NewPasswordDialog *>(&d);
        if (!pw || typed.isEmpty()) return int(QDialog::Rejected);
        EXPECT_EQ(pw->statusLine()->text(), QStringLiteral("密码长度不能大于7位"));
        pw->newBox()->setText(typed);
        pw->confirmBox()->setText(typed);
        pw->okButton()->click();
        return d.result();
    });
    fillIssue(s, QStringLiteral("密码卡"), QStringLiteral("P001"), QStringLiteral("100"));
    s.countKind()->setChecked(true);
    EXPECT_EQ(s.amountLabel()->text(), QStringLiteral("可消费次数"));
    s.issueButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("发卡成功!"));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("4321"),
                                     text(QStringLiteral("select mm from fkb where khkh = :k"), QStringLiteral("P001"))));

    // Closing the dialog without confirming issues nothing and says nothing.
    typed.clear();
    const auto before = prompt->shown.size();
    fillIssue(s, QStringLiteral("密码卡"), QStringLiteral("P002"), QStringLiteral("100"));
    s.issueButton()->click();
    EXPECT_EQ(prompt->shown.size(), before);
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k"), QStringLiteral("P002")), 0);
}

TEST_F(CardScreensTest, PhotoFromAFileIsStoredAsJpeg)
{
    PromptScope prompt;
    QImage img(64, 48, QImage::Format_RGB32);
    img.fill(Qt::red);
    const QString file = folder->file(QStringLiteral("member.bmp"));
    ASSERT_TRUE(img.save(file));
    CardIssueScreen s;
    prompt->files.push_back(file);
    s.photoPanel()->chooseButton()->click();
    ASSERT_TRUE(s.photoPanel()->hasPhoto());
    fillIssue(s, QStringLiteral("金卡"), QStringLiteral("J001"), QStringLiteral("50"));
    s.issueButton()->click();
    EXPECT_FALSE(s.photoPanel()->hasPhoto());
    db::Query q(server(), QStringLiteral("select tp from x_tpb where khkh = 'J001'"));
    q.exec();
    ASSERT_TRUE(q.next());
    const QImage stored = Jpeg::decode(q.blob(QStringLiteral("tp")));
    EXPECT_EQ(stored.size(), QSize(64, 48));

    // A file deleted meanwhile clears the photo; a card without photo writes no row.
    prompt->files.push_back(folder->file(QStringLiteral("gone.jpg")));
    s.photoPanel()->chooseButton()->click();
    EXPECT_FALSE(s.photoPanel()->hasPhoto());
    fillIssue(s, QStringLiteral("金卡"), QStringLiteral("J002"), QStringLiteral("50"));
    s.issueButton()->click();
    EXPECT_EQ(count(QStringLiteral("select count(*) from x_tpb")), 1);
    if (s.photoPanel()->cameraList()->count() == 0) {
        EXPECT_EQ(s.photoPanel()->cameraView()->text(), QStringLiteral("没有找到摄像头"));
    }
}

// A photo is looked at by its header before anything decodes it: a JPEG of a
// few bytes can claim 30000×30000 pixels, 2.5 GB decoded. Every road that
// reads a member photo refuses it within 300 MB, as a PC without the memory
// would have to, and none crashes; a large one that is taken is kept at the
// size a member photo needs.
TEST_F(CardScreensTest, APhotoIsBoundedOnEveryRoadThatReadsIt)
{
    PromptScope prompt;
    const QByteArray wall = PictureBytes::jpegClaiming(QSize(30000, 30000));
    const QString wallFile = folder->file(QStringLiteral("wall.jpg"));
    const QString large = folder->file(QStringLiteral("large.jpg"));
    for (const auto &[file, bytes] : {std::pair{wallFile, wall}, {large, PictureBytes::jpeg(QSize(1600, 1200))}}) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    CardIssueScreen s;
    PhotoPanel &panel = *s.photoPanel();
    const QString refusal = QStringLiteral("图片太大（30000×30000像素），超过了5000万像素的上限，本机不能显示！请缩小图片后再使用。");
    struct Road {
        const char *what;
        std::function<bool()> run;
    };
    const Road roads[] = {
        {"chosen as the member photo", [&] {
             prompt->files.push_back(wallFile);
             panel.chooseButton()->click();
             return !panel.hasPhoto() && prompt->lastMessage() == refusal;
         }},
        {"a stored photo shown on the card screen", [&] {
             panel.setStored(wall);
             return !panel.hasPhoto();
         }},
        {"shown on the charging and query screens", [&] { return PictureCheck::decodeToFit(wall, QSize(150, 180)).isNull(); }},
        {"decoded whole", [&] { return PictureCheck::decode(wall).isNull(); }},
        {"decoded as a JPEG", [&] { return Jpeg::decode(wall).isNull(); }},
    };
    for (const Road &r : roads) EXPECT_EQ(underMemoryLimit(300, r.run), 0) << r.what;

    prompt->files.push_back(large);
    panel.chooseButton()->click();
    ASSERT_TRUE(panel.hasPhoto());
    EXPECT_EQ(panel.photo().size(), QSize(600, 450));
    QImage snapshot(1920, 1080, QImage::Format_RGB32);
    snapshot.fill(Qt::gray);
    panel.setPhoto(snapshot);
    EXPECT_EQ(panel.photo().size(), QSize(600, 337));
}

// A phone's photo taken on its side is stored the way up it shows: its pixels
// turned and no orientation left for a reader to miss, on the issue and on
// the edit; one written straight into the table as the phone took it shows
// upright on the card screen and in the issued-card query.
TEST_F(CardScreensTest, APhotoTakenOnItsSideIsStoredAndShownUpright)
{
    PromptScope prompt;
    const QString file = folder->file(QStringLiteral("side.jpg"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(PictureBytes::onItsSide());
    }
    const QString card = QStringLiteral("S001");
    const auto stored = [&] {
        db::Query q(server(), QStringLiteral("select tp from x_tpb where khkh = :k order by iid desc"));
        q.bind(QStringLiteral("k"), card).exec();
        return q.next() ? q.blob(0) : QByteArray();
    };
    const auto storedUpright = [&] {
        const QByteArray bytes = stored();
        // libjpeg reads no Exif: the pixels themselves stand upright, and
        // no orientation turns them again for a reader that heeds it.
        return PictureBytes::upright(Jpeg::decode(bytes)) && PictureBytes::upright(PictureCheck::decode(bytes));
    };
    CardIssueScreen s;
    prompt->files.push_back(file);
    s.photoPanel()->chooseButton()->click();
    EXPECT_TRUE(PictureBytes::upright(s.photoPanel()->photo()));
    fillIssue(s, QStringLiteral("金卡"), card, QStringLiteral("50"));
    s.issueButton()->click();
    EXPECT_TRUE(storedUpright());

    s.cardBox()->setText(card);
    s.queryButton()->click();
    prompt->files.push_back(file);
    s.photoPanel()->chooseButton()->click();
    s.saveButton()->click();
    ASSERT_EQ(prompt->lastMessage(), QStringLiteral("修改成功"));
    EXPECT_TRUE(storedUpright());

    db::Query(server(), QStringLiteral("update x_tpb set tp = :tp where khkh = :k"))
        .bind(QStringLiteral("tp"), PictureBytes::onItsSide())
        .bind(QStringLiteral("k"), card)
        .exec();
    s.cardBox()->setText(card);
    s.queryButton()->click();
    EXPECT_TRUE(PictureBytes::upright(s.photoPanel()->photo()));
    IssuedCardQueryScreen query;
    query.cardBox->setText(card);
    query.findButton->click();
    ASSERT_EQ(query.grid->rowCount(), 1);
    query.showPhoto(0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !query.photo->pixmap().isNull(); }, 10000));
    EXPECT_TRUE(PictureBytes::upright(query.photo->pixmap().toImage()));
}

// A returned number keeps its photo row until it is issued again, but no
// card shows it: a number shows its holder's photo or none, on the card
// screens and the charging screen alike.
TEST_F(CardScreensTest, NumberIssuedAgainShowsOnlyItsNewHoldersPhoto)
{
    PromptScope prompt;
    CardIssueScreen s;
    const QString card = QStringLiteral("B001");
    const auto image = [](Qt::GlobalColor colour) {
        QImage img(64, 48, QImage::Format_RGB32);
        img.fill(colour);
        return img;
    };
    const auto choosePhoto = [&](Qt::GlobalColor colour) {
        const QImage img = image(colour);
        const QString file = folder->file(QStringLiteral("photo%1.bmp").arg(int(colour)));
        ASSERT_TRUE(img.save(file));
        prompt->files.push_back(file);
        s.photoPanel()->chooseButton()->click();
        ASSERT_TRUE(s.photoPanel()->hasPhoto());
    };
    const auto issueTo = [&](const QString &name) {
        fillIssue(s, QStringLiteral("金卡"), card, QStringLiteral("50"));
        s.nameBox()->setText(name);
        s.issueButton()->click();
        ASSERT_EQ(text(QStringLiteral("select khmc from fkb where khkh = :k"), card), name);
    };
    // The photo's colour as the card screens and the charging screen read it.
    const auto photo = [&]() -> QString {
        const QByteArray jpeg = ChargeLookup::photo(server(), card);
        if (const qint64 key = count(QStringLiteral("select iid from fkb where khkh = :k"), card))
            EXPECT_EQ(MemberPhoto::load(server(), key), jpeg);
        if (jpeg.isEmpty()) return QStringLiteral("none");
        const QColor c = Jpeg::decode(jpeg).pixelColor(32, 24);
        return c.red() > 200 ? QStringLiteral("red") : c.blue() > 200 ? QStringLiteral("blue") : QStringLiteral("green");
    };
    const auto giveBack = [&] { ASSERT_TRUE(CardReturn(server()).takeBack(card, QString()).ok); };
    const auto rows = [&] { return count(QStringLiteral("select count(*) from x_tpb where khkh = :k"), card); };

    choosePhoto(Qt::red);
    issueTo(QStringLiteral("张三"));
    EXPECT_EQ(photo(), QStringLiteral("red"));
    giveBack();
    EXPECT_EQ(photo(), QStringLiteral("none"));
    EXPECT_EQ(rows(), 1);

    issueTo(QStringLiteral("李四"));
    EXPECT_EQ(photo(), QStringLiteral("none"));
    EXPECT_EQ(rows(), 0);
    s.cardBox()->setText(card);
    s.queryButton()->click();
    EXPECT_FALSE(s.photoPanel()->hasPhoto());
    choosePhoto(Qt::blue);
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功"));
    EXPECT_EQ(photo(), QStringLiteral("blue"));
    EXPECT_EQ(rows(), 1);

    giveBack();
    choosePhoto(Qt::green);
    issueTo(QStringLiteral("王五"));
    EXPECT_EQ(photo(), QStringLiteral("green"));
    EXPECT_EQ(rows(), 1);

    // A database written before a card kept one photo: every reader takes the newest row.
    db::Query(server(), QStringLiteral("insert into x_tpb(khkh, khxm, tp, fkbiid) "
                                       "values(:k, :m, :tp, (select iid from fkb where khkh = :k2))"))
        .bind(QStringLiteral("k2"), card)
        .bind(QStringLiteral("k"), card)
        .bind(QStringLiteral("m"), QStringLiteral("王五"))
        .bind(QStringLiteral("tp"), Jpeg::encode(image(Qt::red)))
        .exec();
    EXPECT_EQ(photo(), QStringLiteral("red"));
}

TEST_F(CardScreensTest, TopUpThroughTheScreen)
{
    issue(storedValueForm(QStringLiteral("T001"), QStringLiteral("1000")));
    issue(storedValueForm(QStringLiteral("T002"), QStringLiteral("300")));
    PromptScope prompt;
    TopUpScreen s;
    EXPECT_TRUE(s.expiryBox()->button()->isVisibleTo(&s)); // ready on opening
    // Two cards match: the pick list opens and the second row is taken.
    setDialogRunner([](QDialog &d) {
        auto *pick = qobject_cast<PickListDialog *>(&d);
        EXPECT_NE(pick, nullptr);
        EXPECT_EQ(pick->grid()->rowCount(), 2);
        pick->grid()->setCurrentCell(1, 0);
        return int(QDialog::Rejected); // closing it any way takes the current row
    });
    s.cardBox()->setText(QStringLiteral("T00"));
    s.lookUpButton()->click();
    ASSERT_EQ(s.cardBox()->text(), QStringLiteral("T002"));
    EXPECT_EQ(s.balanceBox()->text(), QStringLiteral("300"));
    s.cashBox()->setText(QStringLiteral("100"));
    // Enter in the cash box copies the cash into the credited box, although
    // the numeric key filter drops every other non-digit key.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(s.cashBox(), &enter);
    EXPECT_EQ(s.creditedBox()->text(), QStringLiteral("100"));
    s.creditedBox()->setText(QStringLiteral("120.50"));
    s.topUpButton()->click();
    ASSERT_TRUE(prompt->lastMessage().endsWith(QStringLiteral("     充值成功!"))) << prompt->lastMessage().toStdString();
    EXPECT_TRUE(prompt->lastMessage().contains(QStringLiteral("现余金额:420.5")));
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("T002")), *Money::parse(QStringLiteral("420.5")));
    EXPECT_TRUE(s.cardBox()->text().isEmpty());
    const QString printed = pdfText(voucherPdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("CZ2612140010003")));
    EXPECT_TRUE(printed.contains(AmountInCapitals(*Money::parse(QStringLiteral("420.5")))));

    // A failure inside the transaction leaves the card as it was.
    db::Query(server(), QStringLiteral("drop table czpzb")).exec();
    s.cardBox()->setText(QStringLiteral("T001"));
    s.lookUpButton()->click();
    s.cashBox()->setText(QStringLiteral("10"));
    s.creditedBox()->setText(QStringLiteral("10"));
    s.topUpButton()->click();
    EXPECT_EQ(prompt->lastMessage(), TopUp::failureMessage());
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("T001")), Money::fromInt(1000));
}

// The connection goes between a top-up's commit reaching the server and its
// answer: the screen says it may be stored and to look it up first; pressed
// again as it stands, it is refused as stored, and the card is credited once.
TEST_F(CardScreensTest, ATopUpWhoseCommitAnswerWasLostIsNotCreditedTwice)
{
    if (!TestEngine::postgres()) GTEST_SKIP() << "a commit's answer comes over a connection on PostgreSQL";
    issue(storedValueForm(QStringLiteral("T001"), QStringLiteral("1000")));
    const db::ConnectParams direct = server().params();
    CommitAnswerCut relay(direct);
    server().open(relay.params());
    PromptScope prompt;
    TopUpScreen s;
    s.printTick()->setChecked(false);
    s.cardBox()->setText(QStringLiteral("T001"));
    s.lookUpButton()->click();
    s.cashBox()->setText(QStringLiteral("100"));
    s.creditedBox()->setText(QStringLiteral("100"));
    relay.arm();
    s.topUpButton()->click();
    EXPECT_TRUE(relay.cut());
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("与数据库的连接在提交时断开，本次操作可能已经完成，请先查询核对后再操作"));
    s.topUpButton()->click();
    EXPECT_TRUE(prompt->lastMessage().startsWith(QStringLiteral("这笔充值已经保存过了（单号：CZ")))
        << prompt->lastMessage().toStdString();
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("T001")), Money::fromInt(1100));
    server().open(direct);
}

// A look-up starts the top-up of the card it found: what was typed for the
// card before is not carried over to it.
TEST_F(CardScreensTest, ATopUpLookUpEmptiesTheCashAndCreditedBoxes)
{
    issue(storedValueForm(QStringLiteral("T001"), QStringLiteral("1000")));
    issue(storedValueForm(QStringLiteral("U001"), QStringLiteral("300")));
    PromptScope prompt;
    TopUpScreen s;
    s.cardBox()->setText(QStringLiteral("T001"));
    s.lookUpButton()->click();
    s.cashBox()->setText(QStringLiteral("200"));
    s.creditedBox()->setText(QStringLiteral("250"));
    s.cardBox()->setText(QStringLiteral("U001"));
    s.lookUpButton()->click();
    ASSERT_EQ(s.cardBox()->text(), QStringLiteral("U001"));
    EXPECT_EQ(s.cashBox()->text(), QString());
    EXPECT_EQ(s.creditedBox()->text(), QString());
    s.topUpButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("可消费金额不能为空!"));
    EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), QStringLiteral("U001")), Money::fromInt(300));
}

// The card's own branch is offered to an operator of every branch, who
// otherwise had to choose it before every top-up.
TEST_F(CardScreensTest, TopUpTakesTheCardsBranchWhereTheOperatorMayChoose)
{
    for (const char *fdmc : {"总店", "西区"})
        db::Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values(:f)")).bind(QStringLiteral("f"), QString::fromUtf8(fdmc)).exec();
    CardIssueForm west = storedValueForm(QStringLiteral("W001"), QStringLiteral("100"));
    west.branch = QStringLiteral("西区");
    issue(west);
    PromptScope prompt;
    const struct {
        const char *operatorBranch, *shown;
    } cases[] = {{"所有", "西区"}, {"总店", "总店"}};
    for (const auto &c : cases) {
        Session::current().OperatorBranch = QString::fromUtf8(c.operatorBranch);
        TopUpScreen s;
        s.cardBox()->setText(QStringLiteral("W001"));
        s.lookUpButton()->click();
        EXPECT_EQ(s.branchBox()->currentText(), QString::fromUtf8(c.shown)) << c.operatorBranch;
        // The credited box is named as the screen captions it.
        s.cashBox()->setText(QStringLiteral("10"));
        s.topUpButton()->click();
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("可消费金额不能为空!")) << c.operatorBranch;
    }
}

// Either card kind carries the branch chosen at its issue, never "所有": an
// operator of every branch then tops the card up at that branch.
TEST_F(CardScreensTest, EitherCardKindIsIssuedAtARealBranchAndToppedUpThere)
{
    db::Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values('西区')")).exec();
    Session::current().OperatorBranch = QStringLiteral("所有");
    PromptScope prompt;
    const struct {
        const char *name;
        CardKind kind;
        const char *card;
    } cases[] = {{"stored-value card", CardKind::StoredValue, "S001"}, {"count card", CardKind::Count, "C001"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const QString card = QString::fromLatin1(c.card);
        CardIssueForm f = storedValueForm(card, QStringLiteral("100"));
        f.kind = c.kind;
        f.branch = QStringLiteral("所有");
        CardIssue::TypeRule rule;
        const auto refusal = CardIssue(server()).check(f, rule);
        ASSERT_TRUE(refusal.has_value());
        EXPECT_EQ(refusal->text, QStringLiteral("分店名称不能为所有"));
        EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = :k"), card), 0);

        f.branch = QStringLiteral("西区");
        issue(f);
        EXPECT_EQ(text(QStringLiteral("select fd from fkb where khkh = :k"), card), QStringLiteral("西区"));
        EXPECT_EQ(text(QStringLiteral("select fd from czpzb where khkh = :k and fkbz = '是'"), card), QStringLiteral("西区"));

        TopUpScreen s;
        s.cardBox()->setText(card);
        s.lookUpButton()->click();
        EXPECT_EQ(s.branchBox()->currentText(), QStringLiteral("西区"));
        s.cashBox()->setText(QStringLiteral("10"));
        s.creditedBox()->setText(QStringLiteral("10"));
        s.printTick()->setChecked(false);
        s.topUpButton()->click();
        ASSERT_TRUE(prompt->lastMessage().endsWith(QStringLiteral("充值成功!"))) << prompt->lastMessage().toStdString();
        EXPECT_EQ(money(QStringLiteral("select ye from fkb where khkh = :k"), card), Money::fromInt(110));
        EXPECT_EQ(text(QStringLiteral("select fd from czpzb where khkh = :k and fkbz = '否'"), card), QStringLiteral("西区"));
    }
}

// Opened while the server was down, the screen has no branch to offer; the
// list is read again at the top-up, which books at the operator's branch.
TEST_F(CardScreensTest, TopUpReadsAnEmptyBranchListAgain)
{
    db::Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values('总店')")).exec();
    issue(storedValueForm(QStringLiteral("T001"), QStringLiteral("100")));
    PromptScope prompt;
    loseConnection(server());
    TopUpScreen s;
    reconnect(server());
    EXPECT_EQ(s.branchBox()->count(), 0);
    s.cardBox()->setText(QStringLiteral("T001"));
    s.lookUpButton()->click();
    s.cashBox()->setText(QStringLiteral("10"));
    s.creditedBox()->setText(QStringLiteral("10"));
    s.printTick()->setChecked(false);
    s.topUpButton()->click();
    ASSERT_TRUE(prompt->lastMessage().endsWith(QStringLiteral("充值成功!"))) << prompt->lastMessage().toStdString();
    EXPECT_EQ(s.branchBox()->currentText(), QStringLiteral("总店"));
    EXPECT_EQ(text(QStringLiteral("select fd from czpzb where khkh = :k and fkbz = '否'"), QStringLiteral("T001")),
              QStringLiteral("总店"));
}

TEST_F(CardScreensTest, DailyReportAndReprint)
{
    issue(storedValueForm(QStringLiteral("R001"), QStringLiteral("200")));
    PromptScope prompt;
    prompt->previewPdf = folder->file(QStringLiteral("preview.pdf"));
    TopUpScreen s;
    s.dailyReportButton()->click();
    const QString report = pdfText(prompt->previewPdf);
    EXPECT_TRUE(report.contains(QStringLiteral("充值日报表")));
    EXPECT_TRUE(report.contains(QStringLiteral("合计:"))) << report.toStdString();
    EXPECT_TRUE(report.contains(QStringLiteral("200.00")));
    EXPECT_TRUE(report.contains(QStringLiteral("王芳")));

    prompt->inputs.push_back(QStringLiteral("2612140010001"));
    s.reprint();
    const QString voucher = pdfText(prompt->previewPdf);
    EXPECT_TRUE(voucher.contains(QStringLiteral("充值金额")));
    EXPECT_TRUE(voucher.contains(QStringLiteral("CZ2612140010001")));

    // A business date without vouchers opens no preview.
    Session::current().BusinessDate = QDate(2026, 12, 15);
    const auto previews = prompt->shown.size();
    s.dailyReportButton()->click();
    EXPECT_EQ(prompt->shown.size(), previews);
}

TEST_F(CardScreensTest, PickListsFillTheCardIssueBoxes)
{
    PromptScope prompt;
    db::Query(server(), QStringLiteral("insert into y_dzblb(djh, dzblbh, kh, xm, xb, lxdh, csrq, addr) "
                                       "values('DZ1', 'B001', 'K77', '李雷', '男', '13700000000', '1988-02-29', '北京')"))
        .exec();
    for (const char *nr : {"朝阳医院", "朝阳小学"})
        db::Query(server(), QStringLiteral("insert into y_nrb(bt, nr) values('工作单位', :nr)"))
            .bind(QStringLiteral("nr"), QString::fromUtf8(nr))
            .exec();
    CardIssueScreen s;
    s.cardBox()->setText(QStringLiteral("B0"));
    s.pickRecordButton()->click(); // one record: taken at once
    EXPECT_EQ(s.cardBox()->text(), QStringLiteral("K77"));
    EXPECT_EQ(s.nameBox()->text(), QStringLiteral("李雷"));
    EXPECT_EQ(s.birthDateBox()->text(), QStringLiteral("1988-02-29"));
    EXPECT_EQ(s.recordBox()->text(), QStringLiteral("B001"));

    // Two phrases: the dialog; its own search narrows them and "确定" takes the row.
    setDialogRunner([](QDialog &d) {
        auto *pick = qobject_cast<PickListDialog *>(&d);
        EXPECT_EQ(pick->grid()->rowCount(), 2);
        pick->searchBox()->setText(QStringLiteral("小学"));
        pick->searchButton()->click();
        EXPECT_EQ(pick->grid()->rowCount(), 1);
        pick->okButton()->click();
        return d.result();
    });
    s.workUnitBox()->setText(QStringLiteral("朝阳"));
    s.pickWorkUnitButton()->click();
    EXPECT_EQ(s.workUnitBox()->text(), QStringLiteral("朝阳小学"));

    // "取消" takes nothing; no match shows the caller's message.
    setDialogRunner([](QDialog &d) {
        static_cast<PickListDialog &>(d).cancelButton()->click();
        return d.result();
    });
    s.workUnitBox()->setText(QStringLiteral("朝阳"));
    s.pickWorkUnitButton()->click();
    EXPECT_EQ(s.workUnitBox()->text(), QStringLiteral("朝阳"));
    s.addressBox()->setText(QStringLiteral("上海"));
    s.pickAddressButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有查到您需要的数据！"));
}

// A record can carry a card number longer than the box takes when typed: it
// must reach the length check whole, never be issued cut short.
TEST_F(CardScreensTest, OverlongCardNumberFromARecordIsRefused)
{
    PromptScope prompt;
    const QString longNumber(22, u'7');
    db::Query(server(), QStringLiteral("insert into y_dzblb(djh, dzblbh, kh, xm) values('DZ2', 'L01', :kh, '王五')"))
        .bind(QStringLiteral("kh"), longNumber)
        .exec();
    CardIssueScreen s;
    fillIssue(s, QStringLiteral("金卡"), QStringLiteral("L01"), QStringLiteral("100"));
    s.pickRecordButton()->click();
    ASSERT_EQ(s.cardBox()->text(), longNumber);
    s.issueButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("卡号长度不能超过20位"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from fkb")), 1);
}

// A new type is stored as a stored-value type: its row shows it so from the
// start, until it is stored and its flag can be changed like any other.
TEST_F(CardScreensTest, ANewMemberTypeRowShowsTheStoredValueFlagItWillBeStoredWith)
{
    PromptScope prompt;
    MemberTypesScreen s;
    QTableWidget *g = s.grid();
    s.addButton()->click();
    const int r = g->rowCount() - 1;
    QTableWidgetItem *flag = g->item(r, MemberTypesScreen::ColSfczk);
    EXPECT_EQ(flag->checkState(), Qt::Checked);
    flag->setCheckState(Qt::Unchecked);
    EXPECT_EQ(flag->checkState(), Qt::Checked);
    g->item(r, MemberTypesScreen::ColKlx)->setText(QStringLiteral("银卡"));
    s.saveButton()->click();
    EXPECT_TRUE(MemberTypes::find(server(), QStringLiteral("银卡"))->sfczk);
    EXPECT_EQ(g->item(r, MemberTypesScreen::ColSfczk)->checkState(), Qt::Checked);

    g->item(r, MemberTypesScreen::ColSfczk)->setCheckState(Qt::Unchecked);
    EXPECT_FALSE(MemberTypes::find(server(), QStringLiteral("银卡"))->sfczk);
}

TEST_F(CardScreensTest, MemberTypesGrid)
{
    PromptScope prompt;
    MemberTypesScreen s;
    QTableWidget *g = s.grid();
    ASSERT_EQ(g->rowCount(), 3);
    s.addButton()->click();
    g->item(3, MemberTypesScreen::ColKlx)->setText(QStringLiteral("金卡"));
    s.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("会员类型相同不能保存！"));
    g->item(3, MemberTypesScreen::ColKlx)->setText(QStringLiteral("银卡"));
    s.saveButton()->click();
    const auto silver = MemberTypes::find(server(), QStringLiteral("银卡"));
    ASSERT_TRUE(silver.has_value());
    EXPECT_EQ(silver->Zk, 10.0);

    // Ticking a flag is stored at once.
    g->item(3, MemberTypesScreen::ColSfymm)->setCheckState(Qt::Checked);
    EXPECT_TRUE(MemberTypes::find(server(), QStringLiteral("银卡"))->Sfymm);

    g->setCurrentCell(0, MemberTypesScreen::ColKlx);
    prompt->answers.push_back(true);
    s.deleteButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("系统默认固有的数据，不能删除！"));
    EXPECT_EQ(MemberTypes::list(server()).size(), 4);
}

// A rate cell that does not read, or lies outside 0..10, is refused and the
// stored rate stays; an edit writes only what changed.
TEST_F(CardScreensTest, MemberTypesGridRefusesABadRateAndKeepsOtherChanges)
{
    PromptScope prompt;
    MemberTypesScreen s;
    QTableWidget *g = s.grid();
    int gold = -1;
    for (int r = 0; r < g->rowCount(); ++r)
        if (g->item(r, MemberTypesScreen::ColKlx)->text() == QStringLiteral("金卡")) gold = r;
    ASSERT_GE(gold, 0);
    const double before = *MemberTypes::find(server(), QStringLiteral("金卡"))->Zk;
    const struct { const char *typed, *message; } cases[] = {
        {"nan", "折扣“nan”不是有效的数值！"}, {"8o", "折扣“8o”不是有效的数值！"}, {"85", "折扣必须是0到10之间的数值！"}};
    for (const auto &c : cases) {
        g->setCurrentCell(gold, MemberTypesScreen::ColZk);
        g->item(gold, MemberTypesScreen::ColZk)->setText(QString::fromUtf8(c.typed));
        EXPECT_FALSE(s.saveCurrent()) << c.typed;
        EXPECT_EQ(prompt->lastMessage(), QString::fromUtf8(c.message));
        EXPECT_EQ(MemberTypes::find(server(), QStringLiteral("金卡"))->Zk, before) << c.typed;
    }
    s.reload();
    db::Database other(QStringLiteral("other-workstation"));
    other.open(server().params());
    db::Query(other, QStringLiteral("update fyklxb set Jfl = 7 where Klx = '金卡'")).exec();
    g->setCurrentCell(gold, MemberTypesScreen::ColZk);
    g->item(gold, MemberTypesScreen::ColZk)->setText(QStringLiteral("8.5"));
    EXPECT_TRUE(s.saveCurrent());
    const MemberType stored = *MemberTypes::find(server(), QStringLiteral("金卡"));
    EXPECT_EQ(stored.Zk, 8.5);
    EXPECT_EQ(stored.Jfl, 7.0);
}

}

// A keyboard operator of every branch walks the card issue's Enter path, which
// passes the branch list by: the refusal of "所有" leaves the focus in that
// list, and the top-up refuses it the same way.
TEST_F(CardScreensTest, ARefusalOfTheBranchLeavesTheFocusInItsList)
{
    db::Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values('西区')")).exec();
    Session::current().OperatorBranch = QStringLiteral("所有");
    PromptScope prompt;
    const auto activate = [](QWidget *w) {
        w->show();
        QApplication::setActiveWindow(w);
        return QTest::qWaitForWindowActive(w);
    };
    {
        CardIssueScreen s;
        s.setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(activate(&s));
        fillIssue(s, QStringLiteral("金卡"), QStringLiteral("K001"), QStringLiteral("100"));
        s.typeList()->setFocus();
        for (int i = 0; i < 40 && QApplication::focusWidget() != s.issueButton(); ++i)
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        ASSERT_EQ(QApplication::focusWidget(), s.issueButton());
        EXPECT_EQ(s.branchBox()->currentText(), QStringLiteral("所有"));
        QTest::keyClick(s.issueButton(), Qt::Key_Return);
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("分店名称不能为所有"));
        EXPECT_EQ(QApplication::focusWidget(), s.branchBox());
        EXPECT_EQ(count(QStringLiteral("select count(*) from fkb where khkh = 'K001'")), 0);
    }
    {
        TopUpScreen s;
        s.setAttribute(Qt::WA_DeleteOnClose, false);
        ASSERT_TRUE(activate(&s));
        s.branchBox()->setCurrentText(QStringLiteral("所有"));
        s.cardBox()->setFocus();
        s.topUpButton()->click();
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("分店名称不能为所有"));
        EXPECT_EQ(QApplication::focusWidget(), s.branchBox());
    }
}
