#pragma once

#include "inventory/Goods.h"
#include "inventory/SheetRows.h"

#include <functional>
#include <optional>

namespace db {
class Database;
}

// TFormdrsp's work: goods rows of sheet 0 of an ".xls" file (row 0 is the
// header). Columns: A code, B name, C model, D unit, E purchase price,
// F sale price, G remark, I opening quantity. A code already stored changes
// the records and stock rows of that code in every branch; a new code (or a
// generated one for an empty cell) creates the record under `category` in
// `branch`, stock-tracked and discountable, with its stock row holding the
// opening quantity. Rows without a name are skipped, and so is a row whose
// code an earlier row of the sheet has: the first row of a code is taken whole.
// A row without a code is known by its name, model and unit: one that an
// earlier row has is skipped, and one whose goods an earlier import stored
// under a drawn code in `branch` changes that record as a code would.
// A price or quantity cell that holds something other than a plain number, or
// a negative one, refuses the whole file before anything is written, and so
// does a formula without a stored text in a text column (XlsReader::text).
namespace GoodsImport {

struct Row {
    QString spbh;
    QString spmc;
    QString xhgg;
    QString dw;
    Money jhdj;
    Money xsdj;
    QString bzsm;
    double kcsl = 0;
};

// The sheet's cells as the import reads them (empty prices and quantity
// defaulted). Throws SpreadsheetError naming `sheetRow` (counted from 1, as the
// spreadsheet program shows it) for a cell that is not a usable number.
Row rowFrom(const QStringList &cells, int sheetRow = 0);

struct Result {
    int imported = 0;
    // Sheet rows (counted from 1) left out: something but no name in it, or a
    // code an earlier row has. Empty rows are not counted.
    QList<int> withoutName;
    QList<int> repeated;
    // Without a code, and the name, model and unit of an earlier row.
    QList<int> repeatedWithoutCode;
    // Rows whose write the database refused, with its reason: the others are stored.
    QList<SheetRows::Refused> refused;
    // What was left out and why; empty when nothing was.
    QString skippedText() const;
    // The sheets after the first that hold data, which were not read.
    QString otherSheets;
    // All the user is told after the import: the rows and sheets left out.
    QString note() const;
};

// The data rows of a sheet (the first is sheet row 2) as the import takes
// them: a row for each one stored, nothing for one left out, which `skipped`
// names. Throws SpreadsheetError as rowFrom does.
QList<std::optional<Row>> take(const QList<QStringList> &dataRows, Result &skipped);

// Rows are written many to a transaction, each behind a savepoint
// (db::writeRows): a row whose write is refused is left out and named, the
// others are stored.
// `progress` hears (done, total) after each transaction of rows. Throws SpreadsheetError for
// a file that cannot be read, and db::DbError when the connection or the disk
// fails: the transactions before it stay imported, and its message says how
// many rows and up to which sheet row (SheetRows::write).
Result run(db::Database &db, const QString &fileName, const GoodsCategory &category, const QString &branch,
           const QString &operatorId, const std::function<void(int, int)> &progress = {});

}
