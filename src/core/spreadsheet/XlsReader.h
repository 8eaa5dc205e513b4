#pragma once

#include "core/spreadsheet/FormulaResults.h"

#include <QHash>
#include <QString>
#include <QStringList>

// Reads sheet 0 of an ".xls" file for the imports, every cell as text.
class XlsReader {
public:
    XlsReader() = default;
    ~XlsReader();
    XlsReader(const XlsReader &) = delete;
    XlsReader &operator=(const XlsReader &) = delete;

    // Opens the file and its first sheet; throws SpreadsheetError with a text
    // for the user when the file is missing, cannot be opened, is protected by
    // a password or is not a spreadsheet.
    void open(const QString &fileName);
    void close();
    bool isOpen() const { return open_; }

    // Rows of the sheet counting the header row: the last used row + 1.
    int rowCount() const { return rows_; }
    int columnCount() const { return columns_; }

    // The cell at `column`, `row` (both from 0) as text; empty outside the sheet.
    // Integers carry no ".0", long numbers no exponent, dates read "yyyy-mm-dd",
    // formulas give their stored result, an error by its name ("#DIV/0!").
    QString cell(int column, int row) const;
    // A cell of a text column: as cell(), but a formula whose stored result is
    // an error, or the number 0 that a sheet saved without calculating holds
    // for every formula, throws SpreadsheetError naming the cell and what to do.
    QString text(int column, int row) const;
    // "第2行第1列（编号）": the cell as the user finds it, with its column's header.
    QString place(int column, int row) const;

    // The other sheets that hold data, by name: an import reads the first alone.
    QStringList otherSheets() const { return otherSheets_; }
    // What the user is told of them; empty when there are none.
    QString otherSheetsNote() const;

    // The one rule that turns a number into cell text.
    static QString numberText(double value);

private:
    bool open_ = false;
    int rows_ = 0;
    int columns_ = 0;
    QHash<quint32, QString> cells_;
    FormulaResults::Map formulas_;
    QStringList otherSheets_;
};
