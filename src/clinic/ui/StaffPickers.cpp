/*
 * Lets the operator find one technician or one appointment and hands the row back, or nothing. The
 * technician side configures the shared pick list and skips the dialog when a single row matches.
 * The appointment side is a dialog of its own: it keeps rows_ in step with its grid and fetches
 * further pages through more_ when the scroll bar or the current row reaches the end. Either
 * dialog is asked for its row after it closes and before it is destroyed.
 */
#include "clinic/ui/StaffPickers.h"

#include "clinic/Appointments.h"
#include "clinic/Technicians.h"
#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/PickListKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace TechnicianPicker {

// The search function fetches the server each time it runs and uses the same query as find(), so a
// search inside the picker matches by the same rule as the text typed before it.
PickListDialog::Kind kind()
{
    return PickListDialog::Kind{
        QStringLiteral("技师查询"),
        QStringLiteral("输入技师编号或姓名"),
        {{QStringLiteral("jsbh"), QStringLiteral("技师编号")},
         {QStringLiteral("jsxm"), QStringLiteral("姓名")},
         {QStringLiteral("jb"), QStringLiteral("级别")},
         {QStringLiteral("zy"), QStringLiteral("专业")},
         {QStringLiteral("fdmc"), QStringLiteral("分店名称")}},
        [](const QString &t) { return Technicians::byNumberOrName(DataModule::instance().server(), t); },
        false};
}

std::optional<Row> choose(QWidget *parent, const Rows &rows)
{
    // The focus change below is queued, so it takes effect once the dialog's event loop runs; the
    // grid is also the timer's context, which drops the call if the grid is gone by then.
    PickListDialog dialog(kind(), rows, parent);
    // The operator usually only confirms the first row.
    QTimer::singleShot(0, dialog.grid(), [g = dialog.grid()] { g->setFocus(); });
    if (runDialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.chosen();
}

// An empty result means either no match or a cancelled picker; only the first has already shown a
// message.
std::optional<Row> find(QWidget *parent, const QString &typed)
{
    const Rows rows = Technicians::byNumberOrName(DataModule::instance().server(), typed);
    if (rows.isEmpty()) {
        Prompt::info(parent, QStringLiteral("没有查询到您需要的记录"));
        return std::nullopt;
    }
    if (rows.size() == 1) return rows.first();
    return choose(parent, rows);
}

}

AppointmentPickerDialog::AppointmentPickerDialog(const PickLists::Page &rows, QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("预约查询"));
    resize(760, 440);
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    search_ = new QLineEdit(box);
    from_ = new DateBox(box);
    to_ = new DateBox(box);
    finished_ = new QRadioButton(QStringLiteral("已结束"), box);
    open_ = new QRadioButton(QStringLiteral("未结束"), box);
    open_->setChecked(true);
    searchButton_ = new QPushButton(QStringLiteral("查询"), box);
    ok_ = new QPushButton(QStringLiteral("确定"), box);
    cancel_ = new QPushButton(QStringLiteral("取消"), box);
    QueryPanel::put(g, QStringLiteral("卡号或姓名"), search_, 0, 0);
    QueryPanel::putDateRange(g, from_, to_, 0, 2, QStringLiteral("预约日期从"));
    g->addWidget(finished_, 1, 1);
    g->addWidget(open_, 1, 2);
    g->addWidget(searchButton_, 1, 3);
    g->addWidget(ok_, 1, 4);
    g->addWidget(cancel_, 1, 5);

    grid_ = new QTableWidget(this);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->verticalHeader()->setVisible(false);
    // Wheel events of a scroll area arrive at its viewport, so a filter on the grid itself would
    // not see them.
    grid_->viewport()->installEventFilter(this);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(grid_, 1);

    // The default days apply only to the dialog's own search.
    QueryPanel::setLastDays(from_, to_, 0);
    connect(from_, &DateBox::picked, this, [this] { to_->edit()->setFocus(); });
    connect(searchButton_, &QPushButton::clicked, this, [this] { guarded(this, [this] { runSearch(); }); });
    connect(ok_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, [this] { chooseCurrent(); });
    // Both this and the current row trigger reading on: rows that all fit in the view never move
    // the scroll bar, while the wheel or arrow keys still reach the last row.
    connect(grid_->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        if (v == grid_->verticalScrollBar()->maximum()) guarded(this, [this] { readOn(); });
    });
    connect(grid_, &QTableWidget::currentCellChanged, this, [this](int r) {
        if (r == grid_->rowCount() - 1) guarded(this, [this] { readOn(); });
    });
    setUpPickListKeys(this, {grid_, ok_, searchButton_, {search_, from_->edit(), to_->edit()}});
    fill(rows);
}

void AppointmentPickerDialog::fill(const PickLists::Page &page)
{
    rows_.clear();
    // Emptying the grid can move the current row or the scroll bar and so call readOn(); without
    // more_ that call returns at once instead of adding rows in the middle of a refill.
    more_ = nullptr;
    grid_->clear();
    // Same order and number as the fields in append(). They are set on each fill because clear()
    // removes the headers too.
    const QStringList titles{QStringLiteral("序号"), QStringLiteral("卡号"), QStringLiteral("姓名"), QStringLiteral("地址"),
                             QStringLiteral("联系电话")};
    grid_->setColumnCount(int(titles.size()));
    grid_->setHorizontalHeaderLabels(titles);
    grid_->setRowCount(0);
    append(page.rows);
    // Set before row 0 becomes current: on a page of one row that is also the last row, and it
    // reads on at once.
    more_ = page.more;
    if (!rows_.isEmpty()) grid_->setCurrentCell(0, 0);
}

void AppointmentPickerDialog::append(const Rows &rows)
{
    static const QStringList fields{QString(), QStringLiteral("khkh"), QStringLiteral("khmc"), QStringLiteral("addr"),
                                    QStringLiteral("tell")};
    // With 20 rows held and 5 added, only grid rows 20 to 24 are written, numbered 21 to 25, so
    // the numbering runs on across pages.
    const int first = int(rows_.size());
    rows_ += rows;
    grid_->setRowCount(int(rows_.size()));
    for (int r = first; r < rows_.size(); ++r)
        for (int c = 0; c < fields.size(); ++c)
            grid_->setItem(r, c, new QTableWidgetItem(fields[c].isEmpty() ? QString::number(r + 1) : rows_[r].value(fields[c])));
}

// The last row held tells more_ where to continue. If more_ throws, nothing has changed yet and
// the next trigger tries again.
void AppointmentPickerDialog::readOn()
{
    if (!more_ || rows_.isEmpty()) return;
    const Rows next = more_(rows_.last());
    // A short page is the last one. A full final page keeps more_ set, and the next call gets an
    // empty page, which ends the reading.
    if (next.size() < PickLists::PageRows) more_ = nullptr;
    append(next);
}

std::optional<Row> AppointmentPickerDialog::chosen() const
{
    // Grid row r shows rows_[r], so the grid must not be sorted on its own; with no current row r
    // is -1.
    const int r = grid_->currentRow();
    if (r < 0 || r >= rows_.size()) return std::nullopt;
    return rows_[r];
}

// The search finishes before fill() starts, so an exception from it leaves the old rows on show.
void AppointmentPickerDialog::runSearch()
{
    fill(Appointments::pickerSearch(DataModule::instance().server(), search_->text(), from_->text(), to_->text(),
                                    finished_->isChecked()));
}

void AppointmentPickerDialog::chooseCurrent()
{
    if (!rows_.isEmpty()) ok_->click();
}

bool AppointmentPickerDialog::eventFilter(QObject *o, QEvent *e)
{
    if (o == grid_->viewport() && e->type() == QEvent::Wheel && grid_->hasFocus()) {
        const int dy = static_cast<QWheelEvent *>(e)->angleDelta().y();
        // With no current row (-1) a turn down gives 0, the first row, and the column is raised
        // from -1 to 0. Returning true keeps the view from scrolling as well.
        const int r = grid_->currentRow() + (dy < 0 ? 1 : -1);
        if (r >= 0 && r < grid_->rowCount()) grid_->setCurrentCell(r, std::max(0, grid_->currentColumn()));
        return true;
    }
    return QDialog::eventFilter(o, e);
}

std::optional<Row> AppointmentPickerDialog::choose(QWidget *parent, const PickLists::Page &rows)
{
    AppointmentPickerDialog dialog(rows, parent);
    if (runDialog(dialog) != QDialog::Accepted) return std::nullopt;
    return dialog.chosen();
}
