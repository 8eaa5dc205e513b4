/*
 * Asks for a branch and imports a sheet of goods into the category it was opened with. The base
 * dialog drives it: its button first calls ready, then lets the user choose a file, then calls
 * importFile. The category is copied at construction, so a later selection elsewhere does not
 * change the target.
 */
#include "inventory/ui/GoodsImportDialog.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/ui/Prompt.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/RefusedBox.h"
#include "inventory/GoodsImport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

GoodsImportDialog::GoodsImportDialog(const CategoryNode &node, QWidget *parent)
    : ImportDialog(QStringLiteral("商品导入"), QStringLiteral("商品资料导入格式"), QStringLiteral("导入商品资料"), parent),
      node_(node), branch_(new QComboBox(this))
{
    auto *category = new QHBoxLayout;
    category->addWidget(new QLabel(QStringLiteral("类别名称："), this));
    category->addWidget(new QLabel(node.caption, this), 1);
    body()->addLayout(category);
    // New records need a branch, as the goods editor's do.
    auto *branch = new QHBoxLayout;
    branch->addWidget(new QLabel(QStringLiteral("分店名称"), this));
    branch->addWidget(branch_, 1);
    body()->addLayout(branch);
    branch_->setEditable(true);
    LookupBoxes::fillBranchList(branch_, DataModule::instance().server());
}

// The branch box is editable, so the check goes by its text and not by a list index; blanks alone
// count as empty.
bool GoodsImportDialog::ready()
{
    const QString branch = branch_->currentText().trimmed();
    if (branch.isEmpty()) {
        refuseAt(this, branch_, QStringLiteral("分店名称，不能为空！"));
        return false;
    }
    if (branch == Goods::AllBranches) {
        refuseAt(this, branch_, QStringLiteral("分店名称，不能为所有！"));
        return false;
    }
    return true;
}

// The callback feeds the base's progress bar while the import runs. An imported count of 0 makes
// the base report that nothing was imported and stay open.
ImportDialog::Imported GoodsImportDialog::importFile(const QString &fileName)
{
    const auto result =
        GoodsImport::run(DataModule::instance().server(), fileName, {node_.id, node_.caption}, branch_->currentText(),
                         Session::current().OperatorId, [this](int done, int total) { advance(done, total); });
    return {result.imported, result.note()};
}
