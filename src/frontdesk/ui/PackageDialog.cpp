/*
 * Lets the operator pick a package and a count and puts it on the table given by fjh_, either
 * replacing the lines there or adding after them. Opening the dialog zeroes the commission in the
 * shared PackageHandOver; confirm() fills that hand-over again once LineChanges::applyPackage has
 * accepted the input. Whoever opens the dialog can therefore read the hand-over after it closes.
 */
#include "frontdesk/ui/PackageDialog.h"

#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/Session.h"
#include "core/ui/CommonUi.h"
#include "core/ui/Prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

PackageDialog::PackageDialog(const QString &fjh, QWidget *parent) : QDialog(parent), fjh_(fjh)
{
    setWindowTitle(QStringLiteral("套餐"));
    package_ = new QComboBox(this);
    count_ = new QLineEdit(QStringLiteral("1"), this);
    // Whole packages only.
    new KeyCharFilter(count_, [](QChar &c) {
        // Digits, Backspace, Escape and Enter pass unchanged; another character is replaced by a
        // null character and answered with a beep, so "2.5" typed here ends up as "25".
        if ((c >= u'0' && c <= u'9') || c == QChar(0x08) || c == QChar(0x1B) || c == QChar(0x0D)) return;
        c = QChar(0);
        Prompt::get().beep();
    });
    cover_ = new QRadioButton(QStringLiteral("覆盖原餐台的消费记录"), this);
    append_ = new QRadioButton(QStringLiteral("添加在原餐台消费后面"), this);
    cover_->setChecked(true);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    // Enter moves from box to box and presses the button it reaches.
    for (QPushButton *b : {ok, back}) b->setAutoDefault(true);
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("请选择套餐名称"), package_);
    form->addRow(QStringLiteral("数量"), count_);
    form->addRow(cover_);
    form->addRow(append_);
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
    // Shown is enough: a dialog left with "返回" books no commission either.
    PackageHandOver::current().commission = Money();
    guarded(this, [this] {
        package_->addItems(LineChanges::packageNames(DataModule::instance().server()));
        // Filling an empty combo box selects its first entry; clearing that makes the operator
        // choose a package instead of confirming the first by accident.
        package_->setCurrentIndex(-1);
    });
}

bool PackageDialog::confirm()
{
    // The result is collected in a local object, so a refusal leaves the shared hand-over with the
    // zero commission set by the constructor.
    PackageHandOver applied;
    if (const auto refusal = LineChanges::applyPackage(DataModule::instance().server(), fjh_, package_->currentText(),
                                                       count_->text(), cover_->isChecked(),
                                                       {Session::current().OperatorName, QDateTime::currentDateTime()},
                                                       &applied)) {
        Prompt::info(this, *refusal);
        return false;
    }
    PackageHandOver::current() = applied;
    accept();
    return true;
}
