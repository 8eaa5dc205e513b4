#pragma once

#include "core/Money.h"

#include <QList>
#include <QString>
#include <QVariantMap>
#include <memory>
#include <optional>

namespace db {
class Database;
class KeyedList;
}

// The read side of the stock screens: document lists, the line query, the
// stock list, limits and the goods consumption query. Empty filter texts add
// no condition; date texts that are not dates throw std::runtime_error.
namespace StockQueries {

struct Sums {
    double quantity = 0;
    Money amount;
};

struct DocFilter {
    QString partner;            // code/phone from the start, name/pinyin anywhere
    QString from, to;           // "yyyy-mm-dd"; empty: open
    QString remark;             // contains
    QString number;             // stock-in number, contains
    QString contract;           // stock-out contract number, contains
    QString orderNumber;        // stock-out order number, contains
    QString operatorName;       // "所有": any
    QString branch;             // stock-in only; "所有": any
};

struct Listing {
    QList<QVariantMap> rows;
    Sums sums;
};

Listing stockInHeaders(db::Database &server, const DocFilter &f);
Listing stockOutHeaders(db::Database &server, const DocFilter &f);
QList<QVariantMap> stockInLines(db::Database &server, const QString &number);
QList<QVariantMap> stockOutLines(db::Database &server, const QString &number);

// Stock-in lines across documents; the goods text matches code, name or
// model anywhere.
struct LineFilter {
    QString partner, from, to, remark, number, goods;
};
Listing stockInLineQuery(db::Database &server, const LineFilter &f);

// Suppliers by code, name or pinyin: `anywhere` matches name and pinyin
// anywhere, otherwise every column from its start.
QList<QVariantMap> suppliers(db::Database &server, const QString &text, bool anywhere);
// Customers of dd_khmcb by code from the start, name or pinyin anywhere.
QList<QVariantMap> customers(db::Database &server, const QString &text);

// Stock-tracked goods with their stock row of the same code and branch.
Listing stockList(db::Database &server, const QString &goods, const QString &branch);
// Overwrites a stock row's quantity (opening stock); the status stays.
void setOpeningStock(db::Database &server, const QString &spbh, const QString &fdmc, double quantity);

// StockStatus: "过量" above the upper limit, else "不足" at or below the lower.
QString stockStatus(double quantity, double upper, double lower);
// The status a list shows: the one stored when the limits were set, but never
// "正常" (nor "过量") for stock below zero, which charges and stock-outs can
// leave long after.
QString shownStatus(const QString &stored, double quantity);
// A stock row as the limits dialog lists it.
struct LimitRow {
    qint64 iid = 0;
    bool marked = false;
    QString code, name, spec, unit;
    double quantity = 0;
    QString branch;
    double upper = 0, lower = 0;
    QString status;
};
// The stock-tracked rows whose code, name or model begins with `goods`, in
// the list's order.
QList<LimitRow> limitRows(db::Database &server, const QString &goods);
// The same list for a grid that reads it a page at a time: its rows and
// their order are those of the moment it is opened, so rows another
// workstation adds or renames meanwhile neither show twice nor go missing.
std::shared_ptr<const db::KeyedList> openLimitRows(db::Database &server, const QString &goods);
// At most `count` rows of an opened list from its place `place` on; a row
// deleted since is left out.
QList<LimitRow> limitPage(const db::KeyedList &list, qsizetype place, int count);
// A row's mark is this workstation's (Workstation::id()) and only the lists
// of this workstation show it. Marks or unmarks every row of dd_kcb, listed or not.
void markAllStockRows(db::Database &server, bool marked);
// One row as limitRows() reads it; none when it is gone.
std::optional<LimitRow> limitRow(db::Database &server, qint64 iid);
void markStockRow(db::Database &server, qint64 iid, bool marked);
// Whether this workstation marked any stock row still stored.
bool anyStockRowMarked(db::Database &server);
// New limits of one stock row and its recomputed status.
void setLimits(db::Database &server, qint64 iid, double upper, double lower);
// The same limits on every row this workstation marked of those limitRows()
// lists for `goods`, each with its status; returns the rows written, which
// leaves out those that held them already.
int setMarkedLimits(db::Database &server, const QString &goods, double upper, double lower);

struct ConsumptionFilter {
    QString from, to, product, branch, state, card;
};
struct ConsumptionListing {
    QList<QVariantMap> rows;
    Money gross, net;
    double quantity = 0;
};
ConsumptionListing consumption(db::Database &server, const ConsumptionFilter &f);
// The same for a grid that reads a page at a time: the list and the totals
// from the database (their rows left empty).
struct OpenConsumption {
    std::shared_ptr<const db::KeyedList> rows;
    ConsumptionListing totals;
};
OpenConsumption openConsumption(db::Database &server, const ConsumptionFilter &f);

}
