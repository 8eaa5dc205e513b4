#pragma once

#include "inventory/StockDocument.h"

namespace db {
class Database;
}

// Writing a stock document to the server and moving stock.
namespace StockDocSave {

struct Result {
    bool saved = false;  // false: the work table had no line, nothing written
    QString number;      // the number stored (a new document may get the next free one)
    Money profit;        // stock-out only
};

// Saves the document on the screen with the lines of the work table. A stored
// document of the same number is replaced when `replacing` (the editor opened a
// stored document); a new document whose number another workstation took first
// is stored under the next free number instead. Header, lines and stock move in
// one transaction: on an error nothing on the server has changed.
// Stock-in raises dd_kcb of the document's branch; stock-out lowers every
// branch's row of the code.
Result save(db::Database &server, db::Database &local, const StockDocHeader &header, bool replacing,
            const QString &operatorName, const QString &operatorId);

// Deletes a stored document and takes its stock effect back, in one transaction.
void remove(db::Database &server, StockDocKind kind, const QString &number);

}
