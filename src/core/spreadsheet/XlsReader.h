#pragma once

#include "core/spreadsheet/FormulaResults.h"

#include <QString>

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
    // formulas give their stored result.
    QString cell(int column, int row) const;

    // The one rule that turns a number into cell text.
    static QString numberText(double value);

private:
    bool open_ = false;
    int rows_ = 0;
    int columns_ = 0;
    FormulaResults::Map cells_;
    FormulaResults::Map formulas_;
};
