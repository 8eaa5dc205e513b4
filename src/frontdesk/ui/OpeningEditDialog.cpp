#include "frontdesk/ui/OpeningEditDialog.h"

#include "core/DataModule.h"
#include "core/ui/CommonUi.h"
#include "core/ui/TextFit.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "frontdesk/TableOpening.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

OpeningEditDialog::OpeningEditDialog(const TableRow &table, QWidget *parent) : QDialog(parent), fjh_(table.fjh)
{
    setWindowTitle(QStringLiteral("信息修改"));
    manual_ = new QLineEdit(table.sgdh, this);
    waiter_ = new QComboBox(this);
    waiter_->setEditable(true);
    covers_ = new QLineEdit(QString::number(table.xhrs), this);
    installNumericKeyFilter(covers_);
    bill_ = new QLineEdit(table.zdlsh, this);
    bill_->setReadOnly(true);
    TextFit::widenToText(bill_);
    name_ = new QLineEdit(table.fjmc, this);
    name_->setReadOnly(true);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    // Enter moves from box to box and presses the button it reaches.
    for (QPushButton *b : {ok, back}) b->setAutoDefault(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("手工单号"), manual_);
    form->addRow(QStringLiteral("服务员"), waiter_);
    form->addRow(QStringLiteral("消费人数"), covers_);
    form->addRow(QStringLiteral("自动流水号"), bill_);
    form->addRow(QStringLiteral("餐名称"), name_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    installEnterMovesNext(this);

    connect(ok, &QPushButton::clicked, this, [this] { guarded(this, [this] { save(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    guarded(this, [this] {
        db::Database &db = DataModule::instance().server();
        waiter_->addItems(TableOpening::waiters(db));
        waiter_->setEditText(TableOpening::waiterOf(db, fjh_));
    });
}

bool OpeningEditDialog::save()
{
    const std::optional<int> covers = TableOpening::covers(covers_->text());
    if (!covers) {
        Prompt::info(this, TableOpening::BadCovers);
        return false;
    }
    TableOpening::edit(DataModule::instance().server(),
                       OpeningData{fjh_, manual_->text(), waiter_->currentText(), *covers, bill_->text()});
    accept();
    return true;
}
