/*
 * Builds the about box in its constructor: a title, a short description and one confirming button
 * in a column. MainWindow::choose makes it on the stack for the menu's About item and runs it as a
 * dialog.
 */
#include "app/ui/AboutDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

AboutDialog::AboutDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("关于本软件"));
    auto *col = new QVBoxLayout(this);
    auto *title = new QLabel(QStringLiteral("Velmora网络版"), this);
    QFont f = title->font();
    f.setPointSize(f.pointSize() + 6);
    f.setBold(true);
    title->setFont(f);
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto *body = new QLabel(QStringLiteral("中医推拿馆会员、治疗收费、电子病历与库房管理\n\n技术支持：Velmora 开发组"), this);
    body->setAlignment(Qt::AlignCenter);
    col->addWidget(body);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("确定"));
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    col->addWidget(buttons);
    // The dialog keeps exactly the size its texts need, and the user cannot resize it.
    col->setSizeConstraint(QLayout::SetFixedSize);
}
