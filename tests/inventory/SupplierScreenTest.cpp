/*
 * Runs the supplier list screen through search, change, delete and import, starting from three
 * stored suppliers. A button click opens a dialog, the installed runner acts on it and returns its
 * result, and the test then reads the grid again. The steps of the first test build on one
 * another: the search result decides which supplier is in row 1 for the change and the deletion.
 */
#include "InventoryFixture.h"

#include "support/ScriptedPrompt.h"

#include "core/ui/Prompt.h"
#include "inventory/ui/GoodsSearchDialog.h"
#include "inventory/ui/SupplierEditorDialog.h"
#include "inventory/ui/SupplierImportDialog.h"
#include "inventory/ui/SupplierScreen.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

class SupplierScreenTest : public InventoryTest {
protected:
    void SetUp() override
    {
        InventoryTest::SetUp();
        for (auto [code, name] : {std::pair{"0102", "百草堂"}, std::pair{"A01", "安康"}, std::pair{"0101", "药01号"}}) {
            Supplier s;
            s.gysbh = QString::fromUtf8(code);
            s.gysmc = QString::fromUtf8(name);
            ASSERT_TRUE(Suppliers::save(server(), s).saved.has_value());
        }
    }
    void TearDown() override
    {
        setDialogRunner(nullptr);
        InventoryTest::TearDown();
    }
    QStringList codes(SupplierScreen &s)
    {
        QStringList out;
        for (int r = 0; r < s.grid()->rowCount(); ++r) out << s.grid()->item(r, 0)->text();
        return out;
    }
    PromptScope prompt;
};

TEST_F(SupplierScreenTest, ListSearchChangeAndDelete)
{
    SupplierScreen s;
    // Rows come in the order they were saved; sorted by code, 0101 would be first.
    EXPECT_EQ(codes(s), (QStringList{"0102", "A01", "0101"}));

    // The runner casts without a check, so a matching one must be installed before the click on
    // the button that opens its dialog.
    setDialogRunner([](QDialog &d) {
        static_cast<GoodsSearchDialog &>(d).textBox()->setText(QStringLiteral("01"));
        return int(QDialog::Accepted);
    });
    s.button(QStringLiteral("查询"))->click();
    // A01 is left out because 01 must begin the code. The result is sorted by code, which puts
    // 0102 in row 1.
    EXPECT_EQ(codes(s), (QStringList{"0101", "0102"}));

    s.grid()->setCurrentCell(1, 0);
    setDialogRunner([](QDialog &d) {
        auto &e = static_cast<SupplierEditorDialog &>(d);
        EXPECT_EQ(e.code()->text(), QStringLiteral("0102"));
        EXPECT_TRUE(e.code()->isReadOnly());
        e.contact()->setText(QStringLiteral("李"));
        e.saveButton()->click();
        return d.result();
    });
    s.button(QStringLiteral("修改"))->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功！"));
    EXPECT_EQ(s.grid()->item(1, 3)->text(), QStringLiteral("李"));

    s.grid()->setCurrentCell(1, 0);
    prompt->answers = {true};
    s.button(QStringLiteral("删除"))->click();
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除你选择的这条记录吗？"));
    // A01 is still stored, as the count of 2 shows, but the search for 01 stays in force after the
    // deletion.
    EXPECT_EQ(codes(s), QStringList{"0101"});
    EXPECT_EQ(count("dd_gysmcb"), 2);
}

TEST_F(SupplierScreenTest, ImportRefreshesTheList)
{
    const QString file =
        sheet(QStringLiteral("suppliers"), QStringLiteral("编号,名称,地址,联系人,电话,x,备注\nS9,康达,城东,,,,\n,无编号,,,,,\n"));
    if (file.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    SupplierScreen s;
    setDialogRunner([&](QDialog &d) {
        auto &i = static_cast<SupplierImportDialog &>(d);
        i.importButton()->click(); // the file dialog is cancelled: nothing happens
        prompt->files = {file};
        i.importButton()->click();
        return d.result();
    });
    s.button(QStringLiteral("导入供货商"))->click();
    // One message in all: the cancelled choice of a file reported nothing.
    EXPECT_EQ(prompt->messages(), QStringList{QStringLiteral("导入成功\n跳过1行：第3行没有编号。")});
    EXPECT_EQ(codes(s).last(), QStringLiteral("S9"));
}

}
