#pragma once

#include "core/Money.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace db {
class Database;
}

// One goods record of dd_spmcb: a goods code in one branch.
struct GoodsRecord {
    qint64 iid = 0;
    QString spbh;
    QString spmc;
    QString xhgg;
    QString dw;
    Money jhdj;
    Money xsdj;
    QString lb;
    QString pyzjh;
    int jiid = 0;
    QString bzsm;
    QString zdspbh;
    QString sfkc;
    QString sfzk;
    QString fdmc;
    bool sfxz = false; // marked in the picker by this workstation; the lists leave it unset
};

// The category node a new record is filed under.
struct GoodsCategory {
    int id = 0;
    QString caption;
};

// The goods editor's boxes as typed.
struct GoodsForm {
    QString spbh;
    QString spmc;
    QString xhgg;
    QString dw;
    QString jhdj; // box text; empty is 0
    QString xsdj;
    QString bzsm;
    QString zdspbh; // the automatic code, when the code was generated
    // Set (to the operator's id) when the code box holds a code generated for
    // this new record: if another workstation stored it meanwhile, the next
    // free code is taken instead of changing that record.
    QString autoCodeOperator;
    QString sfkc;
    QString sfzk;
    QString fdmc;
    GoodsCategory category; // for a new record
    // The record the editor opened for a change, as it showed it; none for a
    // new record.
    std::optional<GoodsRecord> opened;
};

namespace Goods {

inline const QString AllBranches = QStringLiteral("所有");

// The catalogue's first list: every record by iid.
QList<GoodsRecord> all(db::Database &db);
// The records filed under the node or any node below it, by iid; the root (0)
// lists every record.
QList<GoodsRecord> underCategory(db::Database &db, int nodeId);
// Code beginning with the text, or name, model or pinyin containing it,
// in one branch or (AllBranches / empty) every branch; by code and name.
QList<GoodsRecord> search(db::Database &db, const QString &typed, const QString &branch = QString());
// Whether any record is filed under the node or below it.
bool categoryHasGoods(db::Database &db, int nodeId);

// The units already stored, for the editor's list.
QStringList units(db::Database &db);

// The first stock quantity of the code in any branch; 0 without a stock row.
double stockOf(db::Database &db, const QString &spbh);

enum class Saved { Changed, Created };
// The editor's save. A refusal (empty code, name, flag or branch, branch
// "所有", a price that is not a number) comes back as the text to show and
// nothing is written. A code that already has a record in the chosen branch
// changes that record and its stock row; any other code creates the record
// and its stock row together. A change of an opened record is refused when
// another workstation deleted the record since (`gone`; it is not created
// again) or changed what the editor shows (`stored` is then the record as it
// is now).
struct SaveResult {
    std::optional<Saved> saved;
    QString refusal;
    std::optional<GoodsRecord> stored;
    bool gone = false;
};
SaveResult save(db::Database &db, const GoodsForm &form);

// Stock stays the sum of what its documents moved: goods whose stock row
// still holds stock, or whose stock a stock document moved (taking that
// document back would move it again), are not deleted. Both return why
// nothing was deleted, or empty.
// Deletes the record and its stock row of the same branch.
QString removeOne(db::Database &db, const GoodsRecord &r);
// Deletes the listed records, each with the stock rows of its code in every
// branch; all of them or, when one is held, none.
QString removeListed(db::Database &db, const QList<GoodsRecord> &rows);

// The multi-select picker's marks, this workstation's own (Workstation::id()):
// marking every record, or clearing the marks, which writes only the marks held.
void setAllMarks(db::Database &db, bool marked);
void setMark(db::Database &db, qint64 iid, bool marked);
int markedCount(db::Database &db);
bool isMarked(db::Database &db, qint64 iid);

}

// A stock row of dd_kcb as the stock picker lists it.
struct StockRow {
    qint64 iid = 0;
    QString spbh;
    QString spmc;
    QString xhgg;
    QString dw;
    double kcsl = 0;
    QString fdmc;
    QString sfkc;
};

namespace Goods {

// The iids of the records this workstation marked.
QSet<qint64> markedIds(db::Database &db);
// The first record of a code in any branch (the price and flags a charge line takes).
std::optional<GoodsRecord> firstByCode(db::Database &db, const QString &spbh);
// A picker's list, a page at a time: its first rows, and how to read on
// after the last one shown (null when the rows are all there is).
template <class Row>
struct Page {
    QList<Row> rows;
    std::function<QList<Row>(const Row &last)> more;
};
using StockPage = Page<StockRow>;
using GoodsPage = Page<GoodsRecord>;
inline constexpr int PageRows = 100;
// Stock rows whose code begins with the text or whose name, model or
// pinyin contains it, in one branch or every branch; by branch and code.
StockPage stockRows(db::Database &db, const QString &typed, const QString &branch);
// The goods picker's search: records whose code begins with the text or
// whose name, model or pinyin contains it, every record for an empty box; by
// code and branch.
GoodsPage pickerSearch(db::Database &db, const QString &typed);

}
