#pragma once

#include <QString>

// LibreOffice in headless mode as a real peer for the spreadsheet files.
namespace LibreOfficePeer {
// The soffice program, or empty when LibreOffice is not installed.
QString program();
// Converts `file` with the filter spec `to` (for example "csv:..." or "xls:MS Excel 97")
// into `outDir`; the converted file's path, or empty on failure.
// `inFilter` names the import filter and its options (a CSV's separator, charset, ...).
QString convert(const QString &file, const QString &to, const QString &extension, const QString &outDir,
                const QString &inFilter = {});
// A spreadsheet file as UTF-8 CSV lines.
QStringList csvLines(const QString &file, const QString &outDir);

// An ".xls" LibreOffice saved of a flat spreadsheet document `name`.fods,
// written into `outDir`, of these tables in order, each the XML of its rows;
// empty when it made none.
QString xlsOfTables(const QString &outDir, const QString &name, const QStringList &tables);
// A row of such a table, of these cells.
QString row(const QStringList &cells);
// A cell: null for an empty one, a figure as a number, else a text.
QString cell(const QString &text);
// A date cell ("2026-12-18"), shown as a date.
QString dateCell(const QString &day);
// A formula cell in the document's notation ("=\"F\"&ROW()"), which LibreOffice
// calculates as it loads the document; one given a `stored` text keeps that
// as its result uncalculated, and goes into an ".xls" with the number 0, as
// a sheet saved without calculating its formulas does.
QString formulaCell(const QString &formula, const QString &stored = QString());
// A formula cell whose result is the text `result`, `calculated` or not.
QString textFormula(const char *formula, const char *result, bool calculated);
}

#define SKIP_WITHOUT_LIBREOFFICE()                                                                          \
    do {                                                                                                    \
        if (LibreOfficePeer::program().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed"; \
    } while (0)
