#pragma once

#include "core/report/RowSource.h"
#include "settlement/BusinessQuery.h"

#include <QDate>
#include <QMap>
#include <QString>
#include <memory>
#include <utility>

namespace db { class Database; }

// The manager's queries over settled bills. Each returns the listed rows and
// the totals shown beside them; three of them fill this workstation's rows of
// a scratch table first.
namespace ManagerQueries {

using Refused = BusinessQuery::Refused;

// Both date texts, checked: an empty box throws `emptyMessage`, an unreadable one
// the conversion's text.
std::pair<QDate, QDate> dateRange(const QString &from, const QString &to,
                                  const QString &emptyMessage = QStringLiteral("日期不能为空！"));

struct Result {
    std::shared_ptr<report::RecordRows> rows;
    // Field -> total as shown: money to the fen, quantities as plain numbers.
    QMap<QString, QString> totals;
    bool isEmpty() const { return !rows || rows->rowCount() == 0; }
    QString total(const QString &field) const { return totals.value(field); }
};

QString allStaff();     // "所有员工"
QString allUnits();     // "所有"

// Settled bills one by one; `cashier` is a name or allStaff().
Result settledBills(db::Database &server, const QDate &from, const QDate &to, const QString &cashier);
// Settled bills by business day, every settlement method included.
Result businessDays(db::Database &server, const QDate &from, const QDate &to);
// Income of the bill lines by sub-category.
Result categoryIncome(db::Database &server, const QDate &from, const QDate &to);
// Sales by settlement method, with the rows "签单" and "其中签单回款" always
// present; the total "qd" is what credit-account bills still owe.
Result settlementMethods(db::Database &server, const QDate &from, const QDate &to);
// Staff commissions; `staff` is a name or allStaff().
Result commissions(db::Database &server, const QDate &from, const QDate &to, const QString &staff);

enum class SalesOrder { Quantity, Amount };
// Sales per charge item; an empty category leaves that filter out.
Result itemSales(db::Database &server, const QDate &from, const QDate &to, const QString &category,
                 const QString &subcategory, SalesOrder order);

enum class Handout { Returns, Gifts };
// Returned lines from the returns log, or gift lines valued at price x quantity;
// an empty table number leaves that filter out.
Result returnsAndGifts(db::Database &server, const QDate &from, const QDate &to, Handout kind,
                       const QString &table);

enum class CreditMode { Receivable, Received };
// Credit-account bills of one unit (its number, or allUnits()), or the
// repayment lines of every unit.
Result creditAccounts(db::Database &server, const QDate &from, const QDate &to, const QString &unit,
                      CreditMode mode);

}
