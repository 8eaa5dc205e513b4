#include "frontdesk/ui/GiftDialog.h"

#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "frontdesk/LineChanges.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

GiftDialog::GiftDialog(const ConsumptionLine &line, QWidget *parent) : QDialog(parent), line_(line)
{
    setWindowTitle(QStringLiteral("赠送"));
    auto *name = new QLineEdit(line.Xmmc, this);
    auto *price = new QLineEdit(line.Yfhdj.toPlainString(), this);
    auto *quantity = new QLineEdit(QString::number(line.Sl, 'g', 15), this);
    for (QLineEdit *e : {name, price, quantity}) e->setReadOnly(true);
    reason_ = new QComboBox(this);
    reason_->setEditable(true);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    // Enter moves from box to box and presses the button it reaches.
    for (QPushButton *b : {ok, back}) b->setAutoDefault(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("赠送项目名称"), name);
    form->addRow(QStringLiteral("单价"), price);
    form->addRow(QStringLiteral("数量"), quantity);
    form->addRow(QStringLiteral("赠送原因"), reason_);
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
        reason_->addItems(LineChanges::reasons(DataModule::instance().server(), LineChanges::ReasonKind::Gift));
        reason_->setCurrentIndex(-1);
        reason_->setEditText(QString());
    });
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
