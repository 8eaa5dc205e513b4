/*
 * Tests choosing a row from a query result and entering a line of text, without a person at the
 * dialog. setDialogRunner installs a callback that receives the dialog, works its widgets and
 * returns the result code the caller then acts on. The runner is shared state that outlasts a
 * test, so it has to be reset after use: the PickRow fixture does so in TearDown, the plain test
 * at its own end.
 */
#include "core/ui/PickRowDialog.h"

#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/ui/Prompt.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

class PickRow : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        db::createTable(server(), db::Table{"t_staff", {db::id("iid"), db::text("fwrbh"), db::text("fwr")}});
        // Two codes start with 0, one with 1 and none with 9, so the prefix alone selects the case
        // of many rows, one row or no row.
        for (auto [code, name] : {std::pair{"01", "张三"}, {"02", "李四"}, {"11", "王五"}})
            db::Query(server(), "insert into t_staff (fwrbh, fwr) values (:c, :n)").bind("c", code).bind("n", name).exec();
    }
    void TearDown() override
    {
        // Runs even when an ASSERT ends the test early. A runner left in place could refer to
        // locals of the finished test, such as the counter it captures by reference.
        setDialogRunner(nullptr);
        DbTest::TearDown();
    }
    std::optional<QSqlRecord> pick(const QString &prefix)
    {
        db::Query q(server(), "select * from t_staff where fwrbh like :p order by fwrbh");
        q.bind("p", prefix + "%");
        return PickRowDialog::pick(nullptr, q, {{"fwrbh", 120, "编号"}, {"fwr", 150, "姓名"}},
                                   QStringLiteral("没有您需要查询的数据!"));
    }
    PromptScope prompt;
};

} // namespace

TEST_F(PickRow, NoRowSaysSoAndOneRowIsTakenWithoutTheDialog)
{
    int shown = 0;
    // Would accept if called; the count staying at 0 shows that neither the empty nor the single
    // result opens a dialog.
    setDialogRunner([&](QDialog &) { ++shown; return int(QDialog::Accepted); });
    EXPECT_FALSE(pick("9").has_value());
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有您需要查询的数据!"));
    EXPECT_EQ(prompt->shown.last().title, QStringLiteral("提示"));
    auto one = pick("1");
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->value("fwr").toString(), QStringLiteral("王五"));
    EXPECT_EQ(shown, 0);
}

TEST_F(PickRow, EveryWayOfClosingTakesTheCurrentRow)
{
    enum Way { Button, DoubleClick, Enter };
    for (Way way : {Button, DoubleClick, Enter}) {
        setDialogRunner([way](QDialog &d) {
            // Holds only while the picker is the one dialog opened under this runner; the cast is
            // unchecked.
            auto &dlg = static_cast<PickRowDialog &>(d);
            EXPECT_EQ(dlg.windowTitle(), QStringLiteral("查询信息"));
            EXPECT_EQ(dlg.grid()->rowCount(), 2);
            EXPECT_EQ(dlg.grid()->horizontalHeaderItem(1)->text(), QStringLiteral("姓名"));
            EXPECT_EQ(dlg.grid()->columnWidth(0), 120);
            // Moves off the first row, so that "02" coming back proves the current row is taken
            // and not simply the first.
            dlg.grid()->setCurrentCell(1, 0);
            if (way == Button) dlg.chooseButton()->click();
            if (way == DoubleClick) emit dlg.grid()->cellDoubleClicked(1, 0);
            if (way == Enter) {
                QKeyEvent k(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, "\r");
                // Sent to the grid, not the dialog, so Enter must work from where the row is
                // selected.
                QApplication::sendEvent(dlg.grid(), &k);
            }
            EXPECT_EQ(dlg.result(), QDialog::Accepted) << way;
            return dlg.result();
        });
        auto row = pick("0");
        ASSERT_TRUE(row.has_value());
        EXPECT_EQ(row->value("fwrbh").toString(), QStringLiteral("02")) << way;
    }
}

TEST(TextEntryDialog, CancelGivesNothing)
{
    setDialogRunner([](QDialog &d) {
        auto &dlg = static_cast<TextEntryDialog &>(d);
        EXPECT_EQ(dlg.box()->text(), QStringLiteral("Edit1"));
        // Text is changed before rejecting, to show that an edit does not leak out of a cancelled
        // dialog.
        dlg.box()->setText(QStringLiteral("李四"));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(TextEntryDialog::ask(nullptr).has_value());
    setDialogRunner([](QDialog &d) {
        static_cast<TextEntryDialog &>(d).box()->setText(QStringLiteral("李四"));
        return int(QDialog::Accepted);
    });
    EXPECT_EQ(TextEntryDialog::ask(nullptr), QStringLiteral("李四"));
    // No fixture clears the runner here; the checks above are EXPECTs, which do not return on
    // failure, so this line is still reached.
    setDialogRunner(nullptr);
}
