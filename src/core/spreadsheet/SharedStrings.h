#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <optional>

// FreeXL (1.0.6) reports no sheet at all for a BIFF8 workbook whose shared
// string table holds an empty text (it stops there), or a text whose
// characters run on over more than one record boundary (a cell of some 8,000
// Chinese or 16,000 Latin characters). LibreOffice and Excel write both.
namespace SharedStrings {

struct Filled {
    QByteArray workbook; // the stream with each such text replaced
    // What stands for each replaced text, and the text: the empty text
    // among them, to be read as an empty cell.
    QHash<QString, QString> placeholders;
};

// The workbook stream with every such shared text replaced by a short
// placeholder no other shared text equals; nullopt when the stream is no BIFF8
// workbook, holds no such text, or its table cannot be read.
std::optional<Filled> readable(const QByteArray &workbook);

}
