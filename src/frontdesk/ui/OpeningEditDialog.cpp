/*
 * Builds a small form from the table row handed in and the waiter data read from the server, then
 * passes the typed values to TableOpening::edit. The dialog closes only when that call returns no
 * refusal, so a rejected entry stays on screen for correction.
 */
#include "frontdesk/ui/OpeningEditDialog.h"

#include "core/DataModule.h"
#include "core/ui/CommonUi.h"
#include "core/ui/TextFit.h"
#include "core/ui/Prompt.h"
#include "frontdesk/TableOpening.h"

#include <QComboBox>
#include <QLineEdit>

OpeningEditDialog::OpeningEditDialog(const TableRow &table, QWidget *parent)
    : LineFormDialog(QStringLiteral("信息修改"), parent), fjh_(table.fjh)
{
    db::Database &db = DataModule::instance().server();
    // Declared outside the guarded block because the pick list below needs both results.
    QStringList waiters;
    QString waiter;
    guarded(this, [&] {
        waiters = TableOpening::waiters(db);
        waiter = TableOpening::waiterOf(db, fjh_);
    });
    manual_ = addBox(QStringLiteral("手工单号"), table.sgdh, false);
    waiter_ = addPickList(QStringLiteral("服务员"), waiters);
    waiter_->setEditText(waiter);
    covers_ = addBox(QStringLiteral("消费人数"), QString::number(table.xhrs), false);
    installNumericKeyFilter(covers_);
    bill_ = addBox(QStringLiteral("自动流水号"), table.zdlsh, true);
    TextFit::widenToText(bill_);
    addBox(QStringLiteral("餐名称"), table.fjmc, true);
    finish();
}

bool OpeningEditDialog::confirm()
{
    // Parsed first because edit takes the covers as a number; text that gives none never reaches
    // the server.
    const std::optional<int> covers = TableOpening::covers(covers_->text());
    if (!covers) {
        Prompt::info(this, TableOpening::BadCovers);
        return false;
    }
    if (const auto refusal = TableOpening::edit(DataModule::instance().server(),
                                                OpeningData{fjh_, manual_->text(), waiter_->currentText(), *covers,
                                                            bill_->text()})) {
        Prompt::info(this, *refusal);
        return false;
    }
    accept();
    return true;
}
