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

}
