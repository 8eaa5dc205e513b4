/*
 * Turns cells and settings into little-endian records. The cell writers check the position, put
 * out a shared cell start and then the payload; the bytes go through BiffWriteBytes into
 * `pending`, which flush hands to the QSaveFile in blocks. Flags, format and style live in the
 * BiffFile and are stamped on the cells written after they are set. The first error is kept there
 * and turns later writes into no-ops, so a caller may write on and test the result of
 * BiffCloseFile, which must come last.
 */
#include "core/spreadsheet/BiffWriter.h"

#include "core/spreadsheet/SheetText.h"

#include <QtEndian>
#include <cstring>

namespace {
enum Record : quint16 {
    RecInteger = 0x0002,
    RecNumber = 0x0003,
    RecLabel = 0x0004,
    RecBof = 0x0009,
    RecEof = 0x000A,
    RecFormat = 0x001E,
    RecFormatCount = 0x001F,
    RecCodePage = 0x0042,
};

// Keeps the first reason: a later failure is mostly a consequence of it and must not hide it.
void fail(BiffFile &h, const QString &why)
{
    if (h.ok()) h.error = why;
}

constexpr qsizetype Block = 64 * 1024;

void flush(BiffFile &h)
{
    if (!h.ok() || h.pending.isEmpty()) return;
    // A short write counts as a failure too, since the records behind the gap could not be read
    // back.
    if (!h.file.isOpen() || h.file.write(h.pending) != h.pending.size()) fail(h, h.file.errorString());
    h.pending.clear();
}

// Cells outside the sheet are refused rather than wrapped onto another row.
bool placeCell(BiffFile &h, int row, int column)
{
    // The limits are what two bytes hold; row 65536 would be written as row 0.
    if (row < 0 || row > Biff::MaxRow || column < 0 || column > Biff::MaxColumn) {
        fail(h, QStringLiteral("单元格位置超出Excel文件的范围（行%1，列%2）").arg(row).arg(column));
        return false;
    }
    // False after an earlier error too, so the cell writers stop here before encoding or noting
    // anything.
    return h.ok();
}

// In one piece: an export writes a cell start for every cell.
void writeCellStart(BiffFile &h, quint16 record, quint16 length, int row, int column)
{
    // Four header bytes, then seven of cell start. `length` counts what follows the header, so
    // callers pass 7 plus their payload: 9 for an integer, 15 for a double, 8 + n for a label with
    // its length byte.
    const char bytes[11] = {char(record & 0xFF), char(record >> 8), char(length & 0xFF), char(length >> 8),
                            char(row & 0xFF),    char(row >> 8),    char(column & 0xFF), char(column >> 8),
                            char(h.flags),       char(h.format),    char(h.style)};
    BiffWriteBytes(h, QByteArray::fromRawData(bytes, sizeof bytes));
}
} // namespace

const QStringList &Biff::builtInFormats()
{
    // The number of entries must equal Biff::BuiltInFormatCount, because the FORMAT count is
    // written from that constant and not from this list.
    static const QStringList formats = {
        QStringLiteral("General"),
        QStringLiteral("0"),
        QStringLiteral("0.00"),
        QStringLiteral("#,##0"),
        QStringLiteral("#,##0.00"),
        QStringLiteral("/\"$/\"#,##0_);//(/\"$/\"#,##0//)"),
        QStringLiteral("/\"$/\"#,##0_);[Red]//(/\"$/\"#,##0//)"),
        QStringLiteral("/\"$/\"#,##0.00_);//(/\"$/\"#,##0.00//)"),
        QStringLiteral("/\"$/\"#,##0.00_);[Red]//(/\"$/\"#,##0.00//)"),
        QStringLiteral("0%"),
        QStringLiteral("0.00%"),
        QStringLiteral("0.00E+00"),
        QStringLiteral("m/d/yy"),
        QStringLiteral("d//-mmm//-yy"),
        QStringLiteral("d//-mmm"),
        QStringLiteral("mmm//-yy"),
        QStringLiteral("h:mm// AM/PM"),
        QStringLiteral("h:mm:ss// AM/PM"),
        QStringLiteral("h:mm"),
        QStringLiteral("h:mm:ss"),
        QStringLiteral("m/d/yy// h:mm"),
    };
    return formats;
}

// The result is never null: when the file cannot be opened, the handle comes back with `error` set
// and no records in it.
std::unique_ptr<BiffFile> BiffCreateFile(const QString &fileName, const QStringList &extraFormats)
{
    auto h = std::make_unique<BiffFile>();
    h->file.setFileName(fileName);
    // A folder the user may write files in but not create them: write in place.
    h->file.setDirectWriteFallback(true);
    if (!h->file.open(QIODevice::WriteOnly)) {
        fail(*h, QStringLiteral("无法创建文件 %1：%2").arg(fileName, h->file.errorString()));
        return h;
    }
    BiffWriteBof(*h, 5, 0x0010);
    BiffWriteCodePage(*h, SheetText::CodePage);
    BiffSetCellFlags(*h, false, false);
    BiffSetCellFormat(*h, 0, 0);
    BiffSetCellStyle(*h, false, false, false, false, false, 0);
    // The count goes before the records it counts. One extra format makes it 22, and that format,
    // following the 21 built-in ones, has index 21 counted from 0.
    BiffWriteFormatCount(*h, quint16(Biff::BuiltInFormatCount + extraFormats.size()));
    for (const QString &f : Biff::builtInFormats()) BiffWriteFormat(*h, f);
    for (const QString &f : extraFormats) BiffWriteFormat(*h, f);
    return h;
}

bool BiffCloseFile(BiffFile &h)
{
    // False without a new error when the file never opened or was closed before.
    if (!h.file.isOpen()) return false;
    BiffWriteEof(h);
    // The last block is usually below the threshold, so it has to be pushed out here, before ok()
    // is judged and commit() puts the file in place.
    flush(h);
    if (!h.ok()) {
        h.file.cancelWriting();
        return false;
    }
    if (!h.file.commit()) fail(h, h.file.errorString());
    return h.ok();
}

void BiffWriteInteger(BiffFile &h, int row, int column, qint64 value)
{
    // 65535 still goes out as INTEGER; 65536 and -1 take the NUMBER route, which does its own
    // position check.
    if (value < 0 || value > 0xFFFF) {
        BiffWriteNumber(h, row, column, double(value));
        return;
    }
    if (!placeCell(h, row, column)) return;
    writeCellStart(h, RecInteger, 9, row, column);
    BiffWriteWord(h, quint16(value));
}

void BiffWriteNumber(BiffFile &h, int row, int column, double value)
{
    if (!placeCell(h, row, column)) return;
    writeCellStart(h, RecNumber, 15, row, column);
    BiffWriteDouble(h, value);
}

void BiffWriteLabel(BiffFile &h, int row, int column, const QString &text)
{
    if (!placeCell(h, row, column)) return;
    bool cut = false;
    const QByteArray bytes = SheetText::encode(text, Biff::MaxText, &h.changes.replaced, &cut);
    // Noted as x = column, y = row, in sheet coordinates, so a title row counts as row 0.
    if (cut) h.changes.cut.append(QPoint(column, row));
    // The encoded bytes are limited to 255, so the size fits the length byte; a full text gives a
    // record length of 263.
    writeCellStart(h, RecLabel, quint16(bytes.size() + 8), row, column);
    BiffWriteByte(h, quint8(bytes.size()));
    BiffWriteBytes(h, bytes);
}

void BiffWriteFormat(BiffFile &h, const QString &text)
{
    const QByteArray bytes = SheetText::encode(text, Biff::MaxText);
    BiffWriteRecordHeader(h, RecFormat, quint16(bytes.size() + 1));
    BiffWriteByte(h, quint8(bytes.size()));
    BiffWriteBytes(h, bytes);
}

void BiffWriteFormatCount(BiffFile &h, quint16 count)
{
    BiffWriteRecordHeader(h, RecFormatCount, 2);
    BiffWriteWord(h, count);
}

void BiffWriteBof(BiffFile &h, quint16 version, quint16 type)
{
    BiffWriteRecordHeader(h, RecBof, 4);
    BiffWriteWord(h, version);
    BiffWriteWord(h, type);
}

void BiffWriteCodePage(BiffFile &h, quint16 codePage)
{
    BiffWriteRecordHeader(h, RecCodePage, 2);
    BiffWriteWord(h, codePage);
}

void BiffWriteEof(BiffFile &h)
{
    BiffWriteRecordHeader(h, RecEof, 0);
}

void BiffSetCellFlags(BiffFile &h, bool hidden, bool locked)
{
    h.flags = quint8((hidden ? 128 : 0) + (locked ? 64 : 0));
}

void BiffSetCellFormat(BiffFile &h, int fontIndex, int formatIndex)
{
    // Two bits of font and six of format: font 1 with format 21 gives 64 + 21 = 85. Larger indexes
    // wrap, so format 64 becomes 0.
    h.format = quint8((fontIndex & 3) * 64 + (formatIndex & 63));
}

void BiffSetCellStyle(BiffFile &h, bool shaded, bool bottom, bool top, bool right, bool left, int alignment)
{
    // Alignment uses the low three bits; alignment 2, shaded, with a left border gives 2 + 128 + 8
    // = 138.
    h.style = quint8((alignment & 7) + (shaded ? 128 : 0) + (bottom ? 64 : 0) + (top ? 32 : 0) + (right ? 16 : 0)
                     + (left ? 8 : 0));
}

void BiffWriteRecordHeader(BiffFile &h, quint16 record, quint16 length)
{
    BiffWriteWord(h, record);
    BiffWriteWord(h, length);
}

void BiffWriteWord(BiffFile &h, quint16 value)
{
    const char bytes[2] = {char(value & 0xFF), char(value >> 8)};
    BiffWriteBytes(h, QByteArray::fromRawData(bytes, 2));
}

void BiffWriteByte(BiffFile &h, quint8 value)
{
    const char byte = char(value);
    BiffWriteBytes(h, QByteArray::fromRawData(&byte, 1));
}

void BiffWriteDouble(BiffFile &h, double value)
{
    quint64 bits;
    // The bit pattern is copied, not the value converted; 1.0 ends up as six zero bytes, then F0
    // 3F.
    std::memcpy(&bits, &value, sizeof bits);
    char bytes[8];
    qToLittleEndian(bits, bytes);
    BiffWriteBytes(h, QByteArray::fromRawData(bytes, 8));
}

void BiffWriteBytes(BiffFile &h, const QByteArray &bytes)
{
    if (!h.ok() || bytes.isEmpty()) return;
    if (!h.file.isOpen()) {
        fail(h, h.file.errorString());
        return;
    }
    h.pending.append(bytes);
    // A block may end inside a record, which does no harm as the file is one run of bytes.
    if (h.pending.size() >= Block) flush(h);
}
