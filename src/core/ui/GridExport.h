#pragma once

#include <QList>
#include <QStringList>

class QTableView;
class QWidget;

// Exports of what a grid shows to a spreadsheet file written by the program's
// own writer. Each asks for the file name; nothing happens for a grid without rows.

// The visible columns of the grid and all rows of its model; every sheet column is
// the grid column's position, so hidden columns leave an empty sheet column. Says
// "数据导出完毕！" and opens the folder only when the file was written.
void ExportGridEhToXls(QTableView *grid);
void ExportGridToXls(QTableView *grid);
// The same, leaving out grid column 0 (the row-number column).
void ExportGridToXlsSkipFirstColumn(QTableView *grid);

// The visible columns side by side, null cells left empty, at most 65,535 rows,
// then the file is opened with the desktop's spreadsheet program. False when
// nothing was opened (except a cancelled file dialog).
bool ExportGridViaExcel(QTableView *grid);

// Asks for a file name (proposing `name`), adds ".xls", writes the rows and
// says "数据已经导出". Rows a sheet cannot hold, or a file that cannot be
// written, are said, not thrown. A cancelled dialog writes nothing. `waitText`, when
// given, shows in the please-wait box while the file is written.
void ExportRowsAskingName(QWidget *parent, const QList<QStringList> &rows, const QString &name,
                          const QString &waitText = {});
