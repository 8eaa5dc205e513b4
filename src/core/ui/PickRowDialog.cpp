/*
 * Lets the operator pick one database record from a grid, or type one line of text. pick copies
 * the query's records into a list and opens the dialog only for two or more. The grid is filled in
 * list order, so a grid row number is also the index of its record. Both dialogs run through
 * runDialog, so an installed runner can take the place of exec.
 */
#include "core/ui/PickRowDialog.h"

#include "core/db/Query.h"
#include "core/ui/Prompt.h"
#include "core/ui/PickListKeys.h"

#include <QDialogButtonBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

PickRowDialog::PickRowDialog(const QList<QSqlRecord> &rows, const QList<Column> &columns, QWidget *parent)
    : QDialog(parent), grid_(new QTableWidget(int(rows.size()), int(columns.size()), this)),
      choose_(new QPushButton(QStringLiteral("确定"), this))
{
    setWindowTitle(QStringLiteral("查询信息"));
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < columns.size(); ++c) {
        auto *head = new QTableWidgetItem(columns[c].title);
        head->setTextAlignment(Qt::AlignCenter);
        grid_->setHorizontalHeaderItem(c, head);
        grid_->setColumnWidth(c, columns[c].width);
        for (int r = 0; r < rows.size(); ++r)
            grid_->setItem(r, c, new QTableWidgetItem(rows[r].value(columns[c].field).toString().trimmed()));
    }
    // Enter does nothing in the grid without a current row, so the first one is made current from
    // the start.
    if (!rows.isEmpty()) grid_->setCurrentCell(0, 0);
    auto *l = new QVBoxLayout(this);
    l->addWidget(grid_);
    l->addWidget(choose_, 0, Qt::AlignRight);
    // Columns totalling 400 pixels give a width of 460; totalling 100, they give the minimum of
    // 300.
    resize(qMax(300, grid_->horizontalHeader()->length() + 60), 320);

    connect(choose_, &QPushButton::clicked, this, &QDialog::accept);
    connect(grid_, &QTableWidget::cellDoubleClicked, this, &QDialog::accept);
    // No search button is passed, so only the grid and the choose button get key handling.
    setUpPickListKeys(this, {grid_, choose_});
}

int PickRowDialog::currentRow() const
{
    return grid_->currentRow();
}

std::optional<QSqlRecord> PickRowDialog::pick(QWidget *parent, db::Query &query, const QList<Column> &columns,
                                              const QString &noRowMessage)
{
    query.exec();
    QList<QSqlRecord> rows;
    while (query.next()) rows << query.raw().record();
    if (rows.isEmpty()) {
        Prompt::info(parent, noRowMessage);
        return std::nullopt;
    }
    if (rows.size() == 1) return rows.first();
    PickRowDialog dlg(rows, columns, parent);
    runDialog(dlg);
    // However the dialog closed, the current row is the one taken.
    const int r = dlg.currentRow();
    // currentRow is -1 when no cell is current; the first record is taken then. The record comes
    // back as read, since only the grid's texts were trimmed.
    return rows.value(r < 0 ? 0 : r);
}

// The box starts with the text "Edit1", which ask returns if OK is pressed without typing.
TextEntryDialog::TextEntryDialog(QWidget *parent) : QDialog(parent), box_(new QLineEdit(QStringLiteral("Edit1"), this))
{
    setWindowTitle(QStringLiteral("Formtestck"));
    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
    auto *l = new QVBoxLayout(this);
    l->addWidget(box_);
    l->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

// An emptied box after OK gives an empty string, which differs from the nullopt of Cancel or a
// closed window.
std::optional<QString> TextEntryDialog::ask(QWidget *parent)
{
    TextEntryDialog dlg(parent);
    if (runDialog(dlg) != QDialog::Accepted) return std::nullopt;
    return dlg.box()->text();
}
