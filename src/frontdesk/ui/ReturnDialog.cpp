#include "frontdesk/ui/ReturnDialog.h"

#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/Session.h"
#include "core/ui/CommonUi.h"
#include "core/ui/Prompt.h"
#include "frontdesk/LineChanges.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

ReturnDialog::ReturnDialog(const ConsumptionLine &line, QWidget *parent) : QDialog(parent), line_(line)
{
    setWindowTitle(QStringLiteral("退单管理"));
    auto *name = new QLineEdit(line.Xmmc, this);
    auto *price = new QLineEdit(line.Yfhdj.toPlainString(), this);
    name->setReadOnly(true);
    price->setReadOnly(true);
    quantity_ = new QLineEdit(QString::number(line.Sl, 'g', 15), this);
    installNumericKeyFilter(quantity_);
    reason_ = new QComboBox(this);
    reason_->setEditable(true);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    // Enter moves from box to box and presses the button it reaches.
    for (QPushButton *b : {ok, back}) b->setAutoDefault(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("退单项目名称"), name);
    form->addRow(QStringLiteral("单价"), price);
    form->addRow(QStringLiteral("数量"), quantity_);
    form->addRow(QStringLiteral("退单原因"), reason_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    installEnterMovesNext(this);
    connect(ok, &QPushButton::clicked, this, [this] { guarded(this, [this] { confirm(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    guarded(this, [this] {
        reason_->addItems(LineChanges::reasons(DataModule::instance().server(), LineChanges::ReasonKind::Return));
        reason_->setCurrentIndex(-1);
        reason_->setEditText(QString());
    });
    quantity_->setFocus();
}

bool ReturnDialog::confirm()
{
    if (quantity_->text().trimmed().isEmpty()) {
        Prompt::info(this, LineChanges::EmptyReturnQuantity);
        quantity_->setFocus();
        return false;
    }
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
