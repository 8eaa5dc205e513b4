#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace db { class Database; }

struct WaiterRow {
    qint64 iid = 0; // 0: not stored yet
    qint64 xh = 0;
    QString Ygxm, Ygxb;
    std::optional<int> Nl;
    QString gw, Bmmc, lxfs, Sfzh, Pyjsm, jtzz;
};

struct CreditUnitRow {
    qint64 iid = 0; // 0: not stored yet
    QString dwbh, dwmc;
    std::optional<double> zkd;
    QString bz;
};

// The waiter register (fwydjb) and the credit-account units (qddwb).
namespace StaffRegisters {

using Refusal = std::optional<QString>; // empty text: refused without a message

QStringList posts(db::Database &db);       // gwmcb
QStringList departments(db::Database &db); // bmmcb

// Each save inserts a new row through its row rule; for a stored row it
// writes only the columns where `row` differs from `loaded` and reads the row
// back into `row`. Without `loaded`: the row as stored now.
QList<WaiterRow> waiters(db::Database &db);
Refusal save(db::Database &db, const WaiterRow &loaded, WaiterRow &row);
Refusal save(db::Database &db, WaiterRow &row);
// Deletes one waiter and renumbers the display numbers in list order.
void removeWaiter(db::Database &db, qint64 iid);

QList<CreditUnitRow> units(db::Database &db);
Refusal save(db::Database &db, const CreditUnitRow &loaded, CreditUnitRow &row);
Refusal save(db::Database &db, CreditUnitRow &row);
void removeUnit(db::Database &db, qint64 iid);

}
