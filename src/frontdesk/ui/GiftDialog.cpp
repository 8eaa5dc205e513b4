/*
 * Collects the quantity and reason for giving away a consumption line and passes them to
 * LineChanges, which decides whether the gift is allowed. The base class lays out the boxes and
 * calls confirm() from its button.
 */
#include "frontdesk/ui/GiftDialog.h"

#include "core/DataModule.h"
#include "core/ui/CommonUi.h"
#include "core/ui/Prompt.h"
#include "frontdesk/LineChanges.h"

#include <QComboBox>
#include <QLineEdit>

GiftDialog::GiftDialog(const ConsumptionLine &line, QWidget *parent)
    : LineFormDialog(QStringLiteral("赠送"), parent), line_(line)
{
    addBox(QStringLiteral("赠送项目名称"), line.Xmmc, true);
    addBox(QStringLiteral("单价"), line.Yfhdj.shown(), true);
    // What can still be given: less than the line once part of it came back.
    double giftable = line.Sl;
    QStringList reasons;
    // If a read fails, the dialog still opens, with the line's full quantity or an empty reason
    // list standing in for what could not be read.
    guarded(this, [&] {
        db::Database &db = DataModule::instance().server();
        giftable = LineChanges::giftable(db, line);
        reasons = LineChanges::reasons(db, LineChanges::ReasonKind::Gift);
    });
    // Up to 15 significant digits without trailing zeros: 2 shows as "2" and 0.1 as "0.1".
    quantity_ = addBox(QStringLiteral("数量"), QString::number(giftable, 'g', 15), true);
    reason_ = addPickList(QStringLiteral("赠送原因"), reasons);
    finish();
    quantity_->setFocus();
}

bool GiftDialog::confirm()
{
    if (const auto refusal = LineChanges::giftLine(DataModule::instance().server(), line_, quantity_->text(),
                                                   reason_->currentText())) {
        // A refusal leaves the dialog open.
        Prompt::info(this, *refusal);
        return false;
    }
    Prompt::info(this, QStringLiteral("赠送成功！"));
    accept();
    return true;
}
