/*
 * Drives the goods catalogue screen against the test database: a test opens the screen on a small
 * seeded catalogue, clicks a category or a button, and compares the grid, the last message and the
 * table rows with what should be there. The dialog runner receives the dialog a click opens, fills
 * it in and returns its result, while the prompt object supplies queued answers and file names and
 * records the messages. Both have to be set before the click that needs them, since that click
 * runs the dialog to its end.
 */
#include "InventoryFixture.h"

#include "support/LibreOfficePeer.h"
#include "support/LostConnection.h"
#include "support/ScriptedPrompt.h"
#include "support/SheetAsShown.h"

#include "core/Session.h"
#include "core/db/Query.h"
#include "core/db/RowBatches.h"
#include "core/spreadsheet/BiffWriter.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenRegistry.h"
#include "inventory/ui/CategoryCaptionDialog.h"
#include "inventory/ui/CategoryNameDialog.h"
#include "inventory/ui/CategoryPanel.h"
#include "inventory/ui/GoodsCatalogueScreen.h"
#include "inventory/ui/GoodsEditorDialog.h"
#include "inventory/ui/GoodsImportDialog.h"
#include "inventory/ui/GoodsSearchDialog.h"
#include "inventory/ui/InventoryScreens.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTreeWidget>

namespace {

// The tests share this catalogue: 药品 (1) with 中药 (2) below it, 器械 (3), and 耗材 (4) with 敷料 (5)
// below it. Code A1 exists in both branches, so a test can tell whether a command goes by code
// alone or by code and branch. 耗材 and 敷料 hold no goods, which the delete and import tests rely on.
class GoodsCatalogueScreenTest : public InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        for (const char *b : {"总店", "分店"})
            db::Query(server(), "insert into x_fdmcb(fdmc) values(:f)").bind("f", b).exec();
        category(1, 0, QStringLiteral("药品"));
        category(2, 1, QStringLiteral("中药"));
        category(3, 0, QStringLiteral("器械"));
        category(4, 0, QStringLiteral("耗材"));
        category(5, 4, QStringLiteral("敷料"));
        add(form(QStringLiteral("120"), QStringLiteral("当归"), QStringLiteral("总店"), 2, QStringLiteral("中药")));
        add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("总店"), 1, QStringLiteral("药品")));
        add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("分店"), 1, QStringLiteral("药品")));
        add(form(QStringLiteral("B1"), QStringLiteral("火罐"), QStringLiteral("分店"), 3, QStringLiteral("器械")));
    }
    void TearDown() override
    {
        // Runners may capture locals of a test by reference, so one left in place could not be
        // called once the test is over.
        setDialogRunner(nullptr);
        InventoryTest::TearDown();
    }
    // Searches nested categories too and gives null when no caption matches exactly. Tests look a
    // node up again after a command instead of keeping the pointer, because the command may delete
    // the item.
    QTreeWidgetItem *node(GoodsCatalogueScreen &s, const QString &caption)
    {
        const auto items = s.categories()->tree()->findItems(caption, Qt::MatchExactly | Qt::MatchRecursive);
        return items.isEmpty() ? nullptr : items.first();
    }
    // Imitates a mouse click: setCurrentItem moves the selection but does not emit itemClicked, so
    // the signal is sent by hand. The ASSERT leaves this helper alone; after a missing caption the
    // test goes on, though marked as failed.
    void click(GoodsCatalogueScreen &s, const QString &caption)
    {
        QTreeWidgetItem *item = node(s, caption);
        ASSERT_NE(item, nullptr) << caption.toStdString();
        s.categories()->tree()->setCurrentItem(item);
        emit s.categories()->tree()->itemClicked(item, 0);
    }
    QStringList codes(GoodsCatalogueScreen &s)
    {
        QStringList out;
        for (int r = 0; r < s.grid()->rowCount(); ++r) out << s.grid()->item(r, 0)->text();
        return out;
    }
    PromptScope prompt;
};

TEST_F(GoodsCatalogueScreenTest, CategoriesFilterTheListAndNewGoodsNeedOne)
{
    // The registry is shared state. It is emptied first to prove that N18 comes from
    // registerInventoryScreens, and emptied again below to leave nothing for other tests.
    ScreenRegistry::clear();
    registerInventoryScreens();
    ASSERT_TRUE(bool(ScreenRegistry::find(QStringLiteral("N18"))));
    std::unique_ptr<WorkScreen> opened(ScreenRegistry::find(QStringLiteral("N18"))());
    ASSERT_NE(qobject_cast<GoodsCatalogueScreen *>(opened.get()), nullptr);
    ScreenRegistry::clear();

    GoodsCatalogueScreen s;
    EXPECT_EQ(codes(s), (QStringList{"120", "A1", "A1", "B1"}));
    s.button(QStringLiteral("新增商品"))->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请先选择一个类别(到本窗体左边的树形列表中选择 )"));
    s.button(QStringLiteral("导入商品"))->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请先点击窗体左边类别树型表，选择好类别"));

    click(s, QStringLiteral("药品"));
    // A category lists the goods of those below it as well: 120 belongs to 中药 (2), whose parent is
    // 药品 (1).
    EXPECT_EQ(codes(s), (QStringList{"120", "A1", "A1"}));
    EXPECT_EQ(s.categories()->current().parentCaption, QStringLiteral("所有"));
    click(s, QStringLiteral("中药"));
    EXPECT_EQ(codes(s), QStringList{"120"});
    EXPECT_EQ(s.categories()->current().parentId, 1);
    click(s, QStringLiteral("所有"));
    EXPECT_EQ(codes(s).size(), 4);

    // A new record under the chosen category shows in the list after its save.
    click(s, QStringLiteral("器械"));
    // The cast is unchecked and relies on this button opening the goods editor. The runner returns
    // Rejected although it saved, so the list below can show B2 only if the screen refreshes on
    // the save and not on an accepted result.
    setDialogRunner([](QDialog &d) {
        auto &e = static_cast<GoodsEditorDialog &>(d);
        EXPECT_EQ(e.categoryCaption()->text(), QStringLiteral("器械"));
        e.code()->setText(QStringLiteral("B2"));
        e.name()->setText(QStringLiteral("刮痧板"));
        e.branch()->setCurrentText(QStringLiteral("总店"));
        e.saveButton()->click();
        return int(QDialog::Rejected);
    });
    s.button(QStringLiteral("新增商品"))->click();
    EXPECT_EQ(codes(s), (QStringList{"B1", "B2"}));
    // Caption 器械 joined to category id 3: both come from the chosen node, as the runner typed
    // neither.
    EXPECT_EQ(column("dd_spmcb", "lb || jiid", "spbh = 'B2'"), QStringList{QStringLiteral("器械3")});

    // "修改" opens the editor on the current row.
    s.grid()->setCurrentCell(1, 0);
    setDialogRunner([](QDialog &d) {
        auto &e = static_cast<GoodsEditorDialog &>(d);
        EXPECT_EQ(e.code()->text(), QStringLiteral("B2"));
        e.name()->setText(QStringLiteral("牛角刮痧板"));
        e.saveButton()->click();
        return d.result();
    });
    s.button(QStringLiteral("修改"))->click();
    EXPECT_EQ(s.grid()->item(1, 1)->text(), QStringLiteral("牛角刮痧板"));
}

// The goods sheet holds both prices as the list shows them, on both engines.
TEST_F(GoodsCatalogueScreenTest, TheGoodsSheetHoldsThePricesTheListShows)
{
    // One price has fewer and the other more than two decimals, so padding or rounding that
    // differed between list and sheet would show as a mismatch.
    GoodsForm f = form(QStringLiteral("P1"), QStringLiteral("甘草"), QStringLiteral("总店"), 1, QStringLiteral("药品"));
    f.jhdj = QStringLiteral("0.5");
    f.xsdj = QStringLiteral("12.3456");
    add(f);
    GoodsCatalogueScreen s;
    click(s, QStringLiteral("药品"));
    ASSERT_GT(s.grid()->rowCount(), 0);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("goods.xls"));
    prompt->files.push_back(file);
    s.button(QStringLiteral("导出Excel"))->click();
    QList<std::pair<int, int>> columns;
    for (int c = 0; c < s.grid()->columnCount(); ++c) columns.append({c, c});
    expectSheetAsShown(file, s.grid(), columns);
}

TEST_F(GoodsCatalogueScreenTest, DeletesTakeTheRightStockRows)
{
    GoodsCatalogueScreen s;
    s.grid()->setCurrentCell(1, 0); // A1 of 总店
    prompt->answers = {false};
    s.button(QStringLiteral("删除"))->click();
    EXPECT_EQ(count("dd_spmcb"), 4);
    // Goods that still hold stock stay, and the screen says why.
    db::Query(server(), QStringLiteral("update dd_kcb set kcsl = 3 where spbh = 'A1' and fdmc = '总店'")).exec();
    // A1 of 总店 now has a stock of 3, so even a confirmed delete is refused.
    prompt->answers = {true};
    s.button(QStringLiteral("删除"))->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("商品A1还有库存，不能删除！"));
    EXPECT_EQ(count("dd_spmcb"), 4);
    db::Query(server(), QStringLiteral("update dd_kcb set kcsl = 0")).exec();
    s.grid()->setCurrentCell(1, 0);
    prompt->answers = {true};
    s.button(QStringLiteral("删除"))->click();
    // A1 has a stock row in 分店 too; the single delete has to match branch as well as code and
    // leave that one.
    EXPECT_EQ(column("dd_kcb", "spbh || fdmc", "spbh = 'A1'"), QStringList{QStringLiteral("A1分店")});
    EXPECT_EQ(codes(s), (QStringList{"120", "A1", "B1"}));

    // A search limited to one branch, then "全部删除" of what it lists.
    add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("总店")));
    setDialogRunner([](QDialog &d) {
        auto &q = static_cast<GoodsSearchDialog &>(d);
        q.textBox()->setText(QStringLiteral("A"));
        q.branchBox()->setCurrentText(QStringLiteral("分店"));
        return int(QDialog::Accepted);
    });
    s.button(QStringLiteral("查询"))->click();
    EXPECT_EQ(codes(s), QStringList{"A1"});
    prompt->answers = {true};
    s.button(QStringLiteral("全部删除"))->click();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除全部商品记录吗？"));
    // The goods record of 总店 was not listed and stays, whereas the stock rows of A1 are gone for
    // both branches: here stock is cleared by code, not by code and branch as in the single delete
    // above.
    EXPECT_EQ(column("dd_spmcb", "spbh || fdmc", "spbh = 'A1'"), QStringList{QStringLiteral("A1总店")});
    EXPECT_EQ(count("dd_kcb", "spbh = 'A1'"), 0);
    EXPECT_TRUE(codes(s).isEmpty());
}

TEST_F(GoodsCatalogueScreenTest, CategoryCommands)
{
    GoodsCatalogueScreen s;
    QTreeWidget *tree = s.categories()->tree();
    tree->setCurrentItem(nullptr);
    s.action(QStringLiteral("新增同级类别"))->trigger();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请先选择一个区域!"));

    click(s, QStringLiteral("敷料"));
    setDialogRunner([](QDialog &d) {
        auto &n = static_cast<CategoryNameDialog &>(d);
        n.nameBox()->setText(QStringLiteral("纱布"));
        return int(QDialog::Accepted);
    });
    s.action(QStringLiteral("新增下一级类别"))->trigger();
    EXPECT_EQ(node(s, QStringLiteral("纱布"))->parent(), node(s, QStringLiteral("敷料")));
    EXPECT_EQ(count("jf_qybsp", "ID = 6 and PID = 5"), 1);

    // A category with goods below it stays; an empty one goes with its branch.
    click(s, QStringLiteral("药品"));
    s.action(QStringLiteral("删除类别"))->trigger();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("此类别下面还有记录，不能删除！"));
    EXPECT_EQ(count("jf_qybsp", "ID = 1"), 1);
    // 耗材 (4) holds 敷料 (5), which now holds 纱布 (6), so the delete has to reach two levels down.
    click(s, QStringLiteral("耗材"));
    prompt->answers = {true};
    s.action(QStringLiteral("删除类别"))->trigger();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("你确认要删除\"耗材\"吗?"));
    EXPECT_EQ(count("jf_qybsp", "ID in (4, 5, 6)"), 0);
    EXPECT_EQ(node(s, QStringLiteral("纱布")), nullptr);

    click(s, QStringLiteral("器械"));
    setDialogRunner([](QDialog &d) {
        auto &c = static_cast<CategoryCaptionDialog &>(d);
        EXPECT_EQ(c.captionBox()->text(), QStringLiteral("器械"));
        c.captionBox()->setText(QStringLiteral("理疗器械"));
        return int(QDialog::Accepted);
    });
    s.action(QStringLiteral("编辑类别"))->trigger();
    EXPECT_NE(node(s, QStringLiteral("理疗器械")), nullptr);
    // A rename changes Caption2. The old caption stays in kmm and in lb of the goods filed there,
    // so B1 still carries 器械 afterwards.
    EXPECT_EQ(count("jf_qybsp", "ID = 3 and Caption2 = '理疗器械' and kmm = '器械'"), 1);
    EXPECT_EQ(column("dd_spmcb", "lb", "spbh = 'B1'"), QStringList{QStringLiteral("器械")});
    // The renamed category is still the chosen one, under its new name.
    const int shown = int(prompt->shown.size());
    QString editing;
    setDialogRunner([&](QDialog &d) {
        editing = static_cast<GoodsEditorDialog &>(d).categoryCaption()->text();
        return int(QDialog::Rejected);
    });
    s.button(QStringLiteral("新增商品"))->click();
    // An unchanged number of messages shows that the screen did not ask for a category first, as
    // it does when none is chosen.
    EXPECT_EQ(prompt->shown.size(), shown) << prompt->lastMessage().toStdString();
    EXPECT_EQ(editing, QStringLiteral("理疗器械"));
    EXPECT_EQ(s.categories()->current().id, 3);

    // The root can go only while no goods exist, and never does.
    db::Query(server(), "delete from dd_spmcb").exec();
    // With the goods gone, the check for records below no longer stops the delete, so it is the
    // root's own guard that answers, even after a yes.
    click(s, QStringLiteral("所有"));
    prompt->answers = {true};
    s.action(QStringLiteral("删除类别"))->trigger();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("禁止删除根节点！"));
    EXPECT_GT(count("jf_qybsp"), 0);
}

TEST_F(GoodsCatalogueScreenTest, ImportFilesSheetRowsUnderTheChosenCategory)
{
    // Both data rows have code C9 and leave the category blank; the last column is the quantity, 7
    // and 2. An empty file name means that LibreOffice is missing, and the test is skipped.
    const QString file = sheet(QStringLiteral("goods"), QStringLiteral("编号,名称,规格,单位,进价,售价,备注,类别,数量\n"
                                                                       "C9,纱布,,包,,3,,,7\n"
                                                                       "C9,绷带,,卷,,4,,,2\n"));
    if (file.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    GoodsCatalogueScreen s;
    click(s, QStringLiteral("敷料"));
    bool refused = false;
    setDialogRunner([&](QDialog &d) {
        auto &i = static_cast<GoodsImportDialog &>(d);
        // Goods need a definite branch, so 所有 is refused. The message is compared inside the
        // runner because the second import replaces it.
        i.branchBox()->setCurrentText(QStringLiteral("所有"));
        i.importButton()->click();
        refused = prompt->lastMessage() == QStringLiteral("分店名称，不能为所有！");
        i.branchBox()->setCurrentText(QStringLiteral("分店"));
        prompt->files = {file};
        i.importButton()->click();
        return d.result();
    });
    s.button(QStringLiteral("导入商品"))->click();
    EXPECT_TRUE(refused);
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("导入成功\n跳过1行：第3行的商品编号与前面的行重复。"));
    EXPECT_EQ(codes(s), QStringList{"C9"});
    // Reads as caption 敷料, its id 5, its parent's id 4, and 分店. The category comes from the chosen
    // node, since the sheet gave none.
    EXPECT_EQ(column("dd_spmcb", "lb || jiid || fid || fdmc", "spbh = 'C9'"), QStringList{QStringLiteral("敷料54分店")});
    // The quantity is that of the first row; adding the skipped duplicate would have made it 9.
    EXPECT_EQ(count("dd_kcb", "spbh = 'C9' and kcsl = 7 and fdmc = '分店'"), 1);
}

// An import cut short by a lost connection says how many rows it stored and
// up to which sheet row, and its bar stays where it stopped. Importing the
// same file again creates none of its rows twice, those without a code (which
// drew a code the first time) among them.
TEST_F(GoodsCatalogueScreenTest, AnImportCutShortSaysHowFarItCameAndImportsAgainWithoutDoubles)
{
    const int rows = 100;
    const QString file = folder->file(QStringLiteral("cut.xls"));
    {
        // Sheet columns are 0 for the code, 1 for the name, 3 for the unit and 8 for the quantity.
        // Writing the file directly makes this test independent of LibreOffice.
        auto h = BiffCreateFile(file);
        BiffWriteLabel(*h, 0, 0, QStringLiteral("编号"));
        for (int i = 1; i <= rows; ++i) {
            if (i % 5 != 0) BiffWriteLabel(*h, i, 0, QStringLiteral("K%1").arg(i)); // every fifth without a code
            BiffWriteLabel(*h, i, 1, QStringLiteral("器材%1").arg(i));
            BiffWriteLabel(*h, i, 3, QStringLiteral("个"));
            BiffWriteInteger(*h, i, 8, i);
        }
        ASSERT_TRUE(BiffCloseFile(*h));
    }
    const int before = count("dd_spmcb");
    GoodsCatalogueScreen s;
    click(s, QStringLiteral("敷料"));
    int barAt = -1, barOf = -1;
    bool cut = true;
    setDialogRunner([&](QDialog &d) {
        auto &i = static_cast<GoodsImportDialog &>(d);
        i.branchBox()->setCurrentText(QStringLiteral("分店"));
        // Connected for the first run alone. The count below confirms that the first transaction
        // is stored when the bar reaches this value, so the connection drops before the second.
        // The dialog is the context object, so the connection ends with it.
        if (cut)
            QObject::connect(i.progress(), &QProgressBar::valueChanged, &i, [&](int v) {
                if (v == db::RowsATransaction) loseConnection(server());
            });
        prompt->files = {file};
        i.importButton()->click();
        barAt = i.progress()->value();
        barOf = i.progress()->maximum();
        return d.result();
    });
    s.button(QStringLiteral("导入商品"))->click();
    // Only the end of the message is compared. The header is sheet row 1, so 60 data rows end at
    // row 61, and row 62 is the first one not imported. The literal 60 has to agree with
    // RowsATransaction.
    EXPECT_TRUE(prompt->lastMessage().endsWith(
        QStringLiteral("\n已导入60行：表格第61行及以前的行已处理，第62行起没有导入。再次导入同一文件时，已导入的行不会重复。")))
        << prompt->lastMessage().toStdString();
    EXPECT_EQ(barAt, db::RowsATransaction);
    EXPECT_EQ(barOf, rows);
    reconnect(server());
    EXPECT_EQ(count("dd_spmcb"), before + db::RowsATransaction);

    cut = false;
    s.button(QStringLiteral("导入商品"))->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("导入成功"));
    // The second run adds just the 40 rows left over from the first 60.
    EXPECT_EQ(count("dd_spmcb"), before + rows);
    // Row 5 has no code in the sheet and drew one in the first run, so the second run has to
    // recognise it by something other than a code in the sheet.
    EXPECT_EQ(count("dd_spmcb", "spmc = '器材5'"), 1);
    EXPECT_EQ(count("dd_kcb", "spmc = '器材100' and kcsl = 100"), 1);
}

// A sheet of its header alone, or of nothing, imports nothing: it says so
// rather than that the import succeeded, and names the sheet after it that
// holds the data.
TEST_F(GoodsCatalogueScreenTest, ASheetWithoutDataRowsSaysNothingWasImported)
{
    const QString headerOnly = folder->file(QStringLiteral("header.xls"));
    {
        auto h = BiffCreateFile(headerOnly);
        BiffWriteLabel(*h, 0, 0, QStringLiteral("编号"));
        BiffWriteLabel(*h, 0, 1, QStringLiteral("名称"));
        ASSERT_TRUE(BiffCloseFile(*h));
    }
    const QString nothing = QStringLiteral("表格中没有可导入的数据，没有导入任何行。");
    // The header-only file needs no LibreOffice, so one case runs in any event; the others join
    // where the program is installed.
    QList<std::pair<QString, QString>> files{{headerOnly, nothing}};
    // An empty sheet as the spreadsheet program saves it.
    if (const QString empty = sheet(QStringLiteral("empty"), QStringLiteral("\n")); !empty.isEmpty()) files.append({empty, nothing});
    using LibreOfficePeer::cell, LibreOfficePeer::row;
    const QString second = LibreOfficePeer::program().isEmpty()
                               ? QString()
                               : LibreOfficePeer::xlsOfTables(folder->path(), QStringLiteral("second"),
                                                              {row({cell(QString())}),
                                                               row({cell("编号"), cell("名称")}) + row({cell("C1"), cell("纱布")})});
    if (!second.isEmpty())
        files.append({second, QStringLiteral("没有导入任何行。\n只读取了第一个工作表：工作表“s2”中的数据没有导入。"
                                             "要导入它们，请把它们移到第一个工作表中。")});
    GoodsCatalogueScreen s;
    click(s, QStringLiteral("敷料"));
    for (const auto &[name, message] : files) {
        // Before C++20 a lambda cannot capture a structured binding, so the runner captures this
        // copy.
        const QString file = name;
        bool stillOpen = false;
        setDialogRunner([&](QDialog &d) {
            auto &i = static_cast<GoodsImportDialog &>(d);
            i.branchBox()->setCurrentText(QStringLiteral("分店"));
            prompt->files = {file};
            i.importButton()->click();
            // An import of nothing must not accept the dialog, which leaves the user free to
            // choose another file.
            stillOpen = d.result() != QDialog::Accepted;
            return d.result();
        });
        s.button(QStringLiteral("导入商品"))->click();
        EXPECT_EQ(prompt->lastMessage(), message) << prompt->lastMessage().toStdString();
        EXPECT_TRUE(stillOpen);
    }
}

}
