#pragma once

#include "core/Money.h"

#include <QDate>
#include <QDateTime>
#include <QString>

namespace db {
class Database;
}

// The header of a settled bill (`ftxhhzb`), as written. The repaid flag
// `sfybz` is left to the column's default.
struct BillHeader {
    QString fjh, fjmc;
    QString zdlsh, sgdh;
    int rs = 0;
    QDateTime djsj;
    QDate djrq;
    QString czy;
    Money yfhdj;
    Money xsje;   // gross total
    double zkd = 10;
    Money zkhje;  // amount charged
    QString fwy;
    QString khkh; // card, or credit-account unit
    Money btje, cbje, qtje;
    Money lsxje;
    Money zjje;     // voucher part
    Money sgsryhje; // discount amount given off
    Money fpje;     // invoice amount
    QString jzfs;
    QDateTime jzsj;
    QString jzr;
    QString reallsh;
    QString nyf; // "YYYYMM"
};

// Where a bill's lines are gathered before they are stored: a work table in
// the consumption-line layout with a workstation column (`ftjzmxlsb` for the
// checkout, `ftqdbj` for a repayment), and the workstation's rows in it.
struct BillWork {
    QString table;
    QString workstation;
};

// Writing a settled bill: its lines into `ftxhmxb` and its header into
// `ftxhhzb`. Used by the checkout and by the repayments, which store a bill
// again under its own number; call inside the caller's transaction.
namespace SettledBill {

// The work table's name for a statement; only the program's own are ever
// named there (throws db::DbError for another).
QString workTable(const BillWork &work);

// Which class orders the lines when the first one is taken.
enum class FirstLine { BySmallClass, ByBigClass }; // `xl`, `iid` or `dl`, `iid`

// The header values that come from the work lines: the first line in the
// order `first` gives the table bill number, manual number, covers, start
// time, date, operator, price, waiter, card and cashier; the bar, kitchen and
// other amounts are the sums of the lines' `zkhje` (what they charge) over
// those classes, to the fen and adding up to their sum to the fen. The caller
// sets the rest.
BillHeader fromLines(db::Database &db, const BillWork &work, FirstLine first);
// The column that orders the lines for `first`, in the engine's text order.
QString orderOf(db::Database &db, FirstLine first);

// Copies the work lines whole, in `iid` order, into `ftxhmxb`, then inserts
// the header. Throws db::DbError; a second header of the same bill number
// fails on its unique key.
void write(db::Database &db, const BillWork &work, const BillHeader &header);

// The repayments: the work rows are emptied and take a copy of the bill's
// settled lines, whole and in `iid` order.
void stage(db::Database &db, const BillWork &work, const QString &reallsh);
void clearWork(db::Database &db, const BillWork &work);
// The bill's settled lines are replaced by the work rows.
void rewriteLines(db::Database &db, const BillWork &work, const QString &reallsh);
// The bill's header takes the new values in place and is marked repaid.
// Throws db::DbError when there is no header of that number.
void rewriteHeader(db::Database &db, const BillHeader &header);

// The columns of a line, in their order, as every consumption-line table has them.
const QStringList &lineColumns();

}
