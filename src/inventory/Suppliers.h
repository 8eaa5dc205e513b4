#pragma once

#include "inventory/SheetRows.h"

#include <QList>
#include <QString>
#include <functional>
#include <optional>

namespace db {
class Database;
}

// One supplier of dd_gysmcb.
struct Supplier {
    qint64 iid = 0;
    QString gysbh;
    QString gysmc;
    QString gysdz;
    QString lxr;
    QString lxdh;
    QString pyzjh;
    QString bzsm;
    QString khyh;
    QString gszh;
    QString gssh;
    QString czhm;
    QString zdgysbh;
};

namespace Suppliers {

constexpr int RemarkLength = 252;

// The register's first list, by iid.
QList<Supplier> all(db::Database &db);
// The register's search: code beginning with the text, or name or pinyin
// containing it; by code and name.
QList<Supplier> search(db::Database &db, const QString &typed);
// The picker's search: the same match, by name.
QList<Supplier> pickerSearch(db::Database &db, const QString &typed);
// Every supplier by name.
QList<Supplier> allByName(db::Database &db);

enum class Saved { Changed, Created };
struct SaveResult {
    std::optional<Saved> saved;
    QString refusal; // "编号不能为空！" or "名称不能为空！"
};
// A stored code is changed, any other created. `zdgysbh` holds the automatic
// code when the code was generated; `autoCodeOperator` is set when that code
// was generated for this new supplier, so that a code another workstation
// stored meanwhile gives way to the next free one instead of changing its row.
SaveResult save(db::Database &db, const Supplier &s, const QString &autoCodeOperator = QString());

void remove(db::Database &db, qint64 iid);

// TFormdrgys's work: suppliers from sheet 0 of an ".xls" file (row 0 is the
// header): A code, B name, C address, D contact, E telephone, G remark. Rows
// without code or name are skipped. A stored code gets the sheet's name,
// address, contact, telephone, pinyin and remark; its bank, account, tax and
// fax numbers, which the sheet does not carry, stay as they were. Throws
// SpreadsheetError (also for a formula without a stored text, XlsReader::text,
// before anything is written), or db::DbError when the connection or the disk fails (the
// transactions before stay, and its message says how far they came); a row
// the database refuses is left out and named.
struct ImportResult {
    int imported = 0;
    // Sheet rows (counted from 1, as the spreadsheet program shows them) left
    // out for an empty code, or for an empty name beside a code. Empty rows are
    // not counted.
    QList<int> withoutCode;
    QList<int> withoutName;
    // Rows whose write the database refused: the others are stored.
    QList<SheetRows::Refused> refused;
    // What was left out and why; empty when nothing was.
    QString skippedText() const;
    // The sheets after the first that hold data, which were not read.
    QString otherSheets;
    // All the user is told after the import: the rows and sheets left out.
    QString note() const;
};
ImportResult importFile(db::Database &db, const QString &fileName, const std::function<void(int, int)> &progress = {});

}
