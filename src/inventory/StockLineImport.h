#pragma once

#include "inventory/StockDocument.h"

namespace db {
class Database;
}

// Lines of a stock document from sheet 0 of an ".xls" file: a header row, then
// code, name, model, unit, quantity, price, amount and remark per row.
namespace StockLineImport {

// Appends one work-table line per row with a code and returns how many were
// added. Throws SpreadsheetError when the file cannot be read or a text cell
// is a formula without a stored text (XlsReader::text; nothing added),
// std::runtime_error for a date box that is not a date. Lines go many to a
// transaction (db::writeRows); a line the database refuses stops the import:
// the lines before it stay, and db::DbError names its sheet row and why.
struct Result {
    int added = 0;
    // What the user is told after it: the quantity, price and amount cells
    // taken as 0 for not being numbers (how many, and the first), and the
    // sheets after the first that hold data; empty when there is nothing to tell.
    QString note;
};
Result importFile(db::Database &server, db::Database &local, const StockDocHeader &h, const QString &fileName,
                  const QString &operatorName);

}
