#pragma once

#include "inventory/ui/CategoryPanel.h"
#include "inventory/ui/ImportDialog.h"

class QComboBox;

// TFormdrsp ("商品导入"): goods from a sheet into the catalogue's current
// category and a branch.
class GoodsImportDialog : public ImportDialog {
    Q_OBJECT
public:
    explicit GoodsImportDialog(const CategoryNode &node, QWidget *parent = nullptr);
    QComboBox *branchBox() const { return branch_; }

protected:
    bool ready() override;
    Imported importFile(const QString &fileName) override;

private:
    CategoryNode node_;
    QComboBox *branch_;
};
