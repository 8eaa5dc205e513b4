/*
 * Drives the supplier editor and picker as a user would, by clicking their buttons and filling
 * their fields, and checks the messages, the stored rows and the supplier returned. Messages are
 * read back from the scripted prompt. The editor is used directly, while the picker opens its own
 * dialog and is reached through the dialog runner, a callback that acts in place of the user.
 */
#include "InventoryFixture.h"

#include "support/ScriptedPrompt.h"

#include "core/Session.h"
#include "core/ui/Prompt.h"
#include "inventory/ui/SupplierEditorDialog.h"
#include "inventory/ui/SupplierPickerDialog.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>

namespace {

class SupplierDialogsTest : public InventoryTest {
protected:
    void TearDown() override
    {
        // The runner captures the test body's locals by reference, so it is removed before
        // anything later could call it.
        setDialogRunner(nullptr);
        InventoryTest::TearDown();
    }
    PromptScope prompt;
};

TEST_F(SupplierDialogsTest, EditorSavesNewSuppliersAndChangesStoredCodes)
{
    Session::current().OperatorId = QStringLiteral("003");
    SupplierEditorDialog d;
    d.ini();
    int saves = 0;
    d.onSaved = [&] { ++saves; };
    d.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("编号不能为空！"));
    d.autoCode()->click();
    // The generated code is the operator number followed by a five-digit counter: 003 and 00001.
    EXPECT_EQ(d.code()->text(), QStringLiteral("00300001"));
    d.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("名称不能为空！"));
    d.name()->setText(QStringLiteral("同仁"));
    d.remark()->setPlainText(QString(260, QChar(u'x')));
    EXPECT_EQ(d.remark()->toPlainText().size(), Suppliers::RemarkLength);
    d.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("新增成功！"));
    EXPECT_EQ(d.code()->text(), QString());
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(column("dd_gysmcb", "gysbh || zdgysbh"), QStringList{QStringLiteral("0030000100300001")});

    // "新增" with a stored code changes that supplier and closes.
    d.code()->setText(QStringLiteral("00300001"));
    d.name()->setText(QStringLiteral("同仁堂"));
    d.fax()->setText(QStringLiteral("0571"));
    d.saveButton()->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("修改成功！"));
    EXPECT_EQ(d.result(), QDialog::Accepted);
    // One row comes back, so the stored supplier was changed and none added. Its zdgysbh is empty
    // now, as the code was typed this time and not generated.
    EXPECT_EQ(column("dd_gysmcb", "gysmc || czhm || coalesce(zdgysbh, '')"), QStringList{QStringLiteral("同仁堂0571")});

    SupplierEditorDialog change;
    change.ini();
    change.load(Suppliers::all(server()).first());
    EXPECT_TRUE(change.code()->isReadOnly());
    EXPECT_FALSE(change.autoCode()->isEnabled());
    EXPECT_EQ(change.fax()->text(), QStringLiteral("0571"));
}

TEST_F(SupplierDialogsTest, PickerTakesASingleMatchAtOnceAndOpensForSeveral)
{
    for (auto [code, name] : {std::pair{"S1", "同仁"}, std::pair{"S2", "康达"}, std::pair{"T3", "安康"}}) {
        Supplier s;
        s.gysbh = QString::fromUtf8(code);
        s.gysmc = QString::fromUtf8(name);
        ASSERT_TRUE(Suppliers::save(server(), s).saved.has_value());
    }
    int opened = 0;
    setDialogRunner([&](QDialog &d) {
        ++opened;
        auto &p = static_cast<SupplierPickerDialog &>(d);
        EXPECT_EQ(p.grid()->rowCount(), 2);
        // The runner does not show the dialog, so isVisible would be false; isVisibleTo asks
        // whether the button would appear along with its parent.
        EXPECT_TRUE(p.addButton()->isVisibleTo(&p));
        p.grid()->setCurrentCell(1, 0);
        emit p.grid()->cellDoubleClicked(1, 0);
        return d.result();
    });
    // No match and a single match both return without a dialog, which the count of 0 confirms
    // below.
    EXPECT_FALSE(SupplierPickerDialog::pick(nullptr, QStringLiteral("zz")).has_value());
    EXPECT_EQ(SupplierPickerDialog::pick(nullptr, QStringLiteral("T3"))->gysmc, QStringLiteral("安康"));
    EXPECT_EQ(opened, 0);
    // By name in pinyin order: 康达, 同仁.
    EXPECT_EQ(SupplierPickerDialog::pick(nullptr, QStringLiteral("S"), true)->gysbh, QStringLiteral("S1"));
    EXPECT_EQ(opened, 1);
}

}
