#pragma once

#include "inventory/StockDocument.h"

namespace db {
class Database;
}

// Lines of a stock document from sheet 0 of an ".xls" file: a header row, then
// code, name, model, unit, quantity, price, amount and remark per row.
namespace StockLineImport {

// Appends one work-table line per row with a code and returns how many were
// added. Throws SpreadsheetError when the file cannot be read (nothing added),
// std::runtime_error for a date box that is not a date. Lines go many to a
// transaction (db::writeRows); a line the database refuses stops the import:
// the lines before it stay, and db::DbError names its sheet row and why.
int importFile(db::Database &server, db::Database &local, const StockDocHeader &h, const QString &fileName,
               const QString &operatorName);

}
