#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// FreeXL (1.0.6) stops at an empty text in a BIFF8 workbook's shared string
// table and then reports no sheet at all, yet LibreOffice and Excel write one
// for every cell that holds empty text.
namespace SharedStrings {

struct Filled {
    QByteArray workbook; // the stream with each empty text replaced
    QString placeholder; // what stands for the empty text: read it as an empty cell
};

// The workbook stream with every empty shared text replaced by a one-character
// placeholder no other shared text equals; nullopt when the stream is no BIFF8
// workbook, holds no empty shared text, or its table cannot be read.
std::optional<Filled> fillEmpty(const QByteArray &workbook);

}
