#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

// The stored results of the formula cells of sheet 0, which FreeXL leaves empty.
// Reads the workbook stream itself: from an OLE container (BIFF5/8) or a bare
// BIFF2-4 stream. A damaged file gives no results, never an error.
namespace FormulaResults {
// What a formula's record holds: a text (empty for an empty text), a number
// in cell text, a truth value ("TRUE", "FALSE") or an error by its name ("#DIV/0!").
struct Result {
    enum Kind { Text, Number, Truth, Error } kind = Text;
    QString text;
};
// Key: row << 16 | column.
using Map = QHash<quint32, Result>;
Map read(const QByteArray &file);
inline quint32 key(int row, int column) { return quint32(row) << 16 | quint32(column & 0xFFFF); }
}
