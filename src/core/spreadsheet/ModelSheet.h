#pragma once

#include "core/HeaderRoles.h"
#include "core/spreadsheet/SheetText.h"

#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <functional>

class QAbstractItemModel;

// Writing the rows of an item model (what a grid shows) as a worksheet.
namespace ModelSheet {

struct Column {
    int modelColumn = 0;
    int sheetColumn = 0;
    QString title;
};

struct Cell {
    enum Kind { Skip, Label, Integer, Number } kind = Skip;
    QString text;
    qint64 integer = 0;
    double number = 0;
};

struct Options {
    // Null values leave no cell (otherwise an empty text, or 0 for numeric fields).
    bool skipNulls = false;
    // Rows beyond this many records are left out; < 0 refuses a model that does not fit.
    int maxRecords = -1;
    // Called now and then with the record number, to keep the window painted.
    std::function<void(int)> progress;
};

constexpr int NumberColumnRole = HeaderRoles::NumberColumn;

// The cell of a number column: empty text leaves no cell, text that reads as a
// number is a number, any other text stays a label.
Cell numberCellFor(const QVariant &value);

// The most records a sheet holds below its title row.
constexpr int MaxRecords = 65535;
// What every export says when it refuses more records than that.
QString tooManyRecords(qsizetype records);

// Loads every row a lazily filled model (a query model) has not fetched yet.
void fetchAll(QAbstractItemModel &model);

// The declared type of a column when the model (or the one behind its proxies)
// is a query model; invalid otherwise, and the value's own type decides.
QMetaType fieldType(const QAbstractItemModel &model, int column);

// Field types to record kinds: texts LABEL, integers and truth values INTEGER, floats NUMBER,
// dates and times as the program shows them, anything else its display text.
Cell cellFor(const QVariant &value, QMetaType fieldType, const QString &displayText, bool skipNulls);

struct Written {
    int records = 0;
    // Characters GBK lacks replaced, texts cut at the sheet's limit (SheetText::encode).
    SheetText::Changes changes;
};

// Creates `fileName` with the titles in row 0 and one row per record below
// them. Throws SpreadsheetError when the file cannot be written or the model
// holds more records than allowed.
Written write(QAbstractItemModel &model, const QList<Column> &columns, const QString &fileName, const Options &options = {});

} // namespace ModelSheet
