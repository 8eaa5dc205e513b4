/*
 * Three small modal dialogs: a password entry, a larger editor for one text, and a number with a
 * date for a reprint. The static functions ask and edit build a dialog on the stack, pass it to
 * runDialog and hand back the result, while ReprintDialog is read through number and date. The
 * password alone travels through a global, DiscountPasswordEntry, which has to be cleared before a
 * new run so that an old entry is not taken for a new one.
 */
#include "core/ui/SmallDialogs.h"

#include "core/Dates.h"
#include "core/ui/DatePickerDialog.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

// Filled here only when 确定 accepts a non-empty box, and cleared by 返回, by showing the dialog and
// by ask; empty therefore means that no password was given.
QString DiscountPasswordEntry;

DiscountPasswordDialog::DiscountPasswordDialog(QWidget *parent)
    : QDialog(parent), box_(new QLineEdit(this)), ok_(new QPushButton(QStringLiteral("确定"), this)),
      back_(new QPushButton(QStringLiteral("返回"), this))
{
    // The caption names no password value: the default is a secret until changed.
    setWindowTitle(QStringLiteral("请输入手工打折密码"));
    box_->setEchoMode(QLineEdit::Password);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok_);
    buttons->addWidget(back_);
    auto *l = new QVBoxLayout(this);
    l->addWidget(new QLabel(QStringLiteral("请输入密码"), this));
    l->addWidget(box_);
    l->addLayout(buttons);
    // Enter on a focused button presses it; Enter in the box only moves there.
    ok_->setAutoDefault(true);
    back_->setAutoDefault(true);
    // Lets eventFilter see Enter before the line edit and the dialog's default button do.
    box_->installEventFilter(this);

    connect(ok_, &QPushButton::clicked, this, [this] {
        if (box_->text().isEmpty()) {
            refuseAt(this, box_, QStringLiteral("密码不能为空！"));
            return;
        }
        // Stored before accept, because ask reads it as soon as the dialog's run ends. The
        // password is kept as typed, without trimming.
        DiscountPasswordEntry = box_->text();
        accept();
    });
    connect(back_, &QPushButton::clicked, this, [this] {
        DiscountPasswordEntry.clear();
        reject();
    });
}

void DiscountPasswordDialog::showEvent(QShowEvent *e)
{
    // A dialog shown again starts empty, and text put into the box before showing is lost; fill it
    // afterwards.
    QDialog::showEvent(e);
    DiscountPasswordEntry.clear();
    box_->clear();
    box_->setFocus();
}

bool DiscountPasswordDialog::eventFilter(QObject *o, QEvent *e)
{
    if (o == box_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The first Enter only moves to 确定 and the second presses it. Returning true swallows
            // the key, which would otherwise go on to press the default button at once.
            ok_->setFocus();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

QString DiscountPasswordDialog::ask(QWidget *parent)
{
    // Cleared here as well as in showEvent, since a replaced runner may finish without ever
    // showing the dialog.
    DiscountPasswordEntry.clear();
    DiscountPasswordDialog dlg(parent);
    runDialog(dlg);
    return DiscountPasswordEntry;
}

namespace {
// Read-only rather than disabled, so the text can still be selected and copied.
QLineEdit *readOnlyBox(const QString &text, QWidget *parent)
{
    auto *e = new QLineEdit(text, parent);
    e->setReadOnly(true);
    return e;
}
} // namespace

// The window flags give a title bar without asking for a close button, leaving 确定 and 返回 as the
// visible ways out.
TextZoomDialog::TextZoomDialog(const QString &cardNumber, const QString &memberName, const QString &sectionTitle,
                               const QString &text, QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), text_(new QPlainTextEdit(text, this)),
      ok_(new QPushButton(QStringLiteral("确定"), this)), back_(new QPushButton(QStringLiteral("返回"), this))
{
    setWindowTitle(QStringLiteral("编辑显示信息"));
    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("会员卡号"), this));
    head->addWidget(readOnlyBox(cardNumber, this));
    head->addWidget(new QLabel(QStringLiteral("会员姓名"), this));
    head->addWidget(readOnlyBox(memberName, this));
    head->addWidget(new QLabel(QStringLiteral("类别"), this));
    head->addWidget(readOnlyBox(sectionTitle, this));
    text_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(back_);
    auto *l = new QVBoxLayout(this);
    l->addLayout(head);
    l->addWidget(text_, 1);
    l->addLayout(buttons);
    resize(640, 420);
    // With no automatic default button, Enter in one of the read-only boxes does not end the
    // dialog.
    ok_->setAutoDefault(false);
    back_->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(back_, &QPushButton::clicked, this, &QDialog::reject);
}

// `text` is both the starting content and the result; it is written only after 确定, so on false the
// caller's string is unchanged.
bool TextZoomDialog::edit(QWidget *parent, const QString &cardNumber, const QString &memberName,
                          const QString &sectionTitle, QString &text)
{
    TextZoomDialog dlg(cardNumber, memberName, sectionTitle, text, parent);
    if (runDialog(dlg) != QDialog::Accepted) return false;
    text = dlg.textArea()->toPlainText();
    return true;
}

ReprintDialog::ReprintDialog(const QString &number, QWidget *parent)
    : QDialog(parent), number_(new QLineEdit(number, this)), date_(new QLineEdit(this)),
      choose_(new QPushButton(QStringLiteral("选择"), this)), ok_(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("重打提示"));
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *grid = new QGridLayout;
    // The same box serves cards and walk-in records, so it carries both labels.
    auto *labels = new QVBoxLayout;
    labels->addWidget(new QLabel(QStringLiteral("会员卡号"), this));
    labels->addWidget(new QLabel(QStringLiteral("病历编号"), this));
    grid->addLayout(labels, 0, 0);
    grid->addWidget(number_, 0, 1, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("日期"), this), 1, 0);
    grid->addWidget(date_, 1, 1);
    grid->addWidget(choose_, 1, 2);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok_);
    buttons->addWidget(cancel);
    auto *l = new QVBoxLayout(this);
    l->addLayout(grid);
    l->addLayout(buttons);
    // 确定 keeps the automatic default that a button in a dialog has, so Enter in the number or date
    // box accepts.
    choose_->setAutoDefault(false);
    cancel->setAutoDefault(false);
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(choose_, &QPushButton::clicked, this, [this] {
        // When nothing is picked, the date already in the box stays.
        if (auto d = DatePickerDialog::pick(this)) date_->setText(Dates::dateText(*d));
    });
    // Set here too, so that date has a day to read even if the dialog is never shown.
    date_->setText(Dates::dateText(QDate::currentDate()));
}

void ReprintDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    // Showing the dialog again puts today back over an earlier choice, while the number stays.
    date_->setText(Dates::dateText(QDate::currentDate()));
}

QString ReprintDialog::number() const
{
    return number_->text().trimmed();
}

QDate ReprintDialog::date() const
{
    // Parsed at each call from text that may have been typed by hand, so the caller must check the
    // result before using it.
    return Dates::parse(date_->text().trimmed());
}
