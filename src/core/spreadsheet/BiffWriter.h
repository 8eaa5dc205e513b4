#pragma once

#include "core/spreadsheet/SheetText.h"

#include <QByteArray>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <memory>

// The worksheet record writer of the grid exports: BIFF2 records, one sheet per
// file, written straight to the file cell by cell.

// An open worksheet file: the handle every record routine takes. It carries the
// cell attribute bytes and the first write error; after an error the routines
// write nothing more. The file named replaces what was there only when it is
// closed whole: an export given up halfway leaves the old file as it was.
struct BiffFile {
    QSaveFile file;
    quint8 flags = 0;  // 128 hidden, 64 locked
    quint8 format = 0; // font index * 64 + format index
    quint8 style = 0;  // alignment + 128 shaded, 64 bottom, 32 top, 16 right, 8 left border
    QByteArray pending; // records not yet handed to the file: one write per block, not per byte
    QString error;
    SheetText::Changes changes; // characters GBK lacks replaced, texts cut
    bool ok() const { return error.isEmpty(); }
};

namespace Biff {
constexpr int MaxRow = 65535;
constexpr int MaxColumn = 65535;
constexpr int MaxText = 255;          // one length byte
constexpr int BuiltInFormatCount = 21;
// The built-in FORMAT texts written at the start of every file.
const QStringList &builtInFormats();
}

// Creates (or empties) the file and writes its start: BOF, CODEPAGE 936, the
// attribute bytes set to 0, the FORMAT count and the 21 built-in FORMAT records,
// then `extraFormats`, which the count includes. Check `ok()` on the result.
std::unique_ptr<BiffFile> BiffCreateFile(const QString &fileName, const QStringList &extraFormats = {});
// Writes EOF and puts the file in place; true when every record reached it.
// Without that, the file named is left as it was.
bool BiffCloseFile(BiffFile &h);

// A value outside 0..65535 does not fit an INTEGER record and is written as NUMBER.
void BiffWriteInteger(BiffFile &h, int row, int column, qint64 value);
void BiffWriteNumber(BiffFile &h, int row, int column, double value);
// Text longer than 255 GBK bytes is cut on a character boundary and the cell
// noted in `changes`; characters GBK lacks are replaced (see SheetText::encode).
void BiffWriteLabel(BiffFile &h, int row, int column, const QString &text);
void BiffWriteFormat(BiffFile &h, const QString &text);
void BiffWriteFormatCount(BiffFile &h, quint16 count);
void BiffWriteBof(BiffFile &h, quint16 version, quint16 type);
void BiffWriteCodePage(BiffFile &h, quint16 codePage);
void BiffWriteEof(BiffFile &h);

void BiffSetCellFlags(BiffFile &h, bool hidden, bool locked);
void BiffSetCellFormat(BiffFile &h, int fontIndex, int formatIndex);
void BiffSetCellStyle(BiffFile &h, bool shaded, bool bottom, bool top, bool right, bool left, int alignment);

void BiffWriteRecordHeader(BiffFile &h, quint16 record, quint16 length);
void BiffWriteWord(BiffFile &h, quint16 value);
void BiffWriteByte(BiffFile &h, quint8 value);
void BiffWriteDouble(BiffFile &h, double value);
void BiffWriteBytes(BiffFile &h, const QByteArray &bytes);
