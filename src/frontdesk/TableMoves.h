#pragma once

#include "core/Money.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Database; }

// Moving a party's consumption between tables: merging an occupied table into
// another occupied one, and changing an occupied table for a free one.
namespace TableMoves {

struct TableRef {
    QString fjh;
    QString fjmc;
    int xhrs = 0;
};

// An open line as the move screens show it.
struct MovedLine {
    qint64 iid = 0;
    qint64 xh = 0;
    QString xmmcbz, dw, fwy, czy;
    double sl = 0;
    Money yfhdj, xsje;
    QDateTime djsj;
};

// Names of the tables in the state `fjzt`, in list order.
QStringList tableNames(db::Database &db, const QString &fjzt);
std::optional<TableRef> findByName(db::Database &db, const QString &fjmc);
QList<MovedLine> lines(db::Database &db, const QString &fjh);
Money total(db::Database &db, const QString &fjh);

// Text of a refusal; nothing when the move was stored. A failed statement
// throws db::DbError and leaves everything as it was.
using Refusal = std::optional<QString>;

// The lines of `from` join the bill of `into`, which then seats both
// parties; `from` becomes free. Both must still be occupied and neither
// chosen at a cashier.
Refusal merge(db::Database &db, const QString &fromFjh, const QString &intoFjh);

// The party of `from` (lines and opening data) moves to `to`, which must
// still be free; `from` becomes free.
Refusal change(db::Database &db, const QString &fromFjh, const QString &toFjh);

}
