/*
 * Exercises the goods editor and the pickers for goods and stock against the test database. Some
 * tests build a dialog and work its widgets directly; others call a static pick function, and the
 * runner set beforehand then acts as the user and decides the result. What a save or a tick wrote
 * is read back from the tables. The session is shared state: operator id, operator branch and
 * workstation id steer automatic codes, the choice of branch and the marks, so they are set before
 * the step that depends on them.
 */
#include "InventoryFixture.h"

#include "support/ScriptedPrompt.h"

#include "core/Session.h"
#include "core/Workstation.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/ui/Prompt.h"
#include "inventory/ui/GoodsEditorDialog.h"
#include "inventory/ui/GoodsPickerDialog.h"
#include "inventory/ui/StockPickerDialog.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTest>
#include <QTreeWidget>

namespace {

class GoodsDialogsTest : public InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        for (const char *b : {"总店", "分店"})
            db::Query(server(), "insert into x_fdmcb(fdmc) values(:f)").bind("f", b).exec();
        // Automatic codes begin with this id, so the first one is 00200001. The branch 所有 leaves
        // the operator free to choose a branch; tests on branch rights narrow it.
        Session::current().OperatorId = QStringLiteral("002");
        Session::current().OperatorBranch = QStringLiteral("所有");
    }
    void TearDown() override
    {
        setDialogRunner(nullptr);
        InventoryTest::TearDown();
    }
    // Tests index Goods::all by this order: A1 is 0, B1 is 1 and C2 is 2. The first two belong to
    // 总店 by default and the third to 分店, so a search in one branch differs from a search in both.
    void seed()
    {
        add(form(QStringLiteral("A1"), QStringLiteral("艾叶")));
        add(form(QStringLiteral("B1"), QStringLiteral("火罐")));
        add(form(QStringLiteral("C2"), QStringLiteral("纱布"), QStringLiteral("分店")));
    }
    // Rows the server connection inserts, updates or deletes while `act` runs.
    qint64 rowsWritten(const std::function<void()> &act)
    {
        // PostgreSQL's view counts the writes of the current transaction per table, and coalesce
        // covers a sum over no rows. SQLite's total_changes() runs on from the opening of the
        // connection. The result is therefore the difference of two readings, so earlier writes do
        // not count.
        const QString sql = server().engine() == db::Engine::PostgreSQL
                                ? QStringLiteral("select coalesce(sum(n_tup_ins + n_tup_upd + n_tup_del), 0) "
                                                 "from pg_stat_xact_user_tables")
                                : QStringLiteral("select total_changes()");
        auto written = [&] {
            db::Query q(server(), sql);
            return db::scalarInt(q.exec());
        };
        // One transaction has to span both readings and act, because PostgreSQL's counters here
        // cover the current transaction alone. It is committed, so what act wrote stays for later
        // checks.
        db::Transaction t(server());
        const qint64 before = written();
        act();
        const qint64 after = written();
        t.commit();
        return after - before;
    }
    PromptScope prompt;
};

TEST_F(GoodsDialogsTest, EditorCreatesRecordsOneAfterAnotherAndClosesAfterAChange)
{
    category(4, 0, QStringLiteral("耗材"));
    GoodsEditorDialog d;
    d.ini();
    EXPECT_EQ(d.branch()->currentText(), QStringLiteral("所有"));
    EXPECT_TRUE(d.branch()->isEnabled());
    d.setCategory({QStringLiteral("耗材"), 4, QStringLiteral("所有"), 0});
    int saves = 0;
    d.onSaved = [&] { ++saves; };
    d.autoCode()->click();
    EXPECT_EQ(d.code()->text(), QStringLiteral("00200001"));
    d.name()->setText(QStringLiteral("纱布"));
    d.unit()->setCurrentText(QStringLiteral("包"));
    d.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("分店名称，不能为所有！"));
    d.branch()->setCurrentText(QStringLiteral("分店"));
    d.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("新增成功！"));
    EXPECT_EQ(saves, 1);
    // Emptied for the next record of the same category; the new unit is offered.
    EXPECT_EQ(d.code()->text(), QString());
    // The drawn code is emptied along with the visible one, so it cannot stick to the next record.
    EXPECT_EQ(d.automaticCode(), QString());
    EXPECT_EQ(d.categoryCaption()->text(), QStringLiteral("耗材"));
    EXPECT_GE(d.unit()->findText(QStringLiteral("包")), 0);
    // Joined without separators: code 00200001, drawn code 00200001, 耗材, 分店 and category id 4.
    EXPECT_EQ(column("dd_spmcb", "spbh || zdspbh || lb || fdmc || jiid"), QStringList{QStringLiteral("0020000100200001耗材分店4")});

    GoodsEditorDialog change;
    change.ini();
    change.load(Goods::all(server()).first());
    // Loading an existing record locks its code and its branch, which together tell goods apart;
    // prices and flags stay open to change.
    EXPECT_TRUE(change.code()->isReadOnly());
    EXPECT_FALSE(change.autoCode()->isEnabled());
    EXPECT_FALSE(change.branch()->isEnabled());
    EXPECT_TRUE(change.categoryCaption()->isHidden());
    EXPECT_EQ(change.branch()->currentText(), QStringLiteral("分店"));
    // The first editor was given no price, and the box shows a bare 0. The record read back below
    // carries two decimals, so 2.5 returns as 2.50.
    EXPECT_EQ(change.purchasePrice()->text(), QStringLiteral("0"));
    change.salePrice()->setText(QStringLiteral("2.5"));
    change.stocked()->setCurrentText(QStringLiteral("否"));
    change.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功！"));
    EXPECT_EQ(change.result(), QDialog::Accepted);
    EXPECT_EQ(column("dd_spmcb", "sfkc || zdspbh"), QStringList{QStringLiteral("否00200001")});
    EXPECT_EQ(Goods::all(server()).first().xsdj.toString(), QStringLiteral("2.50"));
}

// The editor shows the record as another workstation left it, for the user
// to change again; a record deleted meanwhile closes the editor, not created again.
TEST_F(GoodsDialogsTest, EditorOfARecordChangedOrDeletedElsewhereShowsItAsItIsNow)
{
    seed();
    int refreshed = 0;
    GoodsEditorDialog d;
    d.ini();
    d.load(Goods::all(server()).first());
    d.onSaved = [&] { ++refreshed; };
    db::Query(server(), "update dd_spmcb set spmc = '陈艾', xsdj = 9 where spbh = 'A1'").exec();
    d.salePrice()->setText(QStringLiteral("12"));
    d.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("商品A1刚被其他工作站修改过，不能保存！现在显示的是修改后的内容，请重新修改。"));
    // The reload replaces what the user typed: the 12 is dropped in favour of the stored 9.
    EXPECT_EQ(d.name()->text(), QStringLiteral("陈艾"));
    EXPECT_EQ(d.salePrice()->text(), QStringLiteral("9"));
    // onSaved runs although the save was refused, so a list behind the editor can pick up the
    // other workstation's change.
    EXPECT_EQ(refreshed, 1);
    // The reloaded record is the new basis for comparison, so the same entry now goes through and
    // the other workstation's name survives.
    d.salePrice()->setText(QStringLiteral("12"));
    d.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功！"));
    EXPECT_EQ(column("dd_spmcb", "spmc", "spbh = 'A1'"), QStringList{QStringLiteral("陈艾")});
    EXPECT_EQ(Goods::all(server()).first().xsdj.toString(), QStringLiteral("12.00"));

    GoodsEditorDialog gone;
    gone.ini();
    gone.load(Goods::all(server()).at(1));
    Goods::removeOne(server(), Goods::all(server()).at(1));
    gone.name()->setText(QStringLiteral("新火罐"));
    gone.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("商品B1已被其他工作站删除，不能保存！"));
    EXPECT_EQ(gone.result(), QDialog::Rejected);
    EXPECT_EQ(count("dd_spmcb", "spbh = 'B1'"), 0);
    EXPECT_EQ(count("dd_kcb", "spbh = 'B1'"), 0);
}

// Typed as a user would: Enter after each box goes on to the next, past the
// "自动生成编号" button beside the code, which Enter never presses.
TEST_F(GoodsDialogsTest, EnterGoesFromBoxToBoxPastTheAutomaticCodeButton)
{
    GoodsEditorDialog d;
    d.ini();
    d.setCategory({QStringLiteral("耗材"), 4, QStringLiteral("所有"), 0});
    int generated = 0;
    QObject::connect(d.autoCode(), &QPushButton::clicked, &d, [&] { ++generated; });
    d.show();
    // Without an active window there is no focus widget, and the key events below would have no
    // target.
    QApplication::setActiveWindow(&d);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&d));

    // The expected path in order, with the text typed at each stop; an empty text means Enter
    // alone. The memo is missing here because Enter does not leave it, and the loop handles it
    // separately.
    const struct {
        QWidget *box;
        const char *typed;
    } order[] = {{d.code(), "A01"},        {d.name(), "艾条"},      {d.spec(), "大号"},
                 {d.unit(), "盒"},         {d.purchasePrice(), "3"}, {d.salePrice(), "5"},
                 {d.stocked(), ""},        {d.discount(), ""},       {d.branch(), "总店"}};
    d.code()->setFocus();
    for (const auto &step : order) {
        SCOPED_TRACE(step.box->metaObject()->className());
        // A box can pass its focus to another widget through a focus proxy, and Qt then reports
        // that widget as focused.
        ASSERT_EQ(QApplication::focusWidget(), step.box->focusProxy() ? step.box->focusProxy() : step.box);
        for (const QChar ch : QString::fromUtf8(step.typed)) {
            // Chinese characters have no key code of their own, so the text travels in an event
            // with Key_unknown.
            QKeyEvent k(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(ch));
            QApplication::sendEvent(QApplication::focusWidget(), &k);
        }
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The memo between the prices and the flags keeps Enter as a new line; Tab leaves it.
        if (step.box == d.salePrice()) {
            ASSERT_EQ(QApplication::focusWidget(), d.remark());
            QTest::keyClick(d.remark(), Qt::Key_Tab);
        }
    }
    EXPECT_EQ(QApplication::focusWidget(), d.saveButton());
    EXPECT_EQ(generated, 0);
    // Enter in a dialog presses its default button when the focused box leaves the key unhandled.
    EXPECT_FALSE(d.autoCode()->isDefault());
    EXPECT_EQ(d.code()->text(), QStringLiteral("A01"));
    EXPECT_EQ(d.name()->text(), QStringLiteral("艾条"));
    EXPECT_EQ(d.salePrice()->text(), QStringLiteral("5"));

    // Tab still reaches the button, and Enter there generates a code.
    d.code()->setFocus(Qt::TabFocusReason);
    QTest::keyClick(d.code(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), d.autoCode());
    QTest::keyClick(d.autoCode(), Qt::Key_Return);
    EXPECT_EQ(generated, 1);
    EXPECT_EQ(d.code()->text(), QStringLiteral("00200001"));
}

TEST_F(GoodsDialogsTest, BranchOperatorsCannotChangeTheBranch)
{
    Session::current().OperatorBranch = QStringLiteral("分店");
    GoodsEditorDialog d;
    d.ini();
    EXPECT_EQ(d.branch()->currentText(), QStringLiteral("分店"));
    EXPECT_FALSE(d.branch()->isEnabled());
}

TEST_F(GoodsDialogsTest, PickerTakesTheMarkedListedRecords)
{
    seed();
    db::Query(server(), "update dd_kcb set kcsl = 4 where spbh = 'B1'").exec();
    // Lists 总店 alone, so A1 and B1 show while C2 exists outside the list.
    auto source = [this] { return Goods::GoodsPage{Goods::search(server(), QString(), QStringLiteral("总店")), {}}; };

    // Nothing ticked.
    setDialogRunner([](QDialog &d) {
        static_cast<GoodsPickerDialog &>(d).chooseButton()->click();
        return d.result();
    });
    EXPECT_FALSE(GoodsPickerDialog::pickMarked(nullptr, source, true).has_value());
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("至少要钩先一条记录！"));

    // One ticked row; its stock shows on a click.
    setDialogRunner([](QDialog &d) {
        auto &p = static_cast<GoodsPickerDialog &>(d);
        EXPECT_EQ(p.grid()->rowCount(), 2);
        // Row 1 is B1, whose stock was set to 4 above. Moving the current cell from code emits no
        // click signals, so both are sent by hand: the first fills the stock box, the second ends
        // the dialog with the ticked row as the choice.
        p.grid()->item(1, GoodsPickerDialog::MarkColumn)->setCheckState(Qt::Checked);
        p.grid()->setCurrentCell(1, 2);
        emit p.grid()->cellClicked(1, 2);
        EXPECT_EQ(p.stockBox()->text(), QStringLiteral("4"));
        emit p.grid()->cellDoubleClicked(1, 2);
        return d.result();
    });
    auto marked = GoodsPickerDialog::pickMarked(nullptr, source, true);
    ASSERT_TRUE(marked.has_value());
    ASSERT_EQ(marked->size(), 1);
    EXPECT_EQ(marked->first().spbh, QStringLiteral("B1"));

    // "全选" marks every record, listed or not; only the listed ones are taken.
    setDialogRunner([](QDialog &d) {
        auto &p = static_cast<GoodsPickerDialog &>(d);
        p.selectAll()->setChecked(true);
        EXPECT_EQ(p.grid()->item(0, 0)->checkState(), Qt::Checked);
        p.chooseButton()->click();
        return d.result();
    });
    marked = GoodsPickerDialog::pickMarked(nullptr, source, true);
    ASSERT_TRUE(marked.has_value());
    EXPECT_EQ(marked->size(), 2);
    // Two records were returned but three are marked: C2 of 分店 has its mark without being listed.
    EXPECT_EQ(Goods::markedCount(server()), 3);

    // A search clears the marks and lists by code prefix or text contained, every branch.
    setDialogRunner([](QDialog &d) {
        auto &p = static_cast<GoodsPickerDialog &>(d);
        // C2 contains a 2 but does not begin with it, and codes match by prefix, so nothing is
        // found. The next text, sb, gives the pinyin initials of 纱布 (sha bu) and finds C2 in 分店,
        // although the source listed 总店 alone.
        p.searchBox()->setText(QStringLiteral("2"));
        p.searchButton()->click();
        EXPECT_EQ(p.grid()->rowCount(), 0);
        p.searchBox()->setText(QStringLiteral("sb"));
        p.searchButton()->click();
        EXPECT_EQ(p.grid()->rowCount(), 1);
        // Accepting without a tick is enough here, because pickOne goes by the current row and not
        // by the marks.
        return int(QDialog::Accepted);
    });
    const auto one = GoodsPickerDialog::pickOne(nullptr, source);
    EXPECT_EQ(Goods::markedCount(server()), 0);
    ASSERT_TRUE(one.has_value());
    EXPECT_EQ(one->spbh, QStringLiteral("C2"));
}

// The picker's marks are its workstation's: a search clears those and writes
// nothing else, however many goods there are, and another workstation picking
// at the same time keeps its own.
TEST_F(GoodsDialogsTest, APickerSearchWritesOnlyItsOwnWorkstationsMarks)
{
    seed();
    const QList<GoodsRecord> rows = Goods::all(server());
    const QString mine = Workstation::id();
    const QString other = QStringLiteral("another-workstation");
    // Marks are kept per WorkstationId, so switching it for these two calls stands in for a second
    // machine. It goes back before the picker is built.
    Session::current().WorkstationId = other;
    Goods::setMark(server(), rows[0].iid, true);
    Goods::setMark(server(), rows[2].iid, true);
    Session::current().WorkstationId = mine;

    GoodsPickerDialog p([this] { return Goods::all(server()); });
    EXPECT_EQ(p.grid()->item(0, GoodsPickerDialog::MarkColumn)->checkState(), Qt::Unchecked);
    // written is the exact number of rows a search may touch: none when nothing is marked, two
    // when two rows are. The ticks are made before the counting starts.
    struct Case { const char *what; QList<int> marked; qint64 written; };
    for (const Case &c : {Case{"nothing marked", {}, 0}, Case{"two marked", {0, 1}, 2}}) {
        for (int i : c.marked) p.grid()->item(i, GoodsPickerDialog::MarkColumn)->setCheckState(Qt::Checked);
        EXPECT_EQ(Goods::markedCount(server()), c.marked.size()) << c.what;
        EXPECT_EQ(rowsWritten([&] {
                      p.searchBox()->setText(QStringLiteral("A"));
                      p.searchButton()->click();
                  }),
                  c.written)
            << c.what;
        EXPECT_EQ(Goods::markedCount(server()), 0) << c.what;
        EXPECT_EQ(p.grid()->rowCount(), 1) << c.what;
        // Brings all three rows back outside the counted part, so that the row numbers of the next
        // case fit.
        p.searchBox()->clear();
        p.searchButton()->click();
    }

    Session::current().WorkstationId = other;
    EXPECT_EQ(Goods::markedIds(server()), (QSet<qint64>{rows[0].iid, rows[2].iid}));
    Session::current().WorkstationId = mine;
}

TEST_F(GoodsDialogsTest, PickerCategoryClickAndEditButtons)
{
    category(1, 0, QStringLiteral("药品"));
    category(2, 1, QStringLiteral("中药"));
    // D1 sits in 中药, one level below 药品, and the seeded goods belong to neither. A click on 药品
    // therefore gives one row if it takes in the categories below.
    add(form(QStringLiteral("D1"), QStringLiteral("当归"), QStringLiteral("总店"), 2, QStringLiteral("中药")));
    seed();
    GoodsPickerDialog p([this] { return Goods::all(server()); });
    p.showEditButtons(true);
    p.hideColumn(GoodsPickerDialog::PurchasePriceColumn);
    EXPECT_TRUE(p.grid()->isColumnHidden(GoodsPickerDialog::PurchasePriceColumn));
    EXPECT_EQ(p.grid()->rowCount(), 4);

    setDialogRunner([](QDialog &) { return int(QDialog::Rejected); });
    p.addButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )"));

    QTreeWidget *tree = p.findChild<QTreeWidget *>();
    const auto items = tree->findItems(QStringLiteral("药品"), Qt::MatchExactly | Qt::MatchRecursive);
    ASSERT_EQ(items.size(), 1);
    tree->setCurrentItem(items.first());
    emit tree->itemClicked(items.first(), 0);
    ASSERT_EQ(p.grid()->rowCount(), 1);
    EXPECT_EQ(p.current()->spbh, QStringLiteral("D1"));

    // A new record from the picker lands in the list the picker shows after the save.
    setDialogRunner([](QDialog &d) {
        auto &e = static_cast<GoodsEditorDialog &>(d);
        EXPECT_EQ(e.categoryCaption()->text(), QStringLiteral("药品"));
        e.code()->setText(QStringLiteral("D2"));
        e.name()->setText(QStringLiteral("黄芪"));
        e.branch()->setCurrentText(QStringLiteral("总店"));
        e.saveButton()->click();
        // The editor ends as Rejected, yet D2 has to show, so the refresh depends on the save and
        // not on this result.
        return int(QDialog::Rejected);
    });
    p.addButton()->click();
    EXPECT_EQ(p.grid()->rowCount(), 2);
}

// More stock rows than a page: the picker shows the first page and reads on
// as the grid reaches its last row, every matching row once, in the order of
// branch and code, for nothing typed, a code and a name.
TEST_F(GoodsDialogsTest, StockPickerShowsAPageAndReadsOnAtItsEnd)
{
    seed();
    // Makes K001 to K250: cutting 1000 + i from its second character keeps the zeros, so 1007
    // gives 007. Even numbers are 艾条, odd ones 火罐, and multiples of three go to 分店. With the
    // seeded rows that makes 253 in all, 167 K codes in 总店, and 126 rows named 火罐, B1 among them.
    db::Query(server(), QStringLiteral("insert into dd_kcb(spbh, spmc, kcsl, sfkc, fdmc) "
                                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) "
                                       "select 'K' || substr(cast(1000 + i as text), 2), case when i % 2 = 0 then '艾条' else '火罐' end, "
                                       "i, '是', case when i % 3 = 0 then '分店' else '总店' end from n"))
        .exec();
    const struct {
        const char *typed, *branch, *where;
    } cases[] = {
        {"", "所有", "1 = 1"},
        {"k", "总店", "spbh like 'K%' and fdmc = '总店'"},
        {"火罐", "所有", "spmc = '火罐'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        // The expected order comes from the same database as the picker's rows, so its way of
        // sorting Chinese branch names applies to both.
        db::Query q(server(), QStringLiteral("select spbh from dd_kcb where %1 order by fdmc, spbh, iid").arg(QString::fromUtf8(c.where)));
        q.exec();
        QStringList wanted;
        while (q.next()) wanted << q.text(0);
        ASSERT_GT(wanted.size(), Goods::PageRows);
        QStringList shown;
        setDialogRunner([&](QDialog &d) {
            auto &p = static_cast<StockPickerDialog &>(d);
            // The scroll bar has a range only once the grid is laid out at a limited height, so
            // the dialog is sized and shown, and pending events run, before any scrolling.
            p.resize(760, 460);
            p.show();
            QApplication::processEvents();
            EXPECT_EQ(p.grid()->rowCount(), Goods::PageRows);
            // Each round jumps to the end as it then stands, and a page read on moves that end
            // further down. Ten is a ceiling: rounds after the last page must add nothing, or the
            // comparison below would find doubled rows.
            for (int pages = 0; pages < 10; ++pages) {
                p.grid()->verticalScrollBar()->setValue(p.grid()->verticalScrollBar()->maximum());
                QApplication::processEvents();
            }
            for (int r = 0; r < p.grid()->rowCount(); ++r) shown << p.grid()->item(r, 0)->text();
            return int(QDialog::Rejected);
        });
        StockPickerDialog::pick(nullptr, QString::fromUtf8(c.typed), QString::fromUtf8(c.branch));
        EXPECT_EQ(shown, wanted);
    }
}

// More goods than a page: the goods picker's search, nothing typed or a name,
// shows the first page and reads on as the grid reaches its last row, every
// matching record once, by code and branch; a choice of the marked records
// takes those of the pages not yet shown too.
TEST_F(GoodsDialogsTest, GoodsPickerShowsAPageAndReadsOnAtItsEnd)
{
    seed();
    // i / 2 is an integer division, so 2 and 3 both give K001, the even one in 分店 and the odd one
    // in 总店. A page can thus end between two records of one code. K000 (i = 1) and K125 (i = 250)
    // stand in one branch alone. Multiples of three are 艾条, which leaves 168 rows named 火罐, B1
    // among them.
    db::Query(server(), QStringLiteral("insert into dd_spmcb(spbh, spmc, dw, fdmc) "
                                       "with recursive n(i) as (select 1 union all select i + 1 from n where i < 250) "
                                       "select 'K' || substr(cast(1000 + i / 2 as text), 2), case when i % 3 = 0 then '艾条' else '火罐' end, "
                                       "'盒', case when i % 2 = 0 then '分店' else '总店' end from n"))
        .exec();
    const struct {
        const char *typed, *where;
    } cases[] = {{"", "1 = 1"}, {"火罐", "spmc = '火罐'"}};
    for (const auto &c : cases) {
        SCOPED_TRACE(c.typed);
        db::Query q(server(), QStringLiteral("select spbh, fdmc from dd_spmcb where %1 order by spbh, fdmc").arg(QString::fromUtf8(c.where)));
        q.exec();
        // Entries pair code with branch, as a code alone does not name one record here.
        QStringList wanted;
        while (q.next()) wanted << q.text(0) + u'/' + q.text(1);
        ASSERT_GT(wanted.size(), Goods::PageRows);
        GoodsPickerDialog p(std::function<Goods::GoodsPage()>([] { return Goods::GoodsPage{}; }));
        p.resize(980, 560);
        p.show();
        p.searchBox()->setText(QString::fromUtf8(c.typed));
        p.searchButton()->click();
        QApplication::processEvents();
        EXPECT_EQ(p.grid()->rowCount(), Goods::PageRows);
        // Ticked while the grid still holds one page, so the comparison shows that listed() also
        // returns the records not read into the grid yet, marked and in order.
        p.selectAll()->setChecked(true);
        QStringList marked;
        for (const GoodsRecord &r : p.listed())
            if (r.sfxz) marked << r.spbh + u'/' + r.fdmc;
        EXPECT_EQ(marked, wanted);
        for (int pages = 0; pages < 10; ++pages) {
            p.grid()->verticalScrollBar()->setValue(p.grid()->verticalScrollBar()->maximum());
            QApplication::processEvents();
        }
        QStringList shown;
        // Column 0 holds the mark and column 1 the code, so the branch is cut off the expected
        // entries before the comparison.
        for (int r = 0; r < p.grid()->rowCount(); ++r) shown << p.grid()->item(r, 1)->text();
        QStringList codes;
        for (const QString &w : wanted) codes << w.section(u'/', 0, 0);
        EXPECT_EQ(shown, codes);
    }
}

TEST_F(GoodsDialogsTest, StockPickerSearchesWithinTheOperatorsBranch)
{
    seed();
    EXPECT_FALSE(StockPickerDialog::pick(nullptr, QStringLiteral("Z"), QStringLiteral("所有")).has_value());
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有查询到您需要的记录"));

    // The operator is now tied to 总店, while the call below still asks for 所有.
    Session::current().OperatorBranch = QStringLiteral("总店");
    setDialogRunner([](QDialog &d) {
        auto &p = static_cast<StockPickerDialog &>(d);
        EXPECT_EQ(p.grid()->rowCount(), 3); // the caller's list
        EXPECT_EQ(p.branchBox()->currentText(), QStringLiteral("总店"));
        EXPECT_FALSE(p.branchBox()->isEnabled());
        // The opening list followed the caller's 所有 and had all three rows. A search from the
        // dialog follows the locked branch box, which leaves A1 and B1, so row 1 is B1.
        p.searchButton()->click();
        EXPECT_EQ(p.grid()->rowCount(), 2);
        p.grid()->setCurrentCell(1, 0);
        p.okButton()->click();
        return d.result();
    });
    const auto row = StockPickerDialog::pick(nullptr, QString(), QStringLiteral("所有"));
    ASSERT_TRUE(row.has_value());
    EXPECT_EQ(row->spbh, QStringLiteral("B1"));
    EXPECT_EQ(Goods::firstByCode(server(), QStringLiteral("B1"))->spmc, QStringLiteral("火罐"));
}

}
