/*
 * Drives the parameter, phrase and operator log screens through their own widgets, then checks the
 * settings, the server tables and the grids. Messages are read back through the prompt member,
 * which keeps the last one shown. Several checks build a second object after a save, because only
 * a fresh one shows that the value was stored and not just held in memory.
 */
#include "admin/ui/BasicParametersDialog.h"
#include "admin/ui/OperatorLogScreen.h"
#include "admin/ui/StockPhrasesScreen.h"
#include "core/db/Query.h"
#include "core/ui/DateBox.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

using db::Query;

namespace {

class ParameterScreensTest : public DbTest {
protected:
    PromptScope prompt;
};

TEST_F(ParameterScreensTest, BasicParametersWritesThePaperAgainOnlyWhenItDiffers)
{
    // Lines per page start at 200 each time, so choice 3 is the case where nothing differs, while
    // 2 must turn them into 10 and 1 into 280.
    struct Case {
        const char *choice;
        const char *lines;
    } cases[] = {{"2", "10"}, {"3", "200"}, {"1", "280"}};
    for (const Case &c : cases) {
        settings->PaperChoice = QString::fromLatin1(c.choice);
        settings->StockDocLinesPerPage = QStringLiteral("200");
        // Building the dialog is enough to correct the setting; nothing is clicked or saved.
        BasicParametersDialog d;
        EXPECT_EQ(settings->StockDocLinesPerPage, QString::fromLatin1(c.lines)) << c.choice;
        // A new Settings object reads the stored value, not the one in the shared object.
        EXPECT_EQ(Settings().StockDocLinesPerPage, QString::fromLatin1(c.lines)) << c.choice;
        EXPECT_EQ(d.pages()->currentIndex(), 1);
        EXPECT_FALSE(d.pages()->isTabVisible(0));
        EXPECT_FALSE(d.pages()->isTabVisible(2));
    }

    // Has to be set before the dialog is built, which is when the box takes its state.
    settings->PrintOnSave = QStringLiteral("是");
    BasicParametersDialog d;
    ASSERT_TRUE(d.printOnSaveBox()->isChecked());
    d.printOnSaveBox()->click();
    // The click writes the setting at once, without a save. The trailing space is part of the
    // stored value and the comparison is exact.
    EXPECT_EQ(settings->PrintOnSave, QStringLiteral("否 "));
    d.companyBox()->clear();
    d.saveCompany();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("保存成功！"));
    // An empty company name is accepted, not refused.
    EXPECT_TRUE(settings->CompanyName.isEmpty());

    // The hidden staff list stores the name's initials and a hashed password.
    d.staffBox(0)->setText(QStringLiteral("07"));
    d.staffBox(1)->setText(QStringLiteral("张三"));
    d.staffBox(2)->setText(QStringLiteral("12"));
    d.staffBox(3)->setText(QStringLiteral("12"));
    d.saveStaff();
    EXPECT_TRUE(d.staffBox(0)->text().isEmpty());
    Query q(server(), QStringLiteral("select pyzjh, mm from tb_ygxxb where ygbh = '07'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("pyzjh")), QStringLiteral("zs"));
    EXPECT_NE(q.text(QStringLiteral("mm")), QStringLiteral("12"));
}

TEST_F(ParameterScreensTest, StockPhrasesGridFollowsTheSavedCategory)
{
    StockPhrasesScreen s;
    s.categoryBox()->setEditText(QStringLiteral("籍贯"));
    s.phraseBox()->setText(QStringLiteral("广州"));
    s.save();
    s.categoryBox()->setEditText(QStringLiteral("自定"));
    s.phraseBox()->setText(QStringLiteral("其它"));
    s.save();
    EXPECT_TRUE(s.phraseBox()->text().isEmpty());
    // Two phrases are stored by now, but after a save the grid shows only the category just saved;
    // showAll brings back both.
    ASSERT_EQ(s.grid()->rowCount(), 1);
    EXPECT_EQ(s.grid()->item(0, 0)->text(), QStringLiteral("自定"));
    s.showAll();
    EXPECT_EQ(s.grid()->rowCount(), 2);

    SectionTitlesScreen t;
    EXPECT_EQ(t.titleBox(0)->text(), QStringLiteral("主诉"));
    t.titleBox(2)->clear();
    t.save();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("保存成功！"));
    // A cleared title stays empty in a new screen and is not filled with a default on loading.
    EXPECT_TRUE(SectionTitlesScreen().titleBox(2)->text().isEmpty());
}

TEST_F(ParameterScreensTest, OperatorLogScreenQueriesTheDays)
{
    // Dated today, so the first query finds it with the date boxes left as they open.
    Query(server(), QStringLiteral("insert into yhczrz(yhmc, sbsj, drq) values('管理员', '登录时间：08:00:00', :d)"))
        .bind(QStringLiteral("d"), QDate::currentDate())
        .exec();
    OperatorLogScreen s;
    s.query();
    EXPECT_EQ(s.grid()->rowCount(), 1);
    // Starting tomorrow leaves today's row out, and the grid must be emptied, not keep the earlier
    // result.
    s.fromBox()->setDate(QDate::currentDate().addDays(1));
    s.query();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有查询到您需要的数据！"));
    EXPECT_EQ(s.grid()->rowCount(), 0);
    s.toBox()->setText(QString());
    s.query();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("日期不能为空！"));

    // A date picked for the start moves on to the end box; a cancelled pick stays.
    s.show();
    // The invalid date plays the cancelled pick. It runs first, while the end box has not yet been
    // given the focus by a successful one.
    for (const QDate &picked : {QDate(), QDate(2026, 3, 1)}) {
        DateBox::setPicker([picked](QWidget *, const QDate &) { return picked; });
        s.fromBox()->edit()->setFocus();
        s.fromBox()->pick();
        EXPECT_EQ(s.focusWidget() == s.toBox()->edit(), picked.isValid());
    }
    EXPECT_EQ(s.fromBox()->date(), QDate(2026, 3, 1));
    // The picker is static and would otherwise carry over into later tests.
    DateBox::setPicker(nullptr);
}

} // namespace
