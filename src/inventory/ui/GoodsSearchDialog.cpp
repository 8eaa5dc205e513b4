/*
 * Asks for a search text and a branch, with a caption supplied by the caller. It does no searching
 * itself: the search button only accepts the dialog, and the caller then reads textBox and
 * branchBox.
 */
#include "inventory/ui/GoodsSearchDialog.h"

#include "core/DataModule.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/QueryPanel.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

GoodsSearchDialog::GoodsSearchDialog(const QString &label, QWidget *parent)
    : QDialog(parent), text_(new QLineEdit(this)), branch_(new QComboBox(this)),
      search_(new QPushButton(QStringLiteral("查询"), this))
{
    setWindowTitle(QStringLiteral("提示"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(label, this), 0, 0, 1, 2);
    g->addWidget(text_, 1, 0, 1, 2);
    QueryPanel::put(g, QStringLiteral("分店名称"), branch_, 2, 0);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(search_);
    buttons->addWidget(cancel);
    g->addLayout(buttons, 3, 0, 1, 2);
    // Fills the branch list from the server while the dialog is being built, so the choices are
    // there before it is shown.
    LookupBoxes::fillBranchList(branch_, DataModule::instance().server());
    connect(search_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this);
}
