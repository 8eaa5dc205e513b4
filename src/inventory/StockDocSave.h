#pragma once

#include "inventory/StockDocument.h"

#include <type_traits>

namespace db {
class Database;
}

// Writing a stock document to the server and moving stock.
namespace StockDocSave {

struct Result {
    bool saved = false;  // false: nothing written (no line in the work table, or a refusal)
    QString number;      // the number stored (a new document may get the next free one)
    Money profit;        // stock-out only
    qint64 headerIid = 0; // the stored header row, for the next save of the same document
    QString refusal;     // why nothing was written
    bool alreadySaved = false; // refused because these very lines were stored before
    QString notice;      // saved, but the local step after the commit failed
};

// Saves the document on the screen with the lines of the work table.
// `openedIid` is what StockWorkTable::loadStored returned for the stored
// document the editor opened, or 0 for a new document. The opened document is
// replaced: its stored lines are read under lock and taken back first, and the
// save is refused when another workstation changed or deleted the document
// since it was opened. A new document whose number another workstation took
// first is stored under the next free number. Lines stored before (a save
// repeated after its local step failed) are refused. Header, lines and stock
// move in one transaction: on an error nothing on the server has changed.
// Stock-in raises dd_kcb of the document's branch; stock-out lowers every
// branch's row of the code. Only lines of stock-tracked goods move stock, and
// each line records whether it did: taking a document back (replaced or
// deleted) undoes what its lines recorded, whatever the flags say now. A
// stock-out also keeps which rows it lowered and by how much, and gives back
// to those rows only, not to a branch's row added since.
Result save(db::Database &server, db::Database &local, const StockDocHeader &header, qint64 openedIid,
            const QString &operatorName, const QString &operatorId);
// A flag cannot say which stored document was opened.
template <typename Flag, typename = std::enable_if_t<std::is_same_v<Flag, bool>>>
Result save(db::Database &, db::Database &, const StockDocHeader &, Flag, const QString &, const QString &) = delete;

// Deletes a stored document and takes its stock effect back, in one
// transaction. `listedIid` is the iid of its header row as the list showed it.
// Returns why nothing was deleted (another workstation changed or deleted the
// document meanwhile), or empty.
QString remove(db::Database &server, StockDocKind kind, const QString &number, qint64 listedIid);

}
