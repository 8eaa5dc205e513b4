#pragma once

#include <QString>
#include <stdexcept>

// A spreadsheet file that could not be written or read; what() is the text shown to the user.
class SpreadsheetError : public std::runtime_error {
public:
    explicit SpreadsheetError(const QString &text) : std::runtime_error(text.toStdString()) {}
    QString text() const { return QString::fromUtf8(what()); }
};
