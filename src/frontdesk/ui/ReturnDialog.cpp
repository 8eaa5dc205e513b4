/*
 * Takes back a quantity of one consumption line. The constructor shows the line's item and price,
 * offers its full quantity and loads the return reasons; confirm() passes the input to
 * LineChanges::returnLine and closes the dialog unless that refuses.
 */
#include "frontdesk/ui/ReturnDialog.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/ui/CommonUi.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "frontdesk/LineChanges.h"

#include <QComboBox>
#include <QLineEdit>

ReturnDialog::ReturnDialog(const ConsumptionLine &line, QWidget *parent)
    : LineFormDialog(QStringLiteral("退单管理"), parent), line_(line)
{
    addBox(QStringLiteral("退单项目名称"), line.Xmmc, true);
    addBox(QStringLiteral("单价"), line.Yfhdj.shown(), true);
    // Fifteen significant digits show 1234567 in full, where the default of six would give
    // 1.23457e+06, and still hide binary noise such as 0.30000000000000004.
    quantity_ = addBox(QStringLiteral("数量"), QString::number(line.Sl, 'g', 15), false);
    installNumericKeyFilter(quantity_);
    QStringList reasons;
    guarded(this,
            [&] { reasons = LineChanges::reasons(DataModule::instance().server(), LineChanges::ReasonKind::Return); });
    reason_ = addPickList(QStringLiteral("退单原因"), reasons);
    finish();
    quantity_->setFocus();
}

bool ReturnDialog::confirm()
{
    if (quantity_->text().trimmed().isEmpty()) {
        refuseAt(this, quantity_, LineChanges::EmptyReturnQuantity);
        return false;
    }
    // The quantity goes on as typed text; a refusal is shown and the dialog stays open for
    // correction.
    if (const auto refusal = LineChanges::returnLine(DataModule::instance().server(), line_, quantity_->text(),
                                                     reason_->currentText(),
                                                     {Session::current().OperatorName, QDateTime::currentDateTime()})) {
        Prompt::info(this, *refusal);
        return false;
    }
    Prompt::info(this, QStringLiteral("退单成功！"));
    accept();
    return true;
}
