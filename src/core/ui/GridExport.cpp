/*
 * Writes grids and lists of rows to .xls files, asking for the name first and reporting the
 * outcome in message boxes. The grid exports share one path: make all rows, choose the columns,
 * then let ModelSheet::write walk the model under a busy screen, a wait cursor and a frozen grid.
 * These guards live in an inner block, so they are gone before the closing message appears. A
 * SpreadsheetError is caught and shown here and does not reach the caller.
 */
#include "core/ui/GridExport.h"

#include "core/spreadsheet/Export2Excel.h"
#include "core/spreadsheet/ModelSheet.h"
#include "core/spreadsheet/SheetText.h"
#include "core/spreadsheet/SpreadsheetError.h"
#include "core/ui/DataGrid.h"
#include "core/ui/Desktop.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"
#include "core/ui/WorkScreen.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <QTableWidget>
#include <optional>

namespace {
const QString ExcelMime = QStringLiteral("application/vnd.ms-excel");

// Override cursors form a stack, so each set needs exactly one restore. active_ lets restore run
// early, before an error box, without the destructor then taking off a cursor set by someone else.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { restore(); }
    void restore()
    {
        if (active_) QApplication::restoreOverrideCursor();
        active_ = false;
    }

private:
    bool active_ = true;
};

// The grid is not repainted row by row while its model is walked.
class FrozenGrid {
public:
    // Remembers the earlier state instead of simply enabling again, so a grid that was already
    // frozen by its caller stays so.
    explicit FrozenGrid(QTableView *grid) : grid_(grid), was_(grid->updatesEnabled()) { grid_->setUpdatesEnabled(false); }
    ~FrozenGrid()
    {
        if (grid_) grid_->setUpdatesEnabled(was_);
    }

private:
    // Events are processed during the export and could delete the grid; the pointer then reads
    // null and the destructor does nothing.
    QPointer<QTableView> grid_;
    bool was_;
};

// Paints the window now and then; clicks and keys wait until the export ends, so
// the rows cannot change under it.
void keepPainted(int)
{
    // The row count handed in is not used: each call from the writer just lets pending paints
    // through.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Grid columns in the order shown, from `first` on.
QList<ModelSheet::Column> gridColumns(QTableView *grid, int first, bool packed)
{
    QList<ModelSheet::Column> out;
    const QHeaderView *header = grid->horizontalHeader();
    const QAbstractItemModel *model = grid->model();
    int next = 0;
    // Walks positions on screen, not model columns, so columns the user dragged come out in their
    // new order. `first` is a screen position too.
    for (int visual = first; visual < header->count(); ++visual) {
        const int logical = header->logicalIndex(visual);
        if (logical < 0 || grid->isColumnHidden(logical)) continue;
        ModelSheet::Column c;
        c.modelColumn = logical;
        // With three columns and the middle one hidden, packed gives sheet columns 0 and 1,
        // otherwise 0 and 2. Unpacked with `first` 1, sheet column 0 stays empty.
        c.sheetColumn = packed ? next++ : visual;
        c.title = model->headerData(logical, Qt::Horizontal, Qt::DisplayRole).toString();
        out << c;
    }
    return out;
}

// A list grid still making its rows makes them all first: the file holds every row.
void completeRows(QTableView *grid)
{
    if (auto *w = qobject_cast<QTableWidget *>(grid)) DataGrid::complete(w);
}

void exportGrid(QTableView *grid, int firstColumn)
{
    // Must come before the row count is looked at. A null grid passes through the cast in
    // completeRows and is turned away on the next line.
    completeRows(grid);
    if (!grid || !grid->model() || grid->model()->rowCount() == 0) return;
    QString name = Prompt::get().saveFileName(grid, QStringLiteral("另存为"), QString(),
                                              QStringLiteral("Excel files (*.xls)"));
    if (name.isEmpty()) return;
    // Only a name without a suffix gets one: "list" becomes "list.xls", while "list.xls" stays.
    if (QFileInfo(name).suffix().isEmpty()) name += QStringLiteral(".xls");

    const QList<ModelSheet::Column> columns = gridColumns(grid, firstColumn, false);
    ModelSheet::Written written;
    {
        BusyScreen busy(grid);
        WaitCursor wait;
        FrozenGrid frozen(grid);
        ModelSheet::Options options;
        options.progress = keepPainted;
        try {
            written = ModelSheet::write(*grid->model(), columns, name, options);
        } catch (const SpreadsheetError &e) {
            // The error box opens inside the guarded block, so the pointer is given back by hand;
            // the grid stays frozen until the return.
            wait.restore();
            Prompt::get().message(grid, QStringLiteral("提示"), e.text(), Prompt::Icon::Warning);
            return;
        }
    }
    Prompt::get().message(grid, QApplication::applicationDisplayName(),
                          SheetText::withNotes(QStringLiteral("数据导出完毕！"), written.changes),
                          Prompt::Icon::None);
    Desktop::open(QFileInfo(name).absolutePath());
}
} // namespace

void ExportGridEhToXls(QTableView *grid)
{
    exportGrid(grid, 0);
}

void ExportGridToXls(QTableView *grid)
{
    exportGrid(grid, 0);
}

void ExportGridToXlsSkipFirstColumn(QTableView *grid)
{
    exportGrid(grid, 1);
}

bool ExportGridViaExcel(QTableView *grid)
{
    completeRows(grid);
    if (!grid || !grid->model()) return false;
    QAbstractItemModel &model = *grid->model();
    // A model that loads in portions counts only the rows fetched so far, and both the size
    // question and the count of rows left out need the full number.
    ModelSheet::fetchAll(model);
    // The title row takes one of the sheet's rows, so ask whenever a record would be left out.
    if (model.rowCount() > ModelSheet::MaxRecords
        && !Prompt::ask(grid, QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？")))
        return false;
    // Asked before the file dialog, so nobody picks a name for a file that could not be opened
    // afterwards.
    if (!Desktop::hasProgramFor(ExcelMime)) {
        Prompt::info(grid, QStringLiteral("无法调用Excel/Excel没有安装office办公软件Excel或没有安装正确！"));
        return false;
    }
    QString name =
        Prompt::get().saveFileName(grid, QStringLiteral("另存为"), QString(), QStringLiteral("Excel文件(*.xls)"));
    // Cancelling is the user's choice and not a failure, hence true although nothing was written.
    if (name.isEmpty()) return true;
    if (!name.endsWith(QStringLiteral(".xls"))) name += QStringLiteral(".xls");
    // Asked of the name actually written, so that "list" never silently replaces list.xls.
    if (QFileInfo::exists(name) && !Prompt::ask(grid, QStringLiteral("该文件已经存在，要覆盖吗？"))) return false;

    // Packed, so hidden columns leave no gap in the sheet.
    const QList<ModelSheet::Column> columns = gridColumns(grid, 0, true);
    ModelSheet::Written written;
    {
        BusyScreen busy(grid);
        WaitCursor wait;
        FrozenGrid frozen(grid);
        ModelSheet::Options options;
        options.skipNulls = true;
        // Stops the writer at the limit asked about above; without it the rows past the sheet's
        // end would be handed on too.
        options.maxRecords = ModelSheet::MaxRecords;
        options.progress = keepPainted;
        try {
            written = ModelSheet::write(model, columns, name, options);
        } catch (const SpreadsheetError &e) {
            wait.restore();
            Prompt::get().message(grid, QStringLiteral("提示"), e.text(), Prompt::Icon::Warning);
            return false;
        }
    }
    // The records past a sheet's rows were agreed to before; the end says how many stayed out.
    if (const int left = model.rowCount() - written.records; left > 0)
        Prompt::info(grid, SheetText::withNotes(QStringLiteral("已导出前 %1 行，其余 %2 行超出 Excel 一张表能容纳的行数，没有导出。")
                                                    .arg(written.records)
                                                    .arg(left),
                                                written.changes));
    else if (written.changes.any())
        Prompt::info(grid, SheetText::notes(written.changes));
    // The file stays on disk when it cannot be opened; only the result tells the caller.
    if (!Desktop::open(name)) {
        Prompt::info(grid, QStringLiteral("无法调用Excel/Excel没有安装office办公软件Excel或没有安装正确！"));
        return false;
    }
    return true;
}

// Takes ready rows instead of a grid, so there is no model to walk and no grid to freeze.
void ExportRowsAskingName(QWidget *parent, const QList<QStringList> &rows, const QString &name, const QString &waitText)
{
    const QString chosen =
        Prompt::get().saveFileName(parent, QStringLiteral("另存为"), name, QStringLiteral("Excel文件(*.xls)"));
    if (chosen.isEmpty()) return;
    SheetText::Changes changes;
    try {
        // Lives inside the try block, so the box is closed before either message shows: at the
        // block's end on success, by unwinding before the handler runs on an error.
        std::optional<PleaseWait> wait;
        if (!waitText.isEmpty()) wait.emplace(waitText);
        changes = ExportRowsToXls(rows, chosen + QStringLiteral(".xls"));
    } catch (const SpreadsheetError &e) {
        Prompt::get().message(parent, QStringLiteral("提示"), e.text(), Prompt::Icon::Warning);
        return;
    }
    Prompt::info(parent, SheetText::withNotes(QStringLiteral("数据已经导出"), changes));
}
