/*
 * Writes a list of text rows as a stream of worksheet records. SaveRows checks the limits,
 * replaces the file and calls WriteRows, which puts the start records, one record per cell and the
 * end record through put(). The current cell position and the open file are members shared by the
 * cell writers, so these work only while SaveRows is running. Write errors travel as
 * SpreadsheetError up to SaveRows, which removes the unfinished file and adds the file name to the
 * message.
 */
#include "core/spreadsheet/Export2Excel.h"

#include "core/spreadsheet/ModelSheet.h"
#include "core/spreadsheet/SheetText.h"
#include "core/spreadsheet/SpreadsheetError.h"

#include <QtEndian>

namespace {
// Low byte first: 0x0204 becomes 04 02. Records are spelled as type, body length in bytes, then
// the body.
QByteArray words(std::initializer_list<quint16> values)
{
    QByteArray out;
    out.reserve(qsizetype(values.size() * 2));
    for (quint16 v : values) {
        out.append(char(v & 0xFF));
        out.append(char(v >> 8));
    }
    return out;
}
} // namespace

void TExport2Excel::SaveRows(const TRowDatas &rows, const QString &fileName)
{
    // The first row holds the titles: the limit and its words are those of every export.
    if (rows.size() > MaxRows) throw SpreadsheetError(ModelSheet::tooManyRecords(rows.size() - 1));
    // Both limits are tested before the existing file is touched, so refused rows leave it in
    // place.
    for (const TColDatas &r : rows)
        if (r.size() > MaxColumns)
            throw SpreadsheetError(QStringLiteral("数据共%1列，超过Excel文件最多的%2列，无法导出").arg(r.size()).arg(MaxColumns));
    rows_ = rows;
    changes_ = {};
    // From here on the old file is gone; a later failure leaves no file under this name.
    if (QFile::exists(fileName) && !QFile::remove(fileName))
        throw SpreadsheetError(QStringLiteral("无法替换文件 %1（文件可能正被其他程序使用）").arg(fileName));
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw SpreadsheetError(QStringLiteral("无法创建文件 %1：%2").arg(fileName, file.errorString()));
    stream_ = &file;
    try {
        WriteRows();
        // Buffered bytes can fail as late as here or in close(), so both are checked before the
        // export counts as done.
        if (!file.flush()) throw SpreadsheetError(file.errorString());
        file.close();
        if (file.error() != QFileDevice::NoError) throw SpreadsheetError(file.errorString());
    } catch (const SpreadsheetError &e) {
        // `file` is local, so the pointer must not outlive this call, on failure or success.
        stream_ = nullptr;
        file.close();
        file.remove();
        throw SpreadsheetError(QStringLiteral("写入文件 %1 失败：%2").arg(fileName, e.text()));
    }
    stream_ = nullptr;
}

void TExport2Excel::WriteRows()
{
    WriteBofRecord();
    WriteCodePageRecord();
    row_ = 0;
    col_ = 0;
    for (const TColDatas &r : std::as_const(rows_)) {
        for (const QString &cell : r) {
            if (cell.isEmpty())
                WriteBlankCell();
            else
                WriteLabelCell(cell);
            ++col_;
        }
        // With 65536 rows the last index is 65535; the increment after it wraps to 0, but no cell
        // follows.
        ++row_;
        col_ = 0;
    }
    WriteEofRecord();
}

void TExport2Excel::WriteBofRecord()
{
    put(words({0x0809, 8, 0, 0x0010, 0, 0}));
}

// Without it spreadsheet programs read the GBK bytes in their own code page.
void TExport2Excel::WriteCodePageRecord()
{
    put(words({0x0042, 2, SheetText::CodePage}));
}

void TExport2Excel::WriteLabelCell(const QString &text)
{
    bool cut = false;
    const QByteArray bytes = SheetText::encode(text, MaxText, &changes_.replaced, &cut);
    if (cut) changes_.cut.append(QPoint(col_, row_));
    const quint16 n = quint16(bytes.size());
    // The body is four words, 8 bytes, plus the text: "abc" gives length 11. Unlike
    // BiffWriteLabel, the text length takes two bytes here.
    put(words({0x0204, quint16(n + 8), row_, col_, 0, n}) + bytes);
}

void TExport2Excel::WriteBlankCell()
{
    put(words({0x0201, 6, row_, col_, 0x17}));
}

void TExport2Excel::WriteEofRecord()
{
    put(words({0x000A, 0}));
}

void TExport2Excel::put(const QByteArray &bytes)
{
    // A short write is an error as well; throwing ends WriteRows at once.
    if (stream_->write(bytes) != bytes.size()) throw SpreadsheetError(stream_->errorString());
}

SheetText::Changes ExportRowsToXls(const TRowDatas &rows, const QString &fileName)
{
    TExport2Excel writer;
    writer.SaveRows(rows, fileName);
    return writer.changes();
}
