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
}

#define SKIP_WITHOUT_LIBREOFFICE()                                                                          \
    do {                                                                                                    \
        if (LibreOfficePeer::program().isEmpty()) GTEST_SKIP() << "LibreOffice (soffice) is not installed"; \
    } while (0)
