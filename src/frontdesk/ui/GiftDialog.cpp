#include "frontdesk/ui/GiftDialog.h"

#include "core/DataModule.h"
#include "core/ui/Prompt.h"
#include "frontdesk/LineChanges.h"

#include <QComboBox>
#include <QLineEdit>

GiftDialog::GiftDialog(const ConsumptionLine &line, QWidget *parent)
    : LineFormDialog(QStringLiteral("赠送"), parent), line_(line)
{
    addBox(QStringLiteral("赠送项目名称"), line.Xmmc, true);
    addBox(QStringLiteral("单价"), line.Yfhdj.toPlainString(), true);
    QLineEdit *quantity = addBox(QStringLiteral("数量"), QString::number(line.Sl, 'g', 15), true);
    QStringList reasons;
    guarded(this, [&] { reasons = LineChanges::reasons(DataModule::instance().server(), LineChanges::ReasonKind::Gift); });
    reason_ = addPickList(QStringLiteral("赠送原因"), reasons);
    finish();
    quantity->setFocus();
}

bool GiftDialog::confirm()
{
    if (const auto refusal = LineChanges::giftLine(DataModule::instance().server(), line_, reason_->currentText())) {
        Prompt::info(this, *refusal);
        return false;
    }
    Prompt::info(this, QStringLiteral("赠送成功！"));
    accept();
    return true;
}
