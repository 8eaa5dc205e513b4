/*
 * Lets the user choose one supplier from a list that can be searched again while the dialog is
 * open. pick() runs the first query and builds the dialog only when there is a real choice; the
 * constructor then fills the grid, and runSearch() replaces its contents. rows_ and the grid are
 * filled together in fill(), which is what lets current() turn a grid row back into a supplier.
 */
#include "inventory/ui/SupplierPickerDialog.h"

#include "core/DataModule.h"
#include "core/ui/Prompt.h"
#include "core/ui/DataGrid.h"
#include "core/ui/PickListKeys.h"
#include "inventory/ui/SupplierEditorDialog.h"
#include "inventory/ui/SupplierGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

SupplierPickerDialog::SupplierPickerDialog(const QList<Supplier> &rows, QWidget *parent)
    : QDialog(parent), search_(new QLineEdit(this)), searchButton_(new QPushButton(QStringLiteral("查询"), this)),
      choose_(new QPushButton(QStringLiteral("选择"), this)), cancel_(new QPushButton(QStringLiteral("取消"), this)),
      add_(new QPushButton(QStringLiteral("新增"), this)), edit_(new QPushButton(QStringLiteral("修改"), this)),
      return_(new QPushButton(QStringLiteral("返回"), this)), grid_(new QTableWidget(this))
{
    setWindowTitle(QStringLiteral("供货商信息"));
    resize(820, 460);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("输入供货商编号或名称或助记符"), this));
    top->addWidget(search_, 1);
    for (QPushButton *b : {searchButton_, choose_, cancel_, add_, edit_, return_}) top->addWidget(b);
    // Hidden explicitly before the dialog is shown, so they stay hidden until showEditButtons() or
    // showReturnOnly() brings them up.
    add_->hide();
    edit_->hide();
    return_->hide();
    SupplierGrid::setUp(grid_, SupplierGrid::Titles::Picker);
    DataGrid::installWheelMovesRow(grid_);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(grid_, 1);

    connect(searchButton_, &QPushButton::clicked, this, [this] { guarded(this, [this] { runSearch(); }); });
    connect(choose_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // 2 is neither Rejected (0) nor Accepted (1), so whoever runs the dialog can tell this button
    // from the other two.
    connect(return_, &QPushButton::clicked, this, [this] { done(2); });
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    // A supplier added or changed here is shown at once, so it can be chosen.
    connect(add_, &QPushButton::clicked, this,
            [this] { guarded(this, [this] { SupplierEditorDialog::openNew(this, [this] { runSearch(); }); }); });
    connect(edit_, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            // s is a copy, so the search run by the callback may replace rows_ without touching
            // it.
            if (const auto s = current()) SupplierEditorDialog::openChange(this, *s, [this] { runSearch(); });
        });
    });
    setUpPickListKeys(this, {grid_, choose_, searchButton_, {search_}});
    fill(rows);
    grid_->setFocus();
}

void SupplierPickerDialog::fill(const QList<Supplier> &rows)
{
    rows_ = rows;
    SupplierGrid::fill(grid_, SupplierGrid::Titles::Picker, rows);
}

void SupplierPickerDialog::showEditButtons(bool shown)
{
    add_->setVisible(shown);
    edit_->setVisible(shown);
}

void SupplierPickerDialog::showReturnOnly()
{
    choose_->hide();
    cancel_->hide();
    return_->show();
}

std::optional<Supplier> SupplierPickerDialog::current() const
{
    const int i = SupplierGrid::currentIndex(grid_);
    // Covers an empty grid and one without a current row, where the index is -1.
    if (i < 0 || i >= rows_.size()) return std::nullopt;
    return rows_[i];
}

void SupplierPickerDialog::runSearch()
{
    fill(Suppliers::pickerSearch(server(), search_->text()));
}

std::optional<Supplier> SupplierPickerDialog::pick(QWidget *parent, const QString &typed, bool withEditButtons)
{
    // Trimming serves the blank test alone: "  " lists all by name, while " ab " goes to the
    // search with its spaces.
    const QList<Supplier> rows =
        typed.trimmed().isEmpty() ? Suppliers::allByName(server()) : Suppliers::pickerSearch(server(), typed);
    if (rows.isEmpty()) return std::nullopt;
    // The edit buttons are thus reachable only with two or more rows.
    if (rows.size() == 1) return rows.first();
    SupplierPickerDialog d(rows, parent);
    d.showEditButtons(withEditButtons);
    if (runDialog(d) != QDialog::Accepted) return std::nullopt;
    // Accepting doesn't require a current row, so this too can be empty. It has to be read while d
    // still exists.
    return d.current();
}
