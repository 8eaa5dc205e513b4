#pragma once

#include <QString>

namespace db {
class Database;
class Transaction;
}

// A document replaced on save (its rows deleted and written again) gets a new
// iid each time, so the iid an editor opened tells whether another
// workstation saved or deleted it since.
namespace StaleSave {

// The iid of the row of `table` whose `column` is `value`, locked until `t`
// ends; 0 when there is none.
qint64 lockedIid(db::Database &db, db::Transaction &t, const QString &table, const QString &column,
                 const QString &value);

// Why a save of `what` ("单据RK…", "病历DZ…") is refused, by what is stored now.
QString refusal(qint64 storedIid, const QString &what);

// A row a grid edits in place keeps its iid: the row of `table` with `iid`,
// locked until `t` ends, is there (its iid) or was deleted (0), and what it
// holds now tells whether another workstation changed a cell since.
qint64 lockedRow(db::Database &db, db::Transaction &t, const QString &table, qint64 iid);
// Why a grid's save of the row `what` is refused when a cell the user changed
// was changed by another workstation since the grid loaded it; the grid then
// shows the row as stored now.
QString changedRowRefusal(const QString &what);

}
