/*
 * Drives the card query and points screens as an operator would: it fills boxes, clicks buttons,
 * then reads the grid, the totals, the messages, the printed PDF and the exported file. A
 * PromptScope stands in for the dialogs, so the answers, file names and preview path a click will
 * need have to be set before that click. The larger tests fill fkb with hundreds of cards to check
 * that a list read page by page shows the same cards in the same order as one read whole. Others
 * check that the screens and the database agree after points are redeemed or reversed.
 */
#include "MembersFixture.h"

#include "core/db/RowsModel.h"
#include "core/db/Transaction.h"
#include "members/CardQueries.h"
#include "core/ui/DateBox.h"
#include "members/ui/BirthdayQueryScreen.h"
#include "members/ui/IssuedCardQueryScreen.h"
#include "members/ui/PointsScreens.h"
#include "members/ui/TopUpQueryScreen.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"
#include "support/SheetAsShown.h"

#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTableView>
#include <QTableWidget>

namespace {

// Issues A001 (stored value, 300) and B001 (count card, 8). With the walk-in card the balance list
// starts at three cards, which is where the `+ 3` in the counts below comes from, and 300 + 8
// gives the 308 of the top-up test.
class CardQueryScreensTest : public MembersTest {
protected:
    void SetUp() override
    {
        MembersTest::SetUp();
        addType(QStringLiteral("金卡"), false);
        issue(storedValueForm(QStringLiteral("A001"), QStringLiteral("300")));
        CardIssueForm c = storedValueForm(QStringLiteral("B001"), QStringLiteral("8"));
        c.kind = CardKind::Count;
        issue(c);
    }
};

TEST_F(CardQueryScreensTest, IssuedCardsListPrintAndExport)
{
    PromptScope prompt;
    IssuedCardQueryScreen s;
    EXPECT_FALSE(s.branch->isEnabled()); // held to the operator's branch
    // Being disabled stops only the user: a combo box still takes setCurrentText from code, so the
    // test can search all branches.
    s.branch->setCurrentText(QStringLiteral("所有"));
    s.count->setChecked(true);
    s.findButton->click();
    ASSERT_EQ(s.grid->rowCount(), 1);
    EXPECT_EQ(s.grid->item(0, 0)->text(), QStringLiteral("B001"));
    EXPECT_EQ(s.grid->item(0, 2)->text(), QStringLiteral("8.00")); // money to the fen on both engines
    EXPECT_EQ(s.total->text(), QStringLiteral("1"));

    s.all->setChecked(true);
    // No card matches ZZ. The operator gets a message, and the total keeps the 1 of the search
    // before.
    s.cardBox->setText(QStringLiteral("ZZ"));
    s.findButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有您需要查询的数据!"));
    EXPECT_EQ(s.total->text(), QStringLiteral("1")); // the count keeps its value

    // The previous search found nothing, so the list is filled again before it is printed and
    // exported.
    s.cardBox->clear();
    s.findButton->click();
    prompt->previewPdf = folder->file(QStringLiteral("cards.pdf"));
    s.printButton->click();
    const QString printed = PdfText::text(prompt->previewPdf);
    EXPECT_TRUE(printed.contains(QStringLiteral("发卡报表")));
    EXPECT_TRUE(printed.contains(QStringLiteral("A001")));

    // The name is given without an ending, and the export adds .xls itself.
    const QString file = folder->file(QStringLiteral("members"));
    prompt->files.push_back(file);
    s.exportButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("数据已经导出"));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".xls")));
}

// The members' sheet writes each amount as the list shows it, on both engines.
TEST_F(CardQueryScreensTest, TheMembersSheetHoldsTheFiguresTheListShows)
{
    // Amounts finer than a fen, where rounding could differ between list and sheet: 0.005 and
    // 12.345 lie exactly halfway, and 1000.0001 must lose its last places. They are written
    // straight to the card after an ordinary issue for 1, in both the balance and the paid-in
    // column.
    for (const char *ye : {"0.005", "12.345", "1000.0001"}) {
        const QString card = QStringLiteral("C") + QString::fromLatin1(ye);
        issue(storedValueForm(card, QStringLiteral("1")));
        db::Query(server(), "update fkb set ye = :ye, cvalue = :cv where khkh = :k")
            .bind("ye", *Money::parse(QString::fromLatin1(ye)))
            .bind("cv", *Money::parse(QString::fromLatin1(ye)))
            .bind("k", card)
            .exec();
    }
    PromptScope prompt;
    IssuedCardQueryScreen s;
    s.branch->setCurrentText(QStringLiteral("所有"));
    s.all->setChecked(true);
    s.findButton->click();
    // The two cards of the fixture and the three added here must be in the list, or the comparison
    // below could pass without the difficult amounts.
    ASSERT_GE(s.grid->rowCount(), 5);
    const QString file = folder->file(QStringLiteral("members"));
    prompt->files.push_back(file);
    s.exportButton->click();
    expectSheetAsShown(file + QStringLiteral(".xls"), s.grid, {{0, 0}, {1, 1}, {2, 2}, {3, 3}});
}

TEST_F(CardQueryScreensTest, TopUpQueryOpensOnTodayAndPreviews)
{
    PromptScope prompt;
    TopUpQueryScreen s;
    EXPECT_EQ(s.from->text(), db::Query::dateText(QDate::currentDate()));
    // The screen opens on today, but the fixture's issues are booked on 2026-12-14, so both bounds
    // are set to that day.
    s.from->setText(QStringLiteral("2026-12-14"));
    s.to->setText(QStringLiteral("2026-12-14"));
    s.branch->setCurrentText(QStringLiteral("所有"));
    s.findButton->click();
    ASSERT_EQ(s.grid->model()->rowCount(), 2);
    // Amounts to the fen on both engines (PostgreSQL hands "154.0000" over).
    Money shown;
    // Formatting the cell's own value again to two places must give the same text. "154.0000"
    // would come back as "154.00" and fail.
    for (int r = 0; r < 2; ++r) {
        const QString cash = s.grid->model()->index(r, 3).data().toString();
        EXPECT_EQ(cash, Money::fromDbText(cash).toString(2));
        shown += Money::fromDbText(cash);
    }
    // The sum is taken from the cells themselves, 300 + 8, so the rows and the two total boxes are
    // checked separately against the same figure.
    EXPECT_EQ(shown.toPlainString(), QStringLiteral("308"));
    EXPECT_EQ(s.issueTotal->text(), QStringLiteral("308.00"));
    EXPECT_EQ(s.total->text(), QStringLiteral("308.00"));
    prompt->previewPdf = folder->file(QStringLiteral("topups.pdf"));
    s.previewButton->click();
    EXPECT_TRUE(PdfText::text(prompt->previewPdf).contains(QStringLiteral("充值查询报表")));
    // A date that cannot be read reaches the operator as a message quoting the text. The exception
    // that such a filter raises in the query must not escape from the click.
    s.from->setText(QStringLiteral("x"));
    s.findButton->click();
    EXPECT_TRUE(prompt->lastMessage().contains(QStringLiteral("x")));
}

// Every card of a large clinic: a page shows at once, the rest as the grid
// scrolls, and the print holds every card.
TEST_F(CardQueryScreensTest, BalancesShowAPageAndPrintEveryCard)
{
    PromptScope prompt;
    {
        // One transaction for all the inserts, so they are committed once and not 250 times.
        // Without the commit they would be rolled back.
        db::Transaction t(server());
        for (int i = 0; i < 250; ++i)
            db::Query(server(), QStringLiteral("insert into fkb(khkh, khmc, cvalue, ye) values(:k, :m, 10, 10)"))
                .bind(QStringLiteral("k"), QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')))
                .bind(QStringLiteral("m"), QStringLiteral("会员"))
                .exec();
        t.commit();
    }
    BalanceQueryScreen s;
    s.findButton->click();
    // The table holds 253 cards: 250 added, two issued and the walk-in card. Fewer than 252 rows
    // means the grid has read only a part of them.
    EXPECT_LT(s.grid->model()->rowCount(), 252);
    EXPECT_EQ(s.grid->model()->index(1, 0).data().toString(), QStringLiteral("A001")); // after the walk-in card
    EXPECT_EQ(s.grid->model()->index(1, 4).data().toString(), QStringLiteral("300.00"));
    EXPECT_TRUE(s.grid->isColumnHidden(2));
    prompt->previewPdf = folder->file(QStringLiteral("balances.pdf"));
    s.printButton->click();
    // C0249 is the last card by number and lies beyond the page the grid has read, so the print
    // must fetch the rest itself.
    EXPECT_TRUE(PdfText::text(prompt->previewPdf).contains(QStringLiteral("C0249")));
}

// Scrolled to its end in each of its orders, the balance list gives every card
// once, in the order one sorted statement gives, though many cards share an
// amount or a date or have none.
TEST_F(CardQueryScreensTest, BalancesInEachOrderScrollToEveryCardOnce)
{
    PromptScope prompt;
    {
        db::Transaction t(server());
        // A single prepared statement is bound anew for each card. Each turn of the loop therefore
        // has to set all five values, nulls included.
        db::Query ins(server(), QStringLiteral("insert into fkb(khkh, khmc, cvalue, ye, bkrq) values(:k, :m, :c, :y, :d)"));
        for (int i = 0; i < 450; ++i) {
            ins.bind(QStringLiteral("k"), QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0'))).bind(QStringLiteral("m"), QStringLiteral("会员"));
            // Paid-in amounts are only 0, 10 or 20, so about 150 cards share each one and the
            // order among them rests on the tie-break. Paging on the amount alone would skip or
            // repeat cards at a page boundary.
            ins.bind(QStringLiteral("c"), Money::fromInt(i % 3 * 10));
            // Every fifth card has no balance and the others have 0 to 3. Card 10 has none, card
            // 11 has 11 % 4 = 3.
            if (i % 5 == 0) ins.bindNull(QStringLiteral("y"));
            else ins.bind(QStringLiteral("y"), Money::fromInt(i % 4));
            // Every sixth card has no issue date and the others fall on 1 to 9 January. Card 10
            // gets 10 % 9 = 1, so 2 January.
            if (i % 6 == 0) ins.bindNull(QStringLiteral("d"));
            else ins.bind(QStringLiteral("d"), QDateTime(QDate(2026, 1, 1 + i % 9), QTime(9, 0)));
            ins.exec();
        }
        t.commit();
    }
    BalanceQueryScreen s;
    // Pairs each radio button with the order it should select, so a button wired to the wrong
    // order fails under its own caption.
    const QList<QPair<QRadioButton *, CardQueries::BalanceOrder>> orders{
        {s.byCard, CardQueries::BalanceOrder::Card},
        {s.byPaidIn, CardQueries::BalanceOrder::PaidIn},
        {s.byBalance, CardQueries::BalanceOrder::Balance},
        {s.byIssueDate, CardQueries::BalanceOrder::IssueDate}};
    for (const auto &[button, order] : orders) {
        SCOPED_TRACE(button->text().toStdString());
        CardQueries::BalanceFilter f;
        f.order = order;
        QStringList expected;
        // The reference order comes from one unpaged query with the same filter, read before the
        // screen searches.
        for (const Row &r : CardQueries::balances(server(), f).rows) expected << r.value(QStringLiteral("khkh"));
        button->setChecked(true);
        s.findButton->click();
        QAbstractItemModel *m = s.grid->model();
        // The first page is exactly one batch. The loop after it does what scrolling does, asking
        // for more until the model has no rows left.
        EXPECT_EQ(m->rowCount(), db::RowsModel::Batch);
        while (m->canFetchMore({})) m->fetchMore({});
        QStringList shown;
        for (int r = 0; r < m->rowCount(); ++r) shown << m->index(r, 0).data().toString();
        EXPECT_EQ(shown, expected);
        // A set drops repeats, so a card shown twice would bring the count below 453.
        EXPECT_EQ(QSet<QString>(shown.begin(), shown.end()).size(), 450 + 3); // and the walk-in card and the two issued
    }
}

// While the list is shown another workstation charges the first card shown
// and tops up one not read yet: in the orders those amounts make, the list
// scrolled to its end or read for a print gives each card once, in its place
// when shown, with the totals of that moment.
TEST_F(CardQueryScreensTest, BalanceOrdersStayAsShownWhileOthersChargeAndTopUp)
{
    PromptScope prompt;
    {
        db::Transaction t(server());
        db::Query ins(server(), QStringLiteral("insert into fkb(khkh, khmc, cvalue, ye) values(:k, :m, :c, :y)"));
        // The amounts 1000 to 1449 are all different and larger than those of the fixture's cards,
        // so C0449 comes first and the other added cards follow in falling order.
        for (int i = 0; i < 450; ++i)
            ins.bind(QStringLiteral("k"), QStringLiteral("C%1").arg(i, 4, 10, QLatin1Char('0')))
                .bind(QStringLiteral("m"), QStringLiteral("会员"))
                .bind(QStringLiteral("c"), Money::fromInt(1000 + i))
                .bind(QStringLiteral("y"), Money::fromInt(1000 + i))
                .exec();
        t.commit();
    }
    BalanceQueryScreen s;
    // The balance case scrolls the list to its end and the paid-in case reads it as a print does.
    // Each changes only its own column, so the first case leaves the order of the second
    // untouched.
    const struct {
        QRadioButton *button;
        QString column;
        bool print;
    } cases[] = {{s.byBalance, QStringLiteral("ye"), false}, {s.byPaidIn, QStringLiteral("cvalue"), true}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.column.toStdString());
        // The helper wants a card number to bind, so the condition compares with "-", a number no
        // card here has. The sum therefore covers the whole table.
        const auto sum = [&](const QString &column) {
            return money(QStringLiteral("select sum(%1) from fkb where khkh <> :k").arg(column), QStringLiteral("-"));
        };
        // Both sums and the expected order are taken before the other workstation writes. They are
        // the moment the screen must keep showing.
        const Money paidIn = sum(QStringLiteral("cvalue")), balance = sum(QStringLiteral("ye"));
        QStringList expected;
        CardQueries::BalanceFilter f;
        f.order = c.button == s.byBalance ? CardQueries::BalanceOrder::Balance : CardQueries::BalanceOrder::PaidIn;
        for (const Row &r : CardQueries::balances(server(), f).rows) expected << r.value(QStringLiteral("khkh"));
        ASSERT_EQ(expected.size(), 450 + 3);
        ASSERT_EQ(expected.first(), QStringLiteral("C0449"));

        c.button->setChecked(true);
        s.findButton->click();
        // Only the first batch has been read when the changes below arrive. With all rows already
        // in memory the test would prove nothing.
        ASSERT_EQ(s.list->rowCount(), db::RowsModel::Batch);
        onOtherWorkstation([&](db::Database &other) {
            // arg replaces both places marked %1, so the column is raised from its own current
            // value.
            const QString change = QStringLiteral("update fkb set %1 = %1 + :d where khkh = :k").arg(c.column);
            // C0449, already shown at the top, falls from 1449 to 0. In a list sorted afresh it
            // would turn up a second time near the end.
            db::Query(other, change).bind(QStringLiteral("d"), Money::fromInt(-1449)).bind(QStringLiteral("k"), "C0449").exec();
            // C0010, not read yet, rises from 1010 to 6010. Sorted afresh it would move ahead of
            // the rows already shown and be missed by further scrolling.
            db::Query(other, change).bind(QStringLiteral("d"), Money::fromInt(5000)).bind(QStringLiteral("k"), "C0010").exec();
        });
        // Confirms that the other workstation's changes, 5000 - 1449 = 3551 in all, are really
        // stored, so the unchanged list below is not due to a lost update.
        EXPECT_EQ(sum(c.column), (c.column == QStringLiteral("ye") ? balance : paidIn) + Money::fromInt(5000 - 1449));

        QStringList shown;
        if (c.print) {
            // Reads all rows the way a print needs them, without scrolling the grid first.
            for (const Row &r : s.list->allRows()) shown << r.value(QStringLiteral("khkh"));
        } else {
            while (s.list->canFetchMore({})) s.list->fetchMore({});
            for (int r = 0; r < s.list->rowCount(); ++r) shown << s.list->text(r, QStringLiteral("khkh"));
        }
        EXPECT_EQ(shown, expected);
        // The totals must match the sums taken before the change, so that they agree with the rows
        // listed above them.
        EXPECT_EQ(s.paidInTotal->text(), paidIn.shown());
        EXPECT_EQ(s.balanceTotal->text(), balance.shown());
    }
}

TEST_F(CardQueryScreensTest, RedeemThenReverseThroughTheScreens)
{
    PromptScope prompt;
    db::Query(server(), QStringLiteral("update fkb set kdhzjf = 80 where khkh = 'A001'")).exec();
    PointsRedemptionScreen r;
    r.cardBox->setText(QStringLiteral("A001"));
    r.findButton->click();
    EXPECT_EQ(r.redeemableBox->text(), QStringLiteral("80"));
    r.pointsBox->setText(QStringLiteral("30"));
    // Queues the yes for the confirmation that the redeem button asks for.
    prompt->answers.push_back(true);
    r.redeemButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("本次兑换积分为:30\n\r\n\r余积分：50\n\r\n\r    兑换成功!"));
    // A successful redemption empties the card box, so the next customer starts from a new query.
    EXPECT_TRUE(r.cardBox->text().isEmpty());

    RedemptionQueryScreen q;
    q.findButton->click();
    ASSERT_EQ(q.grid->rowCount(), 1);
    EXPECT_EQ(q.total->text(), QStringLiteral("30"));
    prompt->answers.push_back(true);
    // The test selects no row itself; the reversal applies to the only redemption listed.
    q.reverseButton->click();
    EXPECT_EQ(q.grid->rowCount(), 0); // gone from the valid list
    // The 30 points return to the card: 50 + 30 = 80.
    EXPECT_EQ(text(QStringLiteral("select kdhzjf from fkb where khkh = :k"), QStringLiteral("A001")).toDouble(), 80);
    q.reversed->setChecked(true);
    q.findButton->click();
    ASSERT_EQ(q.grid->rowCount(), 1);
    // Counts the dialogs so far. An unchanged count shows that the click on a reversed row neither
    // asked nor reported anything.
    const auto before = prompt->shown.size();
    q.reverseButton->click(); // a reversed row is not reversed again
    EXPECT_EQ(prompt->shown.size(), before);
}

// 兑换 spends the points of the card that 查询 found and checked, never of
// one typed over it afterwards.
TEST_F(CardQueryScreensTest, RedeemAsksForAQueryAfterTheCardWasRetyped)
{
    addType(QStringLiteral("密码卡"), true);
    CardIssueForm pw = storedValueForm(QStringLiteral("P001"), QStringLiteral("100"));
    pw.memberType = QStringLiteral("密码卡");
    pw.name = QStringLiteral("韩梅梅");
    issue(pw, QStringLiteral("2468"));
    // Gives every card 80 points, so P001 could well afford the 30. The refusal below can then
    // only come from the changed card number.
    db::Query(server(), QStringLiteral("update fkb set kdhzjf = 80")).exec();
    PromptScope prompt;
    PointsRedemptionScreen r;
    r.cardBox->setText(QStringLiteral("A001"));
    r.findButton->click();
    ASSERT_EQ(r.redeemableBox->text(), QStringLiteral("80"));
    // The card is retyped after the query, so the screen still holds A001 as the checked card and
    // its 80 points.
    r.cardBox->setText(QStringLiteral("P001"));
    r.pointsBox->setText(QStringLiteral("30"));
    r.redeemButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("会员卡号已改动，请先查询！"));
    EXPECT_EQ(text(QStringLiteral("select kdhzjf from fkb where khkh = :k"), QStringLiteral("P001")).toDouble(), 80);
    // The refusal must leave no trace: P001's points stay as they were and no redemption row is
    // written.
    EXPECT_EQ(count(QStringLiteral("select count(*) from jfdhmxb")), 0);

    // Queried with its password, the retyped card redeems under its own name.
    r.passwordBox->setText(QStringLiteral("2468"));
    r.findButton->click();
    prompt->answers.push_back(true);
    r.redeemButton->click();
    EXPECT_TRUE(prompt->lastMessage().endsWith(QStringLiteral("兑换成功!"))) << prompt->lastMessage().toStdString();
    // The 30 typed before the second query is still in its box, so P001 goes from 80 to 50 while
    // A001 keeps its 80.
    EXPECT_EQ(text(QStringLiteral("select kdhzjf from fkb where khkh = :k"), QStringLiteral("P001")).toDouble(), 50);
    EXPECT_EQ(text(QStringLiteral("select kdhzjf from fkb where khkh = :k"), QStringLiteral("A001")).toDouble(), 80);
    // The redemption row carries P001's own holder, not the name left from the query of A001.
    EXPECT_EQ(text(QStringLiteral("select khmc from jfdhmxb where khkh = :k"), QStringLiteral("P001")), QStringLiteral("韩梅梅"));
}

TEST_F(CardQueryScreensTest, BirthdayScreenOpensOnToday)
{
    PromptScope prompt;
    // A001 is given today as its birth date, so it is the one card due when the screen opens.
    db::Query(server(), QStringLiteral("update fkb set srcx = :d where khkh = 'A001'"))
        .bind(QStringLiteral("d"), QDate::currentDate())
        .exec();
    BirthdayQueryScreen s;
    // No search button is clicked: the screen fills its list and its count when it is created.
    EXPECT_EQ(s.grid->rowCount(), 1);
    EXPECT_EQ(s.countPanel->text(), QStringLiteral("1"));
    const QString file = folder->file(QStringLiteral("birthdays"));
    prompt->files.push_back(file);
    s.exportButton->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("数据已经导出"));
    EXPECT_TRUE(QFile::exists(file + QStringLiteral(".xls")));
}

}TEST_F(CardQueryScreensTest, TheThreeCardKindsStandTogether)
{
    // Checks the layout by the positions of the three buttons. x, y and geometry are relative to
    // the parent widget, so the comparison needs all three in the same parent.
    auto together = [](QWidget *screen, QRadioButton *all, QRadioButton *storedValue, QRadioButton *count) {
        // The window is made wide on purpose: a layout that shares out spare width would pull the
        // buttons apart here.
        screen->resize(1366, 700);
        // The screen has to be shown before positions are read, since layouts place their widgets
        // only then.
        screen->show();
        // Side by side on one line, no wider apart than a few characters.
        const int room = 3 * all->fontMetrics().horizontalAdvance(QStringLiteral("储"));
        EXPECT_EQ(all->y(), count->y());
        // The gap runs from the right edge of one button to the left edge of the next and may be
        // three characters wide, measured in the button's own font so that the limit follows the
        // font size.
        EXPECT_LE(storedValue->x() - all->geometry().right(), room);
        EXPECT_LE(count->x() - storedValue->geometry().right(), room);
    };
    {
        IssuedCardQueryScreen s;
        together(&s, s.all, s.storedValue, s.count);
    }
    {
        TopUpQueryScreen s;
        together(&s, s.all, s.storedValue, s.count);
    }
}


