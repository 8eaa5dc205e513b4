/*
 * Drives the appointment, technician and treatment item screens through their widgets and checks
 * the grid, the messages and the stored rows. A dialog that a screen opens goes to the function
 * set with setDialogRunner, which fills the boxes, presses the buttons and returns the dialog's
 * result, so no test waits for a user. PromptScope gathers the messages shown and supplies answers
 * to questions. The runner has to be set before the screen call that opens the dialog, and is
 * replaced when the next dialog needs other handling.
 */
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include "clinic/Appointments.h"
#include "clinic/Technicians.h"
#include "clinic/ui/AppointmentScreens.h"
#include "clinic/ui/StaffPickers.h"
#include "clinic/ui/TechnicianScreens.h"
#include "clinic/ui/TreatmentItemScreen.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTimeEdit>

namespace {

using db::Query;

// Gives the tests a current operator and a stored branch of the same name, 总店. The base SetUp
// comes first, because the insert needs the server connection it provides.
class StaffScreensTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        Session::current().OperatorBranch = QStringLiteral("总店");
        Session::current().OperatorId = QStringLiteral("01");
        Session::current().OperatorNameForRecords = QStringLiteral("小王");
        Query(server(), QStringLiteral("insert into x_fdmcb(fdmc) values('总店')")).exec();
    }
    void TearDown() override
    {
        // The runners capture locals of the test by reference, so the last one is dropped before
        // anything could call it after the test has ended.
        setDialogRunner(nullptr);
        DbTest::TearDown();
    }
    void pressEnter(QWidget *w) { QTest::keyClick(w, Qt::Key_Return); }
};

// Its search with nothing typed shows a page and reads on at the grid's end,
// every appointment once, as the charge screen's empty card box does.
TEST_F(StaffScreensTest, AppointmentPickerShowsAPageAndReadsOnAtItsEnd)
{
    // Time and card number both rise with i, one minute a row from 08:00 to 11:49, so order by
    // time and order of insertion give the same list, N0 to N229.
    for (int i = 0; i < 230; ++i)
        db::Query(server(), QStringLiteral("insert into x_yyb(djh, khkh, sfjs, yysj, drq, fdmc) values(:d, :k, '否', :t, :r, '总店')"))
            .bind(QStringLiteral("d"), QStringLiteral("YY%1").arg(i, 3, 10, QChar(u'0')))
            .bind(QStringLiteral("k"), QStringLiteral("N%1").arg(i))
            .bind(QStringLiteral("t"), QDateTime(QDate(2020, 1, 2), QTime(8, 0).addSecs(60 * i)))
            .bind(QStringLiteral("r"), QDate(2020, 1, 2))
            .exec();
    PromptScope prompt;
    // Goes to the grid's end several times: rows read on move the scroll bar's maximum, so it is
    // asked for anew in each round, and processEvents lets the grid react in between. Five rounds
    // are an upper bound. Column 1 holds the card number, and the list returned shows both gaps
    // and repeats.
    const auto shown = [](const AppointmentPickerDialog &d) {
        for (int pages = 0; pages < 5; ++pages) {
            d.grid()->verticalScrollBar()->setValue(d.grid()->verticalScrollBar()->maximum());
            QApplication::processEvents();
        }
        QStringList cards;
        for (int r = 0; r < d.grid()->rowCount(); ++r) cards << d.grid()->item(r, 1)->text();
        return cards;
    };
    QStringList all;
    for (int i = 0; i < 230; ++i) all << QStringLiteral("N%1").arg(i);
    AppointmentPickerDialog d(Appointments::offered(server(), QString()));
    // The dialog is sized and shown so that the grid gets a laid-out height; without one its
    // scroll bar has no dependable range to move through.
    d.resize(760, 440);
    d.show();
    QApplication::processEvents();
    EXPECT_EQ(d.grid()->rowCount(), PickLists::PageRows);
    EXPECT_EQ(shown(d), all);
    // The rows lie in 2020 while the from box opens on today, so both days are emptied to let the
    // search find them.
    d.fromBox()->setText(QString());
    d.toBox()->setText(QString());
    d.searchButton()->click();
    EXPECT_EQ(d.grid()->rowCount(), PickLists::PageRows);
    EXPECT_EQ(shown(d), all);
}

// The picker first shows the rows its caller passes, here one that is in no table. A search then
// puts its own result in their place, chosen by the days and the open or finished button.
TEST_F(StaffScreensTest, AppointmentPickerOpensOnTheCallersRowsAndSearchesItsOwnWay)
{
    // YY1 is finished (是) and YY2 open (否), both on a past day, so each filter set below has a row
    // it must leave out.
    for (const auto &[djh, card, finished] : {std::tuple{"YY1", "K1", "是"}, std::tuple{"YY2", "K2", "否"}}) {
        Appointment a;
        a.djh = djh; a.khkh = card; a.day = QStringLiteral("2020-01-02"); a.sfjs = finished; a.fdmc = QStringLiteral("总店");
        ASSERT_TRUE(Appointments::save(server(), a, QStringLiteral("op"), QStringLiteral("001")).refusal.isEmpty());
    }
    PromptScope prompt;
    Rows callers{{{QStringLiteral("khkh"), QStringLiteral("C9")}, {QStringLiteral("djh"), QStringLiteral("X")}}};
    AppointmentPickerDialog d(callers);
    ASSERT_EQ(d.grid()->rowCount(), 1);
    EXPECT_EQ(d.grid()->item(0, 1)->text(), QStringLiteral("C9"));
    EXPECT_EQ(d.fromBox()->text(), QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_TRUE(d.openButton()->isChecked());

    d.searchButton()->click(); // today's open ones: none
    EXPECT_EQ(d.grid()->rowCount(), 0);
    // With no row there is nothing to choose, so Enter must not accept the dialog. 0 is the result
    // a dialog starts with.
    pressEnter(d.grid());
    EXPECT_EQ(d.result(), 0); // still open

    // Empty days lift the limit on the date; the finished button then leaves YY1 as the one match.
    d.fromBox()->setText(QString());
    d.toBox()->setText(QString());
    d.finishedButton()->setChecked(true);
    d.searchButton()->click();
    ASSERT_EQ(d.grid()->rowCount(), 1);
    EXPECT_EQ(d.chosen()->value(QStringLiteral("djh")), QStringLiteral("YY1"));
    pressEnter(d.grid());
    EXPECT_EQ(d.result(), int(QDialog::Accepted));

    // The dialog object outlives its acceptance, so the search can still be pressed. Month 99 is
    // reported through the prompt with the typed text quoted.
    d.fromBox()->setText(QStringLiteral("2020-99-01"));
    d.searchButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("'2020-99-01' 不是有效的日期"));
}

// Add, modify, query and delete run in one test, each step working on the row the one before it
// left in the grid.
TEST_F(StaffScreensTest, AppointmentEditorAddsStaysReadyAndModifiesAndCloses)
{
    // The record has an empty card number, so looking up its 138 yields the record's own number
    // BL7 and the member type 无卡会员.
    Query(server(), QStringLiteral("insert into y_dzblb(dzblbh, kh, xm, lxdh, xb, addr) values('BL7', '', '李雷', '138', '男', '路')"))
        .exec();
    Query(server(), QStringLiteral("insert into x_jsb(jsbh, jsxm) values('J1', '张')")).exec();
    PromptScope prompt;
    AppointmentScreen screen;
    EXPECT_EQ(screen.finishedBox()->currentText(), QStringLiteral("否"));
    EXPECT_FALSE(screen.branchBox()->isEnabled());

    QString firstNumber, secondNumber;
    // Stands in for the user at the add editor. After a save the editor stays open with an empty
    // card box and a fresh number, so the runner itself ends the add by returning Rejected.
    setDialogRunner([&](QDialog &d) {
        auto &e = dynamic_cast<AppointmentEditorDialog &>(d);
        firstNumber = e.number();
        e.cardBox()->setText(QStringLiteral("138"));
        e.cardButton()->click(); // no card: found through the medical records
        EXPECT_EQ(e.cardBox()->text(), QStringLiteral("BL7"));
        EXPECT_EQ(e.memberType(), QStringLiteral("无卡会员"));
        // The number box also takes a name: the button turns 张 into J1.
        e.technicianNumberBox()->setText(QStringLiteral("张"));
        e.technicianButton()->click();
        EXPECT_EQ(e.technicianNumberBox()->text(), QStringLiteral("J1"));
        e.timeBox()->setTime(QTime(10, 15));
        e.saveButton()->click();
        secondNumber = e.number();
        EXPECT_TRUE(e.cardBox()->text().isEmpty());
        return int(QDialog::Rejected);
    });
    screen.addAppointment();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("新增成功！"));
    // The number is YY, then the day as yyMMdd, then 01, which matches the OperatorId given in
    // SetUp.
    EXPECT_TRUE(firstNumber.startsWith(QStringLiteral("YY") + QDate::currentDate().toString(QStringLiteral("yyMMdd")) + "01"));
    EXPECT_NE(firstNumber, secondNumber);
    ASSERT_EQ(screen.grid()->rowCount(), 1);
    EXPECT_EQ(screen.countLabel()->text(), QStringLiteral("1"));

    // Replaces the add runner, which would type in a new appointment. Here the save closes the
    // editor, so the runner passes on the result the dialog already has.
    setDialogRunner([&](QDialog &d) {
        auto &e = dynamic_cast<AppointmentEditorDialog &>(d);
        EXPECT_FALSE(e.resetButton()->isVisible());
        // 10:15 was set in the first editor, so finding it here shows that the time was stored and
        // read back.
        EXPECT_EQ(e.timeBox()->time(), QTime(10, 15));
        e.finishedBox()->setCurrentText(QStringLiteral("是"));
        e.saveButton()->click();
        return d.result();
    });
    screen.modifyCurrent();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功！"));
    EXPECT_EQ(screen.grid()->rowCount(), 0); // finished, no longer listed under "否"
    // 所有 lifts the filter on the state, which brings the finished row back into the grid for the
    // delete to act on.
    screen.finishedBox()->setCurrentText(QStringLiteral("所有"));
    screen.runQuery();
    ASSERT_EQ(screen.grid()->rowCount(), 1);
    screen.deleteCurrent();
    EXPECT_EQ(screen.grid()->rowCount(), 0);
    screen.deleteCurrent(); // nothing to do on an empty list
}

TEST_F(StaffScreensTest, TechnicianEditorOffersTypedValuesAndAddsUnderAChangedNumber)
{
    PromptScope prompt;
    TechnicianScreen screen;
    EXPECT_EQ(screen.fromBox()->text(), QDate::currentDate().addDays(-90).toString(QStringLiteral("yyyy-MM-dd")));
    setDialogRunner([&](QDialog &d) {
        auto &e = dynamic_cast<TechnicianEditorDialog &>(d);
        e.edit(QStringLiteral("jsbh"))->setText(QStringLiteral("J1"));
        e.edit(QStringLiteral("jsxm"))->setText(QStringLiteral("张三"));
        e.combo(QStringLiteral("xl"))->setCurrentText(QStringLiteral("硕士"));
        e.saveButton()->click();
        // The combo is filled again after the save, so the value typed a moment ago is now the
        // first choice. The emptied number box shows that the editor is ready for the next
        // technician.
        EXPECT_EQ(e.combo(QStringLiteral("xl"))->findText(QStringLiteral("硕士")), 0);
        EXPECT_TRUE(e.edit(QStringLiteral("jsbh"))->text().isEmpty());
        return int(QDialog::Rejected);
    });
    screen.addTechnician();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("新增成功！"));
    ASSERT_EQ(screen.grid()->rowCount(), 1);

    // Taken inside the runner, where the dialog is at hand; a result of 0 right after the save
    // means it was not accepted.
    bool stillOpen = false;
    setDialogRunner([&](QDialog &d) {
        auto &e = dynamic_cast<TechnicianEditorDialog &>(d);
        EXPECT_EQ(e.combo(QStringLiteral("xl"))->currentText(), QStringLiteral("硕士"));
        // Saving the opened J1 as J2 adds a technician instead of renaming one: J1 stays, the grid
        // goes from one row to two, and the editor stays open as it does after an add.
        e.edit(QStringLiteral("jsbh"))->setText(QStringLiteral("J2"));
        e.saveButton()->click();
        stillOpen = d.result() == 0;
        return d.result();
    });
    screen.modifyCurrent();
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(screen.grid()->rowCount(), 2);

    // The answer must be in place before the delete asks its question. True confirms it, and one
    // of the two rows goes.
    prompt->answers = {true};
    screen.deleteCurrent();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除选择的这条记录吗？"));
    EXPECT_EQ(screen.grid()->rowCount(), 1);
}

// The row is changed, and in the second half deleted, while the editor is open on it. A change
// leaves the editor open with the newer values; a deletion closes it.
TEST_F(StaffScreensTest, TechnicianEditorShowsATechnicianChangedElsewhereAsItIsNowAndClosesOnADeletedOne)
{
    PromptScope prompt;
    Technician j1;
    j1.jsbh = "J1";
    j1.jsxm = "张三";
    j1.fdmc = "总店";
    // Stored before the screen is built, which lists it without a query being pressed.
    ASSERT_TRUE(Technicians::save(server(), j1, QDate::currentDate()).refusal.isEmpty());
    TechnicianScreen screen;
    ASSERT_EQ(screen.grid()->rowCount(), 1);

    QStringList seen;
    setDialogRunner([&](QDialog &d) {
        auto &e = dynamic_cast<TechnicianEditorDialog &>(d);
        // Another workstation saves the phone meanwhile.
        const Row stored = Technicians::list(server(), {"", "", "", "", "所有"}).value(0);
        // Starts from j1 as first stored, so the phone is the one difference. Opened names the row
        // by its id and number, as an editor that had opened it would.
        Technician theirs = j1;
        theirs.tell = "138";
        Technicians::save(server(), theirs, QDate::currentDate(),
                          Technicians::Opened{stored.value("iid").toLongLong(), stored.value("jsbh")});
        // This save meets the newer row. It is refused and the boxes are loaded again: the phone
        // becomes 138 and the typed name falls back to 张三.
        e.edit(QStringLiteral("jsxm"))->setText(QStringLiteral("张三丰"));
        e.saveButton()->click();
        seen << prompt->lastMessage() << e.edit(QStringLiteral("tell"))->text() << e.edit(QStringLiteral("jsxm"))->text();
        // The reload discarded the name, so it is typed again. The editor now works from the
        // present row, and the second save passes.
        e.edit(QStringLiteral("jsxm"))->setText(QStringLiteral("张三丰"));
        e.saveButton()->click();
        seen << prompt->lastMessage();
        return d.result();
    });
    screen.modifyCurrent();
    EXPECT_EQ(seen, (QStringList{"技师J1刚被其他工作站修改过，不能保存！现在显示的是修改后的内容，请重新修改。", "138", "张三",
                                 "修改成功！"}));
    const Rows rows = Technicians::list(server(), {"", "", "", "", "所有"});
    ASSERT_EQ(rows.size(), 1);
    // Both halves must be there: the name from this editor and the phone from the other
    // workstation.
    EXPECT_EQ(rows[0].value("jsxm") + rows[0].value("tell"), QStringLiteral("张三丰138"));

    // -1 is neither Accepted nor Rejected, so the check below fails if the runner was not called.
    int result = -1;
    setDialogRunner([&](QDialog &d) {
        auto &e = dynamic_cast<TechnicianEditorDialog &>(d);
        // The row goes while the editor is open. There is nothing left to load, so the refused
        // save closes the editor as rejected, and the grid is empty afterwards.
        Query(server(), QStringLiteral("delete from x_jsb")).exec();
        e.saveButton()->click();
        result = d.result();
        return d.result();
    });
    screen.modifyCurrent();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("技师J1已被其他工作站删除，不能保存！"));
    EXPECT_EQ(result, int(QDialog::Rejected));
    EXPECT_EQ(screen.grid()->rowCount(), 0);
    // The table is read directly, to show that the refused save did not put the deleted technician
    // back.
    EXPECT_TRUE(Technicians::list(server(), {"", "", "", "", "所有"}).isEmpty());
}

TEST_F(StaffScreensTest, TreatmentItemAddDialogFillsPinyinAndOffersTheNewCategory)
{
    PromptScope prompt;
    TreatmentItemScreen screen;
    setDialogRunner([&](QDialog &d) {
        auto &e = dynamic_cast<TreatmentItemDialog &>(d);
        e.categoryBox()->setCurrentText(QStringLiteral("理疗"));
        // The pinyin box follows the name: b and g for 拔罐, with A1 carried over unchanged.
        e.nameBox()->setText(QStringLiteral("拔罐A1"));
        EXPECT_EQ(e.pinyinBox()->text(), QStringLiteral("bgA1"));
        e.discountBox()->setCurrentText(QStringLiteral("否"));
        // Typed key by key, since setText would bypass a check made on typing. The minus and the x
        // are dropped, which leaves 12.5.
        QTest::keyClicks(e.priceBox(), QStringLiteral("-1x2.5"));
        EXPECT_EQ(e.priceBox()->text(), QStringLiteral("12.5"));
        // An emptied price is accepted and stored as zero, which the grid check below reads back.
        e.priceBox()->clear();
        e.saveButton()->click();
        EXPECT_EQ(e.categoryBox()->findText(QStringLiteral("理疗")), 0);
        EXPECT_TRUE(e.priceBox()->text().isEmpty());
        return int(QDialog::Rejected);
    });
    screen.addItems();
    ASSERT_EQ(screen.grid()->rowCount(), 1);
    EXPECT_EQ(screen.grid()->item(0, 3)->text(), QStringLiteral("0.00")); // a price shows two decimals at least
    EXPECT_EQ(screen.countLabel()->text(), QStringLiteral("总记录数：1"));
    // A successful add shows no message here, unlike the 新增成功！ of the appointment and technician
    // editors.
    EXPECT_TRUE(prompt->messages().isEmpty());
}

} // namespace
