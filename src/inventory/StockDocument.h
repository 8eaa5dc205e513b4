#pragma once

#include "core/Money.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QVariantMap>
#include <optional>

namespace db {
class Database;
class Query;
}

enum class StockDocKind { In, Out };

// The header boxes of a stock editor, as typed.
struct StockDocHeader {
    StockDocKind kind = StockDocKind::In;
    QString number;        // stock-in ddbh, stock-out xsdh
    QString date;          // "YYYY-MM-DD" as typed
    QString partnerCode;   // supplier or customer: khbh
    QString partnerName;   // khmc
    QString contact;       // lxr
    QString phone;         // lxdh
    QString address;       // khdz
    QString remark;        // bzsm
    QString branch;        // fdmc, stock-in only
    QString purchaseOrder; // cgdh, stock-in only
    QString orderNumber;   // ddbh of a stock-out document
    QString contract;      // htbh
    QString salesman;      // ywy
};

// One line of the workstation's work table.
struct StockDocLine {
    qint64 iid = 0;
    QString spbh, spmc, xhgg, dw, bzsm, zdjh;
    double sl = 0;
    Money dj, je, jhdj;
};

// A document's amounts as its print and every screen show them: each line
// to the fen, and the total the sum of the lines so shown, so that the paper
// adds up. What is stored keeps quantity × price and their exact sum.
struct StockTotals {
    double quantity = 0;
    Money amount; // the exact sum, as stored
    Money shown;  // the sum of the lines to the fen
    // A line's amount as shown.
    static Money shownLine(const Money &je) { return RoundToDecimals(je, 2); }
    void add(double sl, const Money &je);
};

// Quantities as the boxes and status panels show them: "12.5", "3".
QString quantityText(double v);
// A date box's text as a date; throws std::runtime_error with the message shown.
QDate stockDocDate(const QString &text);

// Look-ups by goods code that take the first goods row of any branch.
namespace GoodsLookup {
Money purchasePrice(db::Database &server, const QString &spbh);
bool isStockTracked(db::Database &server, const QString &spbh);
}

// Rows of a query for the grids: numbers as plain decimal text, dates as "YYYY-MM-DD".
QList<QVariantMap> readRows(db::Query &q);

// The work table dd_rkmxbls / dd_ckmxbls of the local database: the lines of
// the one document being entered on this workstation.
class StockWorkTable {
public:
    StockWorkTable(db::Database &local, StockDocKind kind);

    QString table() const;
    QString numberColumn() const; // ddbh for stock-in, xsdh for stock-out

    void clear();
    QList<StockDocLine> lines() const;
    StockTotals totals() const;
    bool isEmpty() const;

    struct NewLine {
        QString spbh, spmc, xhgg, dw, bzsm;
        double sl = 0;
        Money dj, je, jhdj;
    };
    // A line as typed or picked; the header columns stay empty until a save or print.
    void addLine(const StockDocHeader &h, const NewLine &line, const QString &operatorName);
    void updateLine(qint64 iid, double sl, Money dj, Money je, const QString &bzsm);
    void deleteLine(qint64 iid);
    // je := sl × dj on every line.
    void recomputeAmounts();
    // Header values into every line: `forSave` also sets the number, czy and
    // the stock-in branch, as the save does; the print sets fewer.
    void copyHeader(const StockDocHeader &h, bool forSave);
    // Empties the table and copies a stored document's lines into it. Returns
    // the iid of the document's header row as it was before the lines were
    // read (0 without one): the save of the edited lines hands it back to
    // find out whether another workstation changed the document meanwhile.
    qint64 loadStored(db::Database &server, const QString &number);
    // Page keys: number + "_" + page, `linesPerPage` lines a page, in iid order.
    void splitPages(int linesPerPage);

private:
    db::Database &local_;
    StockDocKind kind_;
};

namespace StockDocs {
// The stored header of a document; nullopt without a header row.
std::optional<StockDocHeader> storedHeader(db::Database &server, StockDocKind kind, const QString &number);

// The first failed check of the editor's action: its message (empty when
// none) and the box it names, where the editor puts the focus.
enum class Action { AddLine, Save, Preview, Print };
enum class Box { None, Date, Number, PartnerCode, PartnerName, GoodsCode, GoodsName, Branch };
struct Refusal {
    QString message;
    Box box = Box::None;
};
Refusal refusal(const StockDocHeader &h, Action action, const QString &spbh = QString(), const QString &spmc = QString());
// A line is stored as it was shown: its unit price not below zero, and its
// amount the quantity times that price, never one typed apart from them. A
// negative quantity stays: it corrects an earlier document. Empty when the
// line holds, else the message naming the box (单价, 金额).
QString lineRefusal(double sl, const Money &dj, const Money &je);
inline QString check(const StockDocHeader &h, Action action, const QString &spbh = QString(), const QString &spmc = QString())
{
    return refusal(h, action, spbh, spmc).message;
}
}
