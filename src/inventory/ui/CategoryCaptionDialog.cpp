/*
 * Lets the user edit one line of text that starts as the caption passed in. Nothing is stored
 * here: the dialog only ends accepted or rejected, and the caller reads the box afterwards.
 */
#include "inventory/ui/CategoryCaptionDialog.h"
#include "core/ui/EnterKeys.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CategoryCaptionDialog::CategoryCaptionDialog(const QString &caption, QWidget *parent)
    : QDialog(parent), caption_(new QLineEdit(caption, this)), ok_(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("修改"));
    auto *v = new QVBoxLayout(this);
    v->addWidget(new QLabel(QStringLiteral("输入修改内容"), this));
    v->addWidget(caption_);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    v->addLayout(buttons);
    // Accepting does no check of its own, so the caller gets the text exactly as it stands.
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this);
}
