#pragma once

#include "inventory/StockDocument.h"

#include <optional>

namespace db {
class Database;
}
namespace report {
struct Document;
}

// A stock document on paper: its pages in the local print tables tb_khb and
// tb_mxb, read by the report template of the chosen paper.
namespace StockDocPrint {

// "sdgrk1w.rmf" … for paper "1", "2", "3"; empty for any other choice.
QString templateName(StockDocKind kind, const QString &paperChoice);

struct Company {
    QString name, phone, address;
};

// Recomputes the line amounts, copies the header into the work lines, cuts
// them into pages of `linesPerPage` and refills the print tables. False when
// the work table has no line. Throws std::runtime_error for a lines-per-page
// setting or a date that is not valid.
bool fill(db::Database &local, const StockDocHeader &h, const QString &linesPerPage, const QString &operatorName,
          const Company &company);

// The document of the named template over the print tables; nullopt when the
// template file does not exist (nothing is printed then).
std::optional<report::Document> document(db::Database &local, const QString &templateName);

}
