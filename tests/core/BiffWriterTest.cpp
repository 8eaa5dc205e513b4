/*
 * Compares the spreadsheet files written by two exporters with byte sequences assembled by hand.
 * The BiffWriter tests create a file, write cells through its handle, close it and read it back;
 * the fixture strips the common start and end so that a case can list just its own cell records.
 * The SheetText test covers the step before that, turning text into GBK within a byte limit. The
 * Export2Excel tests check whole files, whose records have other ids and no format list, and the
 * exceptions that replace the handle's error state.
 */
#include "SheetBytes.h"
#include "core/spreadsheet/BiffWriter.h"
#include "core/spreadsheet/Export2Excel.h"
#include "core/spreadsheet/SheetText.h"
#include "core/spreadsheet/SpreadsheetError.h"

#include <QStringEncoder>
#include <QTemporaryDir>
#include <cstring>
#include <gtest/gtest.h>

using namespace SheetBytes;

namespace {
// The file start every worksheet carries, built by hand from the record layouts.
QByteArray expectedStart(int formatCount)
{
    // A record is a two-byte id, a two-byte length of what follows, then the data, low byte first.
    // Here 09 00 is the id and 04 00 announces the four bytes after it.
    QByteArray b = bytes({0x09, 0x00, 0x04, 0x00, 0x05, 0x00, 0x10, 0x00});
    b += bytes({0x42, 0x00, 0x02, 0x00, 0xA8, 0x03}); // CODEPAGE 936
    // The count is the caller's, while the list below stays at 21 entries. A caller passing 22 has
    // to append the extra format record itself.
    b += bytes({0x1F, 0x00, 0x02, 0x00}) + word(formatCount);
    const char *formats[] = {"General", "0", "0.00", "#,##0", "#,##0.00",
                             "/\"$/\"#,##0_);//(/\"$/\"#,##0//)", "/\"$/\"#,##0_);[Red]//(/\"$/\"#,##0//)",
                             "/\"$/\"#,##0.00_);//(/\"$/\"#,##0.00//)",
                             "/\"$/\"#,##0.00_);[Red]//(/\"$/\"#,##0.00//)", "0%", "0.00%", "0.00E+00", "m/d/yy",
                             "d//-mmm//-yy", "d//-mmm", "mmm//-yy", "h:mm// AM/PM", "h:mm:ss// AM/PM", "h:mm",
                             "h:mm:ss", "m/d/yy// h:mm"};
    for (const char *f : formats) {
        const int n = int(std::strlen(f));
        // The record length is one more than the text because a length byte precedes it: "0.00"
        // gives a record length of 5, then 4, then the four characters.
        b += bytes({0x1E, 0x00}) + word(n + 1) + bytes({n}) + QByteArray(f);
    }
    return b;
}

const QByteArray Eof = bytes({0x0A, 0x00, 0x00, 0x00});

class BiffWriterTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Initialised from dir, so it has to stay declared after it.
    QString path = dir.filePath(QStringLiteral("out.xls"));

    // Bytes written after the file start by `cells`.
    QByteArray cellsOnly(const std::function<void(BiffFile &)> &cells)
    {
        auto h = BiffCreateFile(path);
        cells(*h);
        // Closing comes before reading, since the comparison needs the complete file with its end
        // record. EXPECT is used because ASSERT cannot return from a function that has a result.
        EXPECT_TRUE(BiffCloseFile(*h)) << h->error.toStdString();
        QByteArray all = readAll(path);
        // Fits files created without extra formats; with one added, the count differs and the
        // start no longer matches.
        const QByteArray start = expectedStart(21);
        EXPECT_TRUE(all.startsWith(start));
        EXPECT_TRUE(all.endsWith(Eof));
        return all.mid(start.size(), all.size() - start.size() - Eof.size());
    }
};
} // namespace

TEST_F(BiffWriterTest, EmptyFileIsStartFormatsAndEof)
{
    auto h = BiffCreateFile(path);
    ASSERT_TRUE(h->ok());
    ASSERT_TRUE(BiffCloseFile(*h));
    EXPECT_EQ(readAll(path).toHex(' '), (expectedStart(21) + Eof).toHex(' '));

    // Appended formats are counted, so readers find every FORMAT the count promises.
    auto h2 = BiffCreateFile(path, {QStringLiteral("yyyy-mm-dd hh:mm:ss")});
    ASSERT_TRUE(BiffCloseFile(*h2));
    // 0x13 is the 19 characters of the format and 0x14 is those plus the length byte.
    const QByteArray extra = bytes({0x1E, 0x00, 0x14, 0x00, 0x13}) + QByteArray("yyyy-mm-dd hh:mm:ss");
    EXPECT_EQ(readAll(path).toHex(' '), (expectedStart(22) + extra + Eof).toHex(' '));
}

TEST_F(BiffWriterTest, CellRecordsByteForByte)
{
    // 3.25, 70000 and -1 are exact in binary, so the eight copied bytes leave no room for a
    // rounding difference.
    const double pi = 3.25;
    QByteArray piBytes(8, 0);
    std::memcpy(piBytes.data(), &pi, 8); // little-endian host
    const double big = 70000, negative = -1;
    QByteArray bigBytes(8, 0), negBytes(8, 0);
    std::memcpy(bigBytes.data(), &big, 8);
    std::memcpy(negBytes.data(), &negative, 8);

    struct Case {
        const char *name;
        std::function<void(BiffFile &)> write;
        QByteArray expected;
    };
    // The data of a cell record is row (2 bytes), column (2), attributes (3), then the value. For
    // "abc" that is 7 + 1 length byte + 3 characters = 11, or 0x0B; an integer takes 7 + 2 = 9 and
    // a number 7 + 8 = 15. Row 258 is 0x0102 and so appears as 02 01. Integers have two unsigned
    // bytes, which is why 65535 still fits while 70000 and -1 turn into numbers.
    const Case cases[] = {
        {"label abc", [](BiffFile &h) { BiffWriteLabel(h, 1, 2, QStringLiteral("abc")); },
         bytes({0x04, 0x00, 0x0B, 0x00, 0x01, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x03, 0x61, 0x62, 0x63})},
        {"empty label", [](BiffFile &h) { BiffWriteLabel(h, 0, 0, QString()); },
         bytes({0x04, 0x00, 0x08, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x00})},
        {"integer", [](BiffFile &h) { BiffWriteInteger(h, 3, 1, 65535); },
         bytes({0x02, 0x00, 0x09, 0x00, 0x03, 0x00, 0x01, 0x00, 0, 0, 0, 0xFF, 0xFF})},
        {"number", [](BiffFile &h) { BiffWriteNumber(h, 258, 0, 3.25); },
         bytes({0x03, 0x00, 0x0F, 0x00, 0x02, 0x01, 0x00, 0x00, 0, 0, 0}) + piBytes},
        {"integer too big becomes number", [](BiffFile &h) { BiffWriteInteger(h, 0, 0, 70000); },
         bytes({0x03, 0x00, 0x0F, 0x00, 0, 0, 0, 0, 0, 0, 0}) + bigBytes},
        {"negative integer becomes number", [](BiffFile &h) { BiffWriteInteger(h, 0, 0, -1); },
         bytes({0x03, 0x00, 0x0F, 0x00, 0, 0, 0, 0, 0, 0, 0}) + negBytes},
        {"attribute bytes",
         [](BiffFile &h) {
             // The setters write no record; they change the handle, and the next cell carries the
             // result. Both flags give 128 + 64 = 192, and the format call gives 2 * 64 + 5 = 133.
             // In the style call the five booleans weigh 128, 64, 32, 16 and 8, and the last
             // argument is added as it is.
             BiffSetCellFlags(h, true, true);
             BiffSetCellFormat(h, 2, 5);
             BiffSetCellStyle(h, true, false, true, false, true, 3);
             BiffWriteInteger(h, 0, 0, 1);
         },
         bytes({0x02, 0x00, 0x09, 0x00, 0, 0, 0, 0, 192, 133, 128 + 32 + 8 + 3, 0x01, 0x00})},
        {"flags count only when true",
         [](BiffFile &h) {
             BiffSetCellFlags(h, false, true);
             BiffSetCellStyle(h, false, true, false, true, false, 0);
             BiffWriteInteger(h, 0, 0, 1);
         },
         bytes({0x02, 0x00, 0x09, 0x00, 0, 0, 0, 0, 64, 0, 64 + 16, 0x01, 0x00})},
        {"chinese label as gbk", [](BiffFile &h) { BiffWriteLabel(h, 0, 0, QStringLiteral("会员")); },
         bytes({0x04, 0x00, 0x0C, 0x00, 0, 0, 0, 0, 0, 0, 0, 0x04, 0xBB, 0xE1, 0xD4, 0xB1})},
    };
    // A new file for each case keeps attributes set in one from reaching the next.
    for (const Case &c : cases) EXPECT_EQ(cellsOnly(c.write).toHex(' '), c.expected.toHex(' ')) << c.name;
}

TEST_F(BiffWriterTest, LongTextIsCutOnACharacterBoundary)
{
    struct Case {
        QString text;
        int bytes;
    };
    // The text length is a single byte, so 255 bytes is the limit. 127 two-byte characters make
    // 254 and another would need 256; with a leading "a" the same 127 end exactly at 255.
    const Case cases[] = {
        {QString(300, u'x'), 255},
        {QString(200, QChar(0x4E2D)), 254},                    // 中: two bytes each, never half of one
        {QStringLiteral("a") + QString(200, QChar(0x4E2D)), 255},
    };
    for (const Case &c : cases) {
        const QByteArray cell = cellsOnly([&](BiffFile &h) { BiffWriteLabel(h, 0, 0, c.text); });
        // 4 bytes of record header, 8 of row, column, attributes and text length, then the text.
        // The assertion also guards the indexing below.
        ASSERT_EQ(cell.size(), 4 + 8 + c.bytes);
        EXPECT_EQ(quint8(cell[11]), c.bytes);
        // Both length bytes are needed: 255 + 8 = 263 is stored as 07 01.
        EXPECT_EQ(quint8(cell[2]) | quint8(cell[3]) << 8, c.bytes + 8);
        EXPECT_TRUE(c.text.startsWith(QStringDecoder("GBK").decode(cell.mid(12))));
    }
}

// Characters GBK lacks: the nearest form it has, else a full-width question mark.
TEST(SheetText, CharactersOutsideGbkBecomeSomethingReadable)
{
    struct Case {
        QString text;
        QString written;
        bool replaced;
    };
    // A replacement may change the length: two characters become "fiTM", while the emoji, two
    // UTF-16 units, becomes one question mark.
    const Case cases[] = {
        {QStringLiteral("会员é—①～"), QStringLiteral("会员é—①～"), false},
        {QStringLiteral("ﬁ™"), QStringLiteral("fiTM"), true},        // compatibility forms
        {QStringLiteral("Őrs Ä"), QStringLiteral("Ors A"), true},     // accents GBK lacks
        {QStringLiteral("a😀b한"), QStringLiteral("a？b？"), true},   // nothing near: "？"
        {QStringLiteral("x\u00A0y"), QStringLiteral("x y"), true},
    };
    for (const Case &c : cases) {
        bool replaced = false;
        const QByteArray bytes = SheetText::encode(c.text, 255, &replaced);
        EXPECT_EQ(QStringDecoder("GBK").decode(bytes), c.written) << c.text.toStdString();
        EXPECT_EQ(replaced, c.replaced) << c.text.toStdString();
    }
    // A replacement past the cut does not count.
    bool replaced = false;
    // The 255 letters use up the limit, so the emoji is neither written nor reported.
    EXPECT_EQ(SheetText::encode(QString(255, u'x') + QStringLiteral("😀"), 255, &replaced), QByteArray(255, 'x'));
    EXPECT_FALSE(replaced);
}

TEST_F(BiffWriterTest, RefusesCellsOutsideTheSheetAndUnwritableFiles)
{
    auto h = BiffCreateFile(path);
    BiffWriteLabel(*h, 65535, 0, QStringLiteral("last row fits"));
    EXPECT_TRUE(h->ok());
    // Rows count from 0 in a two-byte field, so 65536 is the first that does not fit. The error
    // stays on the handle, and closing reports it again.
    BiffWriteInteger(*h, 65536, 0, 1);
    EXPECT_FALSE(h->ok());
    EXPECT_FALSE(BiffCloseFile(*h));
    // A refused cell leaves no half-written sheet behind.
    EXPECT_FALSE(QFile::exists(path));

    // Creation hands back a handle even when the file cannot be opened. Writing to it must be
    // harmless, and the failure shows in ok() and at closing.
    auto bad = BiffCreateFile(dir.filePath(QStringLiteral("missing/folder/x.xls")));
    EXPECT_FALSE(bad->ok());
    BiffWriteLabel(*bad, 0, 0, QStringLiteral("x"));
    EXPECT_FALSE(BiffCloseFile(*bad));
}

TEST(Export2Excel, RowsBecomeLabelsAndBlanks)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("rows.xls"));
    const QByteArray start = bytes({0x09, 0x08, 0x08, 0x00, 0x00, 0x00, 0x10, 0x00, 0x00, 0x00, 0x00, 0x00})
                             + bytes({0x42, 0x00, 0x02, 0x00, 0xA8, 0x03});

    ExportRowsToXls({}, path);
    EXPECT_EQ(readAll(path).toHex(' '), (start + Eof).toHex(' '));

    // Rows of unequal length: the first yields two records and is not padded to the three of the
    // second. An empty string still yields a blank record at its position.
    ExportRowsToXls({{QStringLiteral("ab"), QString()}, {QString(), QString(), QStringLiteral("c")}}, path);
    const QByteArray expected = start
                                + bytes({0x04, 0x02, 0x0A, 0x00, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 'a', 'b'})
                                + bytes({0x01, 0x02, 0x06, 0x00, 0, 0, 1, 0, 0x17, 0x00})
                                + bytes({0x01, 0x02, 0x06, 0x00, 1, 0, 0, 0, 0x17, 0x00})
                                + bytes({0x01, 0x02, 0x06, 0x00, 1, 0, 1, 0, 0x17, 0x00})
                                + bytes({0x04, 0x02, 0x09, 0x00, 1, 0, 2, 0, 0, 0, 0x01, 0x00, 'c'}) + Eof;
    EXPECT_EQ(readAll(path).toHex(' '), expected.toHex(' '));

    // A second export to the same name replaces the file.
    ExportRowsToXls({{QStringLiteral("ab")}}, path);
    // Two start records, one label and the end record; anything left from the longer file before
    // would raise the count.
    EXPECT_EQ(records(readAll(path)).size(), 4);
}

TEST(Export2Excel, ErrorsReachTheCaller)
{
    QTemporaryDir dir;
    EXPECT_THROW(ExportRowsToXls({{QStringLiteral("x")}}, dir.filePath(QStringLiteral("no/such/dir/a.xls"))),
                 SpreadsheetError);

    const QString path = dir.filePath(QStringLiteral("big.xls"));
    EXPECT_THROW(ExportRowsToXls(TRowDatas(65537, TColDatas{QStringLiteral("x")}), path), SpreadsheetError);
    EXPECT_FALSE(QFile::exists(path));
    ExportRowsToXls(TRowDatas(65536, TColDatas{QStringLiteral("x")}), path);
    const auto recs = records(readAll(path));
    // 65536 labels plus two start records and the end record. The last label is therefore the
    // second from the end.
    ASSERT_EQ(recs.size(), 65536 + 3);
    EXPECT_EQ(recs[recs.size() - 2].row(), 65535);
}
