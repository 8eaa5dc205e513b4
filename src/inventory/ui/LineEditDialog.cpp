/*
 * Builds the fixed-size dialog in which one stock line is changed, and keeps its amount in step
 * with quantity and price. A caller fills the public boxes, runs the dialog and reads the boxes
 * back once it is accepted. Each change of quantity or price recomputes the amount, so a caller
 * with an amount of its own has to set that box last.
 */
#include "inventory/ui/LineEditDialog.h"

#include "core/TypedNumber.h"
#include "core/Money.h"
#include "core/ui/EnterKeys.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

LineEditDialog::LineEditDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("修改信息"));
    auto *group = new QGroupBox(QStringLiteral("输入一行入库单"), this);
    auto *form = new QFormLayout(group);
    auto box = [&](const QString &label, bool editable) {
        auto *e = new QLineEdit(group);
        e->setReadOnly(!editable);
        form->addRow(label, e);
        return e;
    };
    code = box(QStringLiteral("商品编号"), false);
    name = box(QStringLiteral("商品名称"), false);
    spec = box(QStringLiteral("型号规格"), false);
    unit = box(QStringLiteral("单位"), false);
    quantity = box(QStringLiteral("数量"), true);
    price = box(QStringLiteral("单价"), true);
    amount = box(QStringLiteral("金额"), true);
    remark = box(QStringLiteral("备注说明"), true);
    remark->setMaxLength(235);

    auto *buttons = new QDialogButtonBox(this);
    auto *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    auto *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto *v = new QVBoxLayout(this);
    v->addWidget(group);
    v->addWidget(buttons);
    setFixedSize(sizeHint());
    setUpEnterKeys(this, EnterKeys::Nothing);

    connect(quantity, &QLineEdit::textChanged, this, [this] { computeAmount(); });
    connect(price, &QLineEdit::textChanged, this, [this] { computeAmount(); });
}

void LineEditDialog::computeAmount()
{
    // The setText calls below fire textChanged and so re-enter this method; the flag turns the
    // inner call away until both boxes are filled.
    if (computing_) return;
    computing_ = true;
    if (quantity->text().isEmpty()) quantity->setText(QStringLiteral("0"));
    if (price->text().isEmpty()) price->setText(QStringLiteral("0"));
    const auto q = TypedNumber::read(quantity->text());
    const auto p = Money::parse(price->text());
    // With 3 and 2.5 the amount becomes 7.5; if either text does not parse, the previous amount
    // stays.
    if (q && p) amount->setText(p->times(*q).toPlainString());
    computing_ = false;
}
