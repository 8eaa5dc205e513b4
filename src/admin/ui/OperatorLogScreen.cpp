/*
 * Shows the operator log for a range of days in a read-only grid. Both query() and clearLog() load
 * the rows through fill(), which reads the two date boxes anew each time. The buttons call them
 * inside guarded(), since an unreadable date is reported by throwing db::DbError.
 */
#include "admin/ui/OperatorLogScreen.h"

#include "admin/OperatorLog.h"
#include "core/DataModule.h"
#include "core/Dates.h"
#include "core/db/DbError.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Turns the box text into a date or throws, with the text as typed in the message; "abc" gives
// "'abc' 不是有效的日期". An empty box would throw as well, which is why query() tests for that first.
QDate dateOf(DateBox *box)
{
    const QDate d = Dates::parse(box->text().trimmed());
    if (!d.isValid()) throw db::DbError(QStringLiteral("'%1' 不是有效的日期").arg(box->text()));
    return d;
}
}

OperatorLogScreen::OperatorLogScreen(QWidget *parent)
    : WorkScreen(QStringLiteral("操作员日志查询"), parent), from_(new DateBox(this)), to_(new DateBox(this)),
      grid_(new QTableWidget(this)), clear_(new QPushButton(QStringLiteral("清除数据"), this))
{
    auto *filter = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *h = new QHBoxLayout(filter);
    h->addWidget(new QLabel(QStringLiteral("日期从"), filter));
    h->addWidget(from_);
    h->addWidget(new QLabel(QStringLiteral("到"), filter));
    h->addWidget(to_);
    auto *find = new QPushButton(QStringLiteral("查询"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    h->addWidget(find);
    h->addWidget(clear_);
    h->addWidget(back);
    // The button is created and connected but stays hidden; clearLog() can still be called as a
    // public method.
    clear_->hide();

    grid_->setColumnCount(3);
    grid_->setHorizontalHeaderLabels({QStringLiteral("操作员"), QStringLiteral("上、下班时间"), QStringLiteral("日期")});
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->horizontalHeader()->setStretchLastSection(true);
    auto *v = new QVBoxLayout(this);
    v->addWidget(filter);
    v->addWidget(grid_);
    resize(560, 420);

    from_->setDate(QDate::currentDate());
    to_->setDate(QDate::currentDate());
    // A date picked for the start goes on to the end box.
    connect(from_, &DateBox::picked, this, [this] { to_->edit()->setFocus(); });
    connect(find, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(clear_, &QPushButton::clicked, this, [this] { guarded(this, [&] { clearLog(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
}

// The dates are parsed and the rows fetched before the grid is touched, so a bad date or a failed
// query leaves the previous rows on show.
void OperatorLogScreen::fill()
{
    const auto rows = OperatorLog::query(DataModule::instance().server(), dateOf(from_), dateOf(to_));
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(rows[r].yhmc));
        grid_->setItem(r, 1, new QTableWidgetItem(rows[r].sbsj));
        grid_->setItem(r, 2, new QTableWidgetItem(Dates::dateText(rows[r].drq)));
    }
}

// Empty boxes get their own message and end the query. An empty result is reported after fill(),
// when the grid has already been emptied.
void OperatorLogScreen::query()
{
    if (from_->text().trimmed().isEmpty() || to_->text().trimmed().isEmpty()) {
        Prompt::get().message(this, QString(), QStringLiteral("日期不能为空！"), Prompt::Icon::None);
        return;
    }
    fill();
    if (grid_->rowCount() == 0)
        Prompt::get().message(this, QString(), QStringLiteral("没有查询到您需要的数据！"), Prompt::Icon::None);
}

// The dates in the boxes are not passed to clear(), so they don't limit what it removes. The grid
// is refilled by fill() and not by query(), which avoids a "nothing found" message after the
// clearing.
void OperatorLogScreen::clearLog()
{
    if (!Prompt::ask(this, QStringLiteral("您确定要清空数据吗？"))) return;
    OperatorLog::clear(DataModule::instance().server());
    fill();
}
