#pragma once

#include "inventory/Goods.h"

#include <functional>

namespace db {
class Database;
}

// TFormdrsp's work: goods rows of sheet 0 of an ".xls" file (row 0 is the
// header). Columns: A code, B name, C model, D unit, E purchase price,
// F sale price, G remark, I opening quantity. A code already stored changes
// the records and stock rows of that code in every branch; a new code (or a
// generated one for an empty cell) creates the record under `category` in
// `branch`, stock-tracked and discountable, with its stock row holding the
// opening quantity. Rows without a name are skipped. A price or quantity cell
// that holds something other than a plain number (or a negative price) refuses
// the whole file before anything is written.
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

// Returns the rows imported; `progress` hears (done, total) after each row.
// Throws SpreadsheetError for a file that cannot be read and db::DbError for a
// refused write: the rows before it stay imported.
int run(db::Database &db, const QString &fileName, const GoodsCategory &category, const QString &branch,
        const QString &operatorId, const std::function<void(int, int)> &progress = {});

}
