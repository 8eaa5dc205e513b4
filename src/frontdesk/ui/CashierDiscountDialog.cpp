/*
 * Asks for an operator's code, password and a discount amount, and closes as accepted only once
 * CashierDiscount has authorised the amount against that operator's limit. The constructor builds
 * the form, showEvent empties it for each use, and confirm runs the checks in order.
 */
#include "frontdesk/ui/CashierDiscountDialog.h"

#include "core/DataModule.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "frontdesk/CashierDiscount.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CashierDiscountDialog::CashierDiscountDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Formsgyh"));
    code_ = new QLineEdit(this);
    password_ = new QLineEdit(this);
    password_->setEchoMode(QLineEdit::Password);
    amount_ = new QLineEdit(this);
    installNumericKeyFilter(amount_);
    ok_ = new QPushButton(QStringLiteral("确定"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("具有优惠权限操作员编号"), code_);
    form->addRow(QStringLiteral("操作密码"), password_);
    form->addRow(QStringLiteral("优惠金额"), amount_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setTabOrder(code_, password_);
    setTabOrder(password_, amount_);
    setTabOrder(amount_, ok_);
    setTabOrder(ok_, back);
    installEnterMovesNext(this);

    connect(ok_, &QPushButton::clicked, this, [this] { guarded(this, [this] { confirm(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

void CashierDiscountDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // The same dialog object can be shown again, so the previous operator's code, password and
    // amount are wiped each time.
    for (QLineEdit *b : {code_, password_, amount_}) b->clear();
    code_->setFocus();
}

// The operator is checked first, so the amount is not judged until a limit is known. An empty text
// from amountRefusal means the amount is acceptable. Each failed check, and a "no" to the
// question, returns with the dialog still open and its boxes filled, so the user can correct one
// entry and try again.
void CashierDiscountDialog::confirm()
{
    const auto limit = CashierDiscount::limitOf(DataModule::instance().server(), code_->text(), password_->text());
    if (!limit) {
        Prompt::info(this, QStringLiteral("用户编号或密码不对！"));
        return;
    }
    if (const QString why = CashierDiscount::amountRefusal(amount_->text()); !why.isEmpty()) {
        refuseAt(this, amount_, why);
        return;
    }
    if (!Prompt::ask(this, QStringLiteral("您确定要进行优惠设置吗？"))) return;
    if (!CashierDiscount::authorise(amount_->text(), *limit)) {
        Prompt::info(this, QStringLiteral("此操作员优惠金额最大不允许超过") + limit->toPlainString() + QStringLiteral("元"));
        return;
    }
    Prompt::info(this, QStringLiteral("优惠金额设置成功！"));
    accept();
}
