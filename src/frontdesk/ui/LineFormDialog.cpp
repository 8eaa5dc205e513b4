/*
 * Builds a captioned form step by step for derived dialogs. Their constructors add boxes in
 * reading order and then call finish(), which sets the layout and connects the buttons to
 * confirm() and reject().
 */
#include "frontdesk/ui/LineFormDialog.h"

#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>

LineFormDialog::LineFormDialog(const QString &title, QWidget *parent) : QDialog(parent), form_(new QFormLayout)
{
    setWindowTitle(title);
}

QLineEdit *LineFormDialog::addBox(const QString &caption, const QString &text, bool readOnly)
{
    auto *box = new QLineEdit(text, this);
    box->setReadOnly(readOnly);
    form_->addRow(caption, box);
    return box;
}

QComboBox *LineFormDialog::addPickList(const QString &caption, const QStringList &items)
{
    auto *list = new QComboBox(this);
    list->setEditable(true);
    list->addItems(items);
    // Adding items to an empty combo box selects the first one; clearing index and text keeps an
    // old entry from being taken by accident.
    list->setCurrentIndex(-1);
    list->setEditText(QString());
    form_->addRow(caption, list);
    return list;
}

void LineFormDialog::finish()
{
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    // Enter moves from box to box and presses the button it reaches.
    for (QPushButton *b : {ok, back}) b->setAutoDefault(true);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    // form_ has no parent until this call, which hands it and its boxes to the dialog's layout.
    layout->addLayout(form_);
    layout->addLayout(buttons);
    installEnterMovesNext(this);
    // confirm() is virtual and runs on the click, after construction, so the derived dialog's
    // version is called.
    connect(ok, &QPushButton::clicked, this, [this] { guarded(this, [this] { confirm(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
}
