/*
 * Asks for one name and shows two captions beside it for orientation. The dialog changes no
 * category itself: it ends accepted or rejected, and the caller then reads the name box and
 * decides where the name goes.
 */
#include "inventory/ui/CategoryNameDialog.h"
#include "core/ui/EnterKeys.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

CategoryNameDialog::CategoryNameDialog(const QString &sibling, const QString &parentCaption, QWidget *parent)
    : QDialog(parent), name_(new QLineEdit(this)), ok_(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("奖扣设置"));
    auto *g = new QGridLayout(this);
    g->addWidget(new QLabel(QStringLiteral("类别名称"), this), 0, 0);
    g->addWidget(name_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("同级目录名称："), this), 1, 0);
    // Both captions are plain labels set once from the arguments; they stay blank when the tree
    // has no node yet.
    g->addWidget(new QLabel(sibling, this), 1, 1);
    g->addWidget(new QLabel(QStringLiteral("上级目级名称："), this), 2, 0);
    g->addWidget(new QLabel(parentCaption, this), 2, 1);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(back);
    g->addLayout(buttons, 3, 0, 1, 2);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this);
}
