#include "core/StaleSave.h"

#include "core/db/Query.h"
#include "core/db/Transaction.h"

namespace StaleSave {

qint64 lockedIid(db::Database &db, db::Transaction &t, const QString &table, const QString &column,
                 const QString &value)
{
    // A save that replaced the row while this waited for its lock leaves nothing
    // to the waiting statement; a second look finds the row that replaced it.
    for (int look = 0; look < 2; ++look) {
        db::Query q(db, t.lockForUpdate(QStringLiteral("select iid from %1 where %2 = :v").arg(table, column)));
        q.bind(QStringLiteral("v"), value).exec();
        if (q.next()) return q.integer(QStringLiteral("iid"));
    }
    return 0;
}

QString refusal(qint64 storedIid, const QString &what)
{
    if (storedIid == 0) return QStringLiteral("%1已被其他工作站删除，不能保存！").arg(what);
    return QStringLiteral("%1已被其他工作站修改，不能保存！请重新打开后再修改。").arg(what);
}

qint64 lockedRow(db::Database &db, db::Transaction &t, const QString &table, qint64 iid)
{
    db::Query q(db, t.lockForUpdate(QStringLiteral("select iid from %1 where iid = :iid").arg(table)));
    q.bind(QStringLiteral("iid"), iid).exec();
    return q.next() ? q.integer(QStringLiteral("iid")) : 0;
}

QString changedRowRefusal(const QString &what)
{
    return QStringLiteral("%1刚被其他工作站修改过，不能保存！现在显示的是修改后的内容，请重新修改。").arg(what);
}

}
