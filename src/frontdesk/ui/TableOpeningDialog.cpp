/*
 * Asks for the waiter, the number of covers and an optional manual number, then opens one table
 * through TableOpening::open(). The constructor fetches a bill number to show and the list of
 * waiters. openTable() parses the covers, gathers the boxes into an OpeningData and submits it;
 * bad covers or a refusal show a message and keep the dialog open with its input. An event filter
 * turns Enter into a walk through the boxes that ends on the open button.
 */
#include "frontdesk/ui/TableOpeningDialog.h"

#include "core/DataModule.h"
#include "core/DocumentNumbers.h"
#include "core/Session.h"
#include "core/ui/CommonUi.h"
#include "core/ui/Prompt.h"
#include "frontdesk/TableBoard.h"
#include "frontdesk/TableOpening.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShortcut>
#include <QTimeEdit>

TableOpeningDialog::TableOpeningDialog(const QString &caption, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("开台管理"));
    // Customised hints with only the title leave out the close button, so the way out is the
    // return button, F5 or Esc.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    manual_ = new QLineEdit(this);
    date_ = new QDateEdit(QDate::currentDate(), this);
    time_ = new QTimeEdit(QTime::currentTime(), this);
    date_->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    time_->setDisplayFormat(QStringLiteral("H:mm:ss"));
    // Display only: openTable() passes the current time at the moment of opening. A dialog shown
    // at 18:00:05 and confirmed at 18:02:10 submits the later time.
    date_->setEnabled(false);
    time_->setEnabled(false);
    waiter_ = new QComboBox(this);
    waiter_->setEditable(true);
    covers_ = new QLineEdit(this);
    installNumericKeyFilter(covers_);
    bill_ = new QLineEdit(this);
    bill_->setReadOnly(true);
    table_ = new QLineEdit(caption, this);
    table_->setReadOnly(true);
    open_ = new QPushButton(QStringLiteral("开台 (F7)"), this);
    auto *back = new QPushButton(QStringLiteral("返回 (F5)"), this);
    // Enter on a focused button presses it; the boxes handle Enter themselves.
    for (QPushButton *b : {open_, back}) b->setAutoDefault(true);

    auto *manualRow = new QHBoxLayout;
    manualRow->addWidget(manual_);
    manualRow->addWidget(new QLabel(QStringLiteral("（可以不填）"), this));
    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("手工单号"), manualRow);
    form->addRow(QStringLiteral("开台日期"), date_);
    form->addRow(QStringLiteral("开台时间"), time_);
    form->addRow(QStringLiteral("服务员"), waiter_);
    form->addRow(QStringLiteral("消费人数"), covers_);
    form->addRow(QStringLiteral("结帐单号"), bill_);
    form->addRow(QStringLiteral("餐台名称"), table_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(open_);
    buttons->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(open_, &QPushButton::clicked, this, [this] { guarded(this, [this] { openTable(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    // The shortcuts click the buttons instead of calling the methods, so F7 takes the same guarded
    // path as the mouse.
    connect(new QShortcut(QKeySequence(Qt::Key_F7), this), &QShortcut::activated, open_, &QPushButton::click);
    connect(new QShortcut(QKeySequence(Qt::Key_F5), this), &QShortcut::activated, back, &QPushButton::click);
    for (QWidget *w : std::initializer_list<QWidget *>{manual_, waiter_, covers_, bill_, table_})
        w->installEventFilter(this);

    guarded(this, [this] {
        bill_->setText(NextBillNumber());
        waiter_->addItems(TableOpening::waiters(DataModule::instance().server()));
        // Filling the box may select the first waiter. Index and text are both cleared, because
        // openTable() submits whatever text stands in the box.
        waiter_->setCurrentIndex(-1);
        waiter_->setEditText(QString());
    });
    manual_->setFocus();
}

bool TableOpeningDialog::openTable()
{
    const std::optional<int> covers = TableOpening::covers(covers_->text());
    if (!covers) {
        Prompt::info(this, TableOpening::BadCovers);
        return false;
    }
    OpeningData d;
    // The box holds the tile's whole caption, which begins with the table number, so the number is
    // taken back out of it.
    d.fjh = TableBoard::tableNumberOf(table_->text());
    d.sgdh = manual_->text();
    d.fwy = waiter_->currentText();
    d.covers = *covers;
    d.zdlsh = bill_->text();
    const TableOpening::Opened opened =
        TableOpening::open(DataModule::instance().server(), d, Session::current().OperatorId, QDateTime::currentDateTime());
    if (opened.refusal) {
        Prompt::info(this, *opened.refusal);
        return false;
    }
    // The number returned by open() replaces the one fetched when the dialog was built, so
    // billNumberBox() shows the returned one after the dialog is accepted.
    bill_->setText(opened.zdlsh);
    accept();
    return true;
}

bool TableOpeningDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (o == manual_) waiter_->setFocus();
            else if (o == waiter_) covers_->setFocus();
            else if (o == covers_) open_->setFocus();
            // Enter is swallowed for the read-only bill and table boxes too, although they have no
            // next box. Passed on, it would reach the dialog, which answers Enter by pressing its
            // default button.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
