#include "support/LibreOfficePeer.h"
#include "SheetBytes.h"
#include "core/spreadsheet/BiffWriter.h"
#include "core/spreadsheet/Export2Excel.h"
#include "core/spreadsheet/ModelSheet.h"
#include "core/spreadsheet/SharedStrings.h"
#include "core/spreadsheet/SpreadsheetError.h"
#include "core/spreadsheet/XlsContainer.h"
#include "core/spreadsheet/XlsReader.h"

#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QHash>
#include <cstring>
#include <functional>
#include <QRandomGenerator>
#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sys/resource.h>

namespace {
QString writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(bytes);
    return path;
}

// A small sheet written by our own writer.
QString ownSheet(const QString &path)
{
    auto h = BiffCreateFile(path);
    BiffWriteLabel(*h, 0, 0, QStringLiteral("编号"));
    BiffWriteLabel(*h, 0, 2, QStringLiteral("数量"));
    BiffWriteLabel(*h, 1, 0, QStringLiteral("  A01 "));
    BiffWriteInteger(*h, 1, 2, 3);
    BiffWriteNumber(*h, 2, 1, 13800138000.0);
    BiffWriteNumber(*h, 2, 2, 12.5);
    BiffCloseFile(*h);
    return path;
}

// An ".xls" LibreOffice made of a flat spreadsheet document of these table
// rows; empty when it made none.
QString xlsOfRows(const QTemporaryDir &dir, const QString &name, const QString &body)
{
    return LibreOfficePeer::xlsOfTables(dir.path(), name, {body});
}
} // namespace

TEST(XlsReader, NumbersReadAsTheyWereTyped)
{
    struct Case {
        double value;
        const char *text;
    };
    const Case cases[] = {{3.0, "3"},          {-4.0, "-4"},
                          {12.5, "12.5"},      {0.1 + 0.2, "0.3"},
                          {13800138000.0, "13800138000"}, {6901234567890123.0, "6901234567890123"},
                          {0.0, "0"},          {1.0 / 3.0, "0.333333333333333"},
                          // Written out as the cell shows them, never as "1e-05".
                          {0.00001, "0.00001"}, {-0.000123, "-0.000123"}, {1.5e20, "150000000000000000000"},
                          {1.0 / 3.0 / 1000.0, "0.000333333333333333"}};
    for (const Case &c : cases) EXPECT_EQ(XlsReader::numberText(c.value), QString::fromUtf8(c.text)) << c.text;
}

TEST(XlsReader, ReadsCellsOfOurOwnSheet)
{
    QTemporaryDir dir;
    XlsReader r;
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("导入模板"))); // the sample files' folder
    r.open(ownSheet(dir.filePath(QStringLiteral("导入模板/商品资料.xls"))));
    EXPECT_EQ(r.rowCount(), 3);
    EXPECT_EQ(r.columnCount(), 3);
    EXPECT_EQ(r.cell(0, 0), QStringLiteral("编号"));
    EXPECT_EQ(r.cell(0, 1), QStringLiteral("  A01 ")); // trimming is the import's business
    EXPECT_EQ(r.cell(2, 1), QStringLiteral("3"));
    EXPECT_EQ(r.cell(1, 2), QStringLiteral("13800138000"));
    EXPECT_EQ(r.cell(2, 2), QStringLiteral("12.5"));
    for (auto [c, row] : {std::pair{1, 0}, {1, 1}, {0, 2}, {9, 0}, {0, 9}, {-1, 0}})
        EXPECT_EQ(r.cell(c, row), QString()) << c << "," << row;
}

// Both of the program's writers: the grid export and the string-rows export
// (a bare worksheet with a BIFF5 start, which the reader took for no sheet at all).
TEST(XlsReader, ReadsTheProgramsOwnExports)
{
    QTemporaryDir dir;
    const QStringList title{QStringLiteral("卡号"), QStringLiteral("姓名"), QString(), QStringLiteral("备注")};
    const QStringList row{QStringLiteral("0001"), QStringLiteral("张三😀"), QString(), QString(300, u'长')};
    const QStringList expected{QStringLiteral("0001"), QStringLiteral("张三？"), QString(), QString(127, u'长')};
    struct Case {
        const char *name;
        std::function<void(const QString &)> write;
    };
    const Case cases[] = {
        {"string rows", [&](const QString &path) { ExportRowsToXls({title, row}, path); }},
        {"grid",
         [&](const QString &path) {
             QStandardItemModel model(1, 4);
             for (int c = 0; c < 4; ++c) model.setData(model.index(0, c), row[c]);
             QList<ModelSheet::Column> columns;
             for (int c = 0; c < 4; ++c) columns << ModelSheet::Column{c, c, title[c]};
             ModelSheet::write(model, columns, path);
         }},
    };
    for (const Case &c : cases) {
        const QString path = dir.filePath(QString::fromUtf8(c.name) + QStringLiteral(".xls"));
        c.write(path);
        XlsReader r;
        try {
            r.open(path);
        } catch (const SpreadsheetError &e) {
            ADD_FAILURE() << c.name << ": " << e.text().toStdString();
            continue;
        }
        EXPECT_EQ(r.rowCount(), 2) << c.name;
        for (int col = 0; col < 4; ++col) {
            EXPECT_EQ(r.cell(col, 0), title[col]) << c.name << " " << col;
            EXPECT_EQ(r.cell(col, 1), expected[col]) << c.name << " " << col;
        }
    }
}

// Formula cells give their stored result: a number, a text in the record after
// it, or a truth value.
TEST(XlsReader, ReadsFormulaResults)
{
    using namespace SheetBytes;
    auto formula = [](int row, int col, const QByteArray &result) {
        const QByteArray data = word(row) + word(col) + bytes({0, 0, 0}) + result + bytes({0, 1, 0x1E});
        return word(0x0006) + word(int(data.size())) + data;
    };
    const double v = 2.5;
    QByteArray number(8, 0);
    std::memcpy(number.data(), &v, 8);
    const QByteArray text = QByteArray::fromHex("bacfbcc6"); // 合计 in GBK
    QByteArray file = bytes({0x09, 0, 4, 0, 2, 0, 0x10, 0}) + bytes({0x42, 0, 2, 0, 0xA8, 0x03});
    file += formula(0, 0, number);
    file += formula(0, 1, bytes({0, 0, 0, 0, 0, 0, 0xFF, 0xFF}));
    file += word(0x0007) + word(int(text.size()) + 1) + bytes({int(text.size())}) + text;
    file += formula(1, 0, bytes({1, 0, 1, 0, 0, 0, 0xFF, 0xFF}));
    file += bytes({0x04, 0, 9, 0, 1, 0, 1, 0, 0, 0, 0, 1, 'x'}) + bytes({0x0A, 0, 0, 0});
    QTemporaryDir dir;
    XlsReader r;
    r.open(writeFile(dir.filePath(QStringLiteral("f.xls")), file));
    EXPECT_EQ(r.cell(0, 0), QStringLiteral("2.5"));
    EXPECT_EQ(r.cell(1, 0), QStringLiteral("合计"));
    EXPECT_EQ(r.cell(0, 1), QStringLiteral("TRUE"));
    EXPECT_EQ(r.cell(1, 1), QStringLiteral("x"));
}

// Formulas of text cells as LibreOffice saves them: calculated, their texts;
// never calculated (a generated sheet), the number 0, which a text column
// refuses naming the cell, as it refuses an error; a number column reads the
// 0 and the error's name. Data on a second sheet is named.
TEST(XlsReader, AFormulaWithoutItsTextIsRefusedInATextColumn)
{
    SKIP_WITHOUT_LIBREOFFICE();
    using LibreOfficePeer::cell, LibreOfficePeer::formulaCell, LibreOfficePeer::row;
    QTemporaryDir dir;
    const QString header = row({cell(QStringLiteral("编号")), cell(QStringLiteral("名称")), cell(QStringLiteral("备注")),
                                cell(QStringLiteral("数量"))});
    auto formulas = [&](bool calculated) {
        auto f = [&](const char *formula, const char *text) { return LibreOfficePeer::textFormula(formula, text, calculated); };
        return row({f("=\"F\"&ROW()", "F2"), f("=CONCATENATE(\"艾\";\"叶\")", "艾叶"), f("=\"备\"&\"注\"", "备注"),
                    formulaCell(QStringLiteral("=2*3"))})
               + row({cell(QStringLiteral("G3")), formulaCell(QStringLiteral("=1/0")), formulaCell(QStringLiteral("=[.#REF!]")),
                      formulaCell(QStringLiteral("=1/0"))});
    };
    const QString calculated = LibreOfficePeer::xlsOfTables(dir.path(), QStringLiteral("calculated"), {header + formulas(true)});
    const QString uncalculated = LibreOfficePeer::xlsOfTables(dir.path(), QStringLiteral("uncalculated"),
                                                              {header + formulas(false), row({cell(QStringLiteral("x"))}), row({cell(QString())})});
    ASSERT_FALSE(calculated.isEmpty());
    ASSERT_FALSE(uncalculated.isEmpty());
    auto refusal = [](const XlsReader &r, int column, int row) {
        try {
            return QStringLiteral("read ") + r.text(column, row);
        } catch (const SpreadsheetError &e) {
            return e.text();
        }
    };
    XlsReader r;
    r.open(calculated);
    EXPECT_EQ(QStringList({r.text(0, 1), r.text(1, 1), r.text(2, 1), r.text(3, 1), r.text(0, 2)}),
              (QStringList{"F2", "艾叶", "备注", "6", "G3"}));
    EXPECT_EQ(QStringList({r.cell(1, 2), r.cell(2, 2), r.cell(3, 2)}), (QStringList{"#DIV/0!", "#REF!", "#DIV/0!"}));
    EXPECT_TRUE(refusal(r, 1, 2).startsWith(QStringLiteral("表格第3行第2列（名称）的公式结果是错误值#DIV/0!，"))) << refusal(r, 1, 2).toStdString();
    EXPECT_TRUE(refusal(r, 2, 2).startsWith(QStringLiteral("表格第3行第3列（备注）的公式结果是错误值#REF!，")));
    EXPECT_TRUE(r.otherSheets().isEmpty());

    r.open(uncalculated);
    EXPECT_EQ(r.cell(0, 1), QStringLiteral("0"));
    for (int column = 0; column < 3; ++column)
        EXPECT_TRUE(refusal(r, column, 1).startsWith(QStringLiteral("表格第2行第%1列（%2）是公式，文件中存的结果是0而不是文字")
                                                         .arg(column + 1)
                                                         .arg(r.cell(column, 0))))
            << refusal(r, column, 1).toStdString();
    EXPECT_EQ(r.otherSheets(), QStringList{"s2"}); // the third sheet is empty
    EXPECT_EQ(r.otherSheetsNote(), QStringLiteral("只读取了第一个工作表：工作表“s2”中的数据没有导入。要导入它们，请把它们移到第一个工作表中。"));
}

TEST(XlsReader, RefusesWhatIsNotASpreadsheet)
{
    QTemporaryDir dir;
    const QByteArray own = SheetBytes::readAll(ownSheet(dir.filePath(QStringLiteral("own.xls"))));
    QByteArray ole = QByteArray::fromHex("d0cf11e0a1b11ae1") + QByteArray(600, '\0');
    // A container header that promises FAT sectors but is cut before their numbers.
    QByteArray cutOle = ole;
    cutOle[0x1E] = 9;
    cutOle[0x20] = 6;
    cutOle[0x2C] = 50;
    cutOle[0x39] = 0x10;
    cutOle.truncate(100);
    struct Case {
        const char *name;
        QString path;
    };
    const Case cases[] = {
        {"missing", dir.filePath(QStringLiteral("nothing.xls"))},
        {"folder", dir.path()},
        {"empty", writeFile(dir.filePath(QStringLiteral("empty.xls")), {})},
        {"text", writeFile(dir.filePath(QStringLiteral("text.xls")), "编号,名称\nA01,x\n")},
        {"truncated", writeFile(dir.filePath(QStringLiteral("cut.xls")), own.left(own.size() / 3))},
        {"bare container header", writeFile(dir.filePath(QStringLiteral("ole.xls")), ole)},
        {"cut container header", writeFile(dir.filePath(QStringLiteral("cut-ole.xls")), cutOle)},
    };
    for (const Case &c : cases) {
        XlsReader r;
        try {
            r.open(c.path);
            // A cut stream may still hold a readable start; it must then read safely.
            for (int row = 0; row < r.rowCount(); ++row)
                for (int col = 0; col < r.columnCount(); ++col) (void)r.cell(col, row);
            EXPECT_STREQ(c.name, "truncated");
        } catch (const SpreadsheetError &e) {
            EXPECT_TRUE(e.text().contains(c.path)) << c.name << ": " << e.what();
        }
    }
}

// A sheet whose string table was damaged makes the spreadsheet library itself crash;
// the reader reports a damaged file and the program goes on. The crashing copy of the
// program holds its memory (passwords among it), so it must leave no core dump.
TEST(XlsReader, ALibraryCrashIsADamagedFile)
{
    const QString path = QStringLiteral(QT_TESTCASE_SOURCEDIR "/core/data/damaged-sst.xls");
    ASSERT_TRUE(QFile::exists(path));
    rlimit was{};
    ASSERT_EQ(getrlimit(RLIMIT_CORE, &was), 0);
    const rlimit dumps{was.rlim_max, was.rlim_max};
    setrlimit(RLIMIT_CORE, &dumps);
    QTemporaryDir cwd;
    const QString home = QDir::currentPath();
    QDir::setCurrent(cwd.path());
    XlsReader r;
    try {
        r.open(path);
        ADD_FAILURE() << "opened a damaged file";
    } catch (const SpreadsheetError &e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("已损坏"))) << e.what();
    }
    QDir::setCurrent(home);
    setrlimit(RLIMIT_CORE, &was);
    EXPECT_FALSE(r.isOpen());
    const QStringList left = QDir(cwd.path()).entryList(QDir::Files);
    EXPECT_TRUE(left.isEmpty()) << left.join(u' ').toStdString();
}

// LibreOffice (and Excel) store a cell of empty text as an empty shared string,
// which FreeXL takes for the end of the workbook. The file is a goods sheet
// LibreOffice saved as .xls whose header and rows hold such cells.
TEST(XlsReader, ReadsCellsOfEmptyTextAsEmptyCells)
{
    const QString path = QStringLiteral(QT_TESTCASE_SOURCEDIR "/core/data/goods-empty-text.xls");
    ASSERT_TRUE(QFile::exists(path));
    const QList<QStringList> expected = {
        {"商品编号", "商品名称", "规格型号", "单位", "进价", "售价", "备注", "", "期初数量"},
        {"A01", "艾灸条", "", "盒", "12.5", "20", "", "", "10"},
        {"A02", "精油", "100ml", "瓶", "", "88", "推拿用", "", ""},
        {"", "拔罐器", "", "套", "30", "45", "", "", "2"},
    };
    XlsReader r;
    try {
        r.open(path);
    } catch (const SpreadsheetError &e) {
        FAIL() << e.text().toStdString();
    }
    ASSERT_EQ(r.rowCount(), 4);
    ASSERT_EQ(r.columnCount(), 9);
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 9; ++col) EXPECT_EQ(r.cell(col, row), expected[row][col]) << row << "," << col;
}

// A table long enough to run on into CONTINUE records, texts split across them
// in both of their widths, and the one empty text among them.
TEST(XlsReader, ReadsEmptyTextInALongStringTable)
{
    SKIP_WITHOUT_LIBREOFFICE();
    QTemporaryDir dir;
    auto text = [](const QString &t) {
        return t.isEmpty() ? QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p/></table:table-cell>")
                           : QStringLiteral("<table:table-cell office:value-type=\"string\"><text:p>%1</text:p></table:table-cell>").arg(t);
    };
    QList<QStringList> rows;
    QString body;
    for (int i = 0; i < 600; ++i) {
        const QStringList row{QStringLiteral("G%1").arg(i, 4, 10, QChar(u'0')),
                              QString(37 + i % 5, QChar(0x4E00 + i)),
                              i % 3 ? QString() : QStringLiteral("remark %1 ").arg(i).repeated(9)};
        rows << row;
        body += QStringLiteral("<table:table-row>") + text(row[0]) + text(row[1]) + text(row[2]) + QStringLiteral("</table:table-row>");
    }
    const QString xls = xlsOfRows(dir, QStringLiteral("long"), body);
    ASSERT_FALSE(xls.isEmpty());
    ASSERT_GT(QFileInfo(xls).size(), 3 * 8224);
    XlsReader r;
    try {
        r.open(xls);
    } catch (const SpreadsheetError &e) {
        FAIL() << e.text().toStdString();
    }
    ASSERT_EQ(r.rowCount(), int(rows.size()));
    for (int row = 0; row < r.rowCount(); ++row)
        for (int col = 0; col < 3; ++col) ASSERT_EQ(r.cell(col, row), rows[row][col]) << row << "," << col;
}

// The copy made for FreeXL holds a workbook of any size: past about 7 MB the
// header's 109 FAT sectors do not reach, and the others are listed in DIFAT
// sectors, one or a chain of them.
TEST(XlsReader, TheCopyForFreeXlHoldsAWorkbookOfAnySize)
{
    for (const qsizetype size : {qsizetype(100), qsizetype(4096), qsizetype(7'100'000), qsizetype(7'200'000),
                                 qsizetype(9'000'000), qsizetype(24'000'000)}) {
        SCOPED_TRACE(size);
        QByteArray stream(size, '\0');
        for (qsizetype i = 0; i < size; i += 4) {
            const quint32 v = quint32(i) * 2654435761u;
            std::memcpy(stream.data() + i, &v, size_t(std::min<qsizetype>(4, size - i)));
        }
        const auto wrapped = XlsContainer::wrap(stream);
        ASSERT_TRUE(wrapped);
        const auto back = XlsContainer::workbookStream(*wrapped);
        ASSERT_TRUE(back);
        // A stream below the mini stream's cutoff is padded up to it.
        EXPECT_TRUE(*back == stream.leftJustified(4096, '\0'));
    }
}

namespace {
// The fields of a CSV line as LibreOffice writes them.
QStringList csvFields(const QString &line)
{
    QStringList out{QString()};
    bool quoted = false;
    for (qsizetype i = 0; i < line.size(); ++i) {
        const QChar c = line[i];
        if (quoted && c == u'"' && i + 1 < line.size() && line[i + 1] == u'"') {
            out.last() += c;
            ++i;
        } else if (c == u'"') {
            quoted = !quoted;
        } else if (c == u',' && !quoted) {
            out << QString();
        } else {
            out.last() += c;
        }
    }
    return out;
}

} // namespace

// A goods sheet of 60,000 rows (a workbook of more than 7 MB, which the copy
// for FreeXL must list in DIFAT sectors) with one cell of empty text, and
// cells of 9,000 Chinese and 20,000 Latin characters, whose characters run on
// over more than one record boundary: every cell reads as LibreOffice's CSV
// of the same file has it.
TEST(XlsReader, ReadsALargeSheetWithEmptyAndLongTextsAsLibreOfficeDoes)
{
    SKIP_WITHOUT_LIBREOFFICE();
    QTemporaryDir dir;
    QString body;
    // Blocks of repeated rows keep the file LibreOffice reads small.
    for (int b = 0; b < 600; ++b) {
        const QStringList row{QStringLiteral("G%1").arg(b, 4, 10, QChar(u'0')), QString(3 + b % 5, QChar(0x827E)) + QString::number(b),
                              QStringLiteral("x%1").arg(b % 7), QStringLiteral("盒"), QString::number(b) + QStringLiteral(".5"),
                              QString::number(b * 2), b == 300 ? QStringLiteral("") : QStringLiteral("remark%1").arg(b), QString(),
                              QString::number(b % 13)};
        body += QStringLiteral("<table:table-row table:number-rows-repeated=\"100\">");
        for (const QString &c : row) body += LibreOfficePeer::cell(c);
        body += QStringLiteral("</table:table-row>");
    }
    body += QStringLiteral("<table:table-row>") + LibreOfficePeer::cell(QStringLiteral("L1")) + LibreOfficePeer::cell(QString(9000, QChar(0x4E2D)))
            + QStringLiteral("</table:table-row><table:table-row>") + LibreOfficePeer::cell(QStringLiteral("L2"))
            + LibreOfficePeer::cell(QStringLiteral("Latin ").repeated(3334).left(20000)) + QStringLiteral("</table:table-row>");
    const QString xls = xlsOfRows(dir, QStringLiteral("large"), body);
    ASSERT_FALSE(xls.isEmpty());
    ASSERT_GT(QFileInfo(xls).size(), 109 * 128 * 512); // beyond the header's FAT sectors
    const QStringList csv = LibreOfficePeer::csvLines(xls, dir.path());
    ASSERT_EQ(csv.size(), 60002);
    XlsReader r;
    try {
        r.open(xls);
    } catch (const SpreadsheetError &e) {
        FAIL() << e.text().toStdString();
    }
    ASSERT_EQ(r.rowCount(), 60002);
    int differ = 0;
    for (int row = 0; row < r.rowCount() && differ < 5; ++row) {
        const QStringList fields = csvFields(csv[row]);
        for (int col = 0; col < 9; ++col) {
            const QString expected = col < fields.size() ? fields[col] : QString();
            if (r.cell(col, row) == expected) continue;
            ADD_FAILURE() << row << "," << col << ": " << r.cell(col, row).left(40).toStdString() << " | "
                          << expected.left(40).toStdString();
            ++differ;
        }
    }
    EXPECT_EQ(r.cell(1, 60000).size(), 9000);
    EXPECT_EQ(r.cell(1, 60001).size(), 20000);
    EXPECT_EQ(r.cell(6, 30000), QString());
}

// A file that cannot be read is named for what is wrong with it, not called
// damaged whatever it is.
TEST(XlsReader, AFileThatCannotBeReadIsNamedForWhatIsWrong)
{
    QTemporaryDir dir;
    QByteArray noWorkbook = *XlsContainer::wrap(QByteArray(5000, 'x'));
    const QByteArray name = QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
    noWorkbook.replace(noWorkbook.indexOf(name), name.size(), QByteArray("W\0o\0r\0d\0D\0o\0c\0\0\0", 16));
    QByteArray damagedContainer = *XlsContainer::wrap(QByteArray(5000, 'x'));
    damagedContainer.truncate(1024);
    struct Case {
        const char *what;
        QByteArray bytes;
        const char *says;
    };
    const Case cases[] = {
        {"a workbook of Excel 2007", QByteArray("PK\x03\x04", 4) + QByteArray(200, '\0'), "文件是Excel 2007以后的格式（.xlsx），不能直接导入"},
        {"a text file", "编号,名称\nA01,艾条\n", "不是Excel文件（.xls）"},
        {"another program's file", noWorkbook, "文件中没有Excel工作簿"},
        {"a container cut short", damagedContainer, "文件已损坏（文件结构无法读取）"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        XlsReader r;
        try {
            r.open(writeFile(dir.filePath(QStringLiteral("file.xls")), c.bytes));
            ADD_FAILURE() << "opened";
        } catch (const SpreadsheetError &e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.says))) << e.what();
        }
    }
}

// The copy for FreeXL is made in the program itself, not in the child that
// reads the sheet: damage to the workbook's string table must never crash it.
TEST(XlsReader, TheCopyOfEmptyTextsSurvivesDamagedTables)
{
    const auto workbook = XlsContainer::workbookStream(
        SheetBytes::readAll(QStringLiteral(QT_TESTCASE_SOURCEDIR "/core/data/goods-empty-text.xls")));
    ASSERT_TRUE(workbook);
    const auto whole = SharedStrings::readable(*workbook);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->placeholders, (QHash<QString, QString>{{QString(QChar(1)), QString()}}));
    qsizetype sst = 0;
    bool found = false;
    for (const SheetBytes::Record &r : SheetBytes::records(*workbook)) {
        if ((found = r.id == 0x00FC)) break;
        sst += 4 + r.data.size();
    }
    ASSERT_TRUE(found);
    QRandomGenerator rng(20261217u);
    for (int runs = 0; runs < 20000; ++runs) {
        QByteArray b = *workbook;
        for (int i = 0, edits = 1 + int(rng.bounded(4)); i < edits; ++i) {
            // Mostly inside the table and the records around it.
            const qsizetype at = std::min<qsizetype>(b.size() - 1, sst + qsizetype(rng.bounded(600)) - 100);
            b[at] = char(rng.bounded(256));
        }
        if (rng.bounded(8) == 0) b.truncate(sst + qsizetype(rng.bounded(400)));
        if (const auto filled = SharedStrings::readable(b)) (void)XlsContainer::wrap(filled->workbook);
    }
}

// Random damage to real files must end in an error or a readable sheet, never a crash.
// A fixed count from a fixed seed, so a failure comes back the same on every machine;
// VELMORA_FUZZ_RUNS and VELMORA_FUZZ_SEED make a longer or different run.
TEST(XlsReader, SurvivesDamagedFiles)
{
    QTemporaryDir dir;
    QList<QByteArray> seeds{SheetBytes::readAll(ownSheet(dir.filePath(QStringLiteral("own.xls")))),
                            SheetBytes::readAll(QStringLiteral(QT_TESTCASE_SOURCEDIR "/core/data/goods-empty-text.xls"))};
    if (!LibreOfficePeer::program().isEmpty()) {
        const QString csv = writeFile(dir.filePath(QStringLiteral("seed.csv")), "编号,数量,金额,说明\nA01,3,=B2*2,=A2&A2\nB02,4.5,=B3*2,\n");
        const QString xls = LibreOfficePeer::convert(csv, QStringLiteral("xls:MS Excel 97"), QStringLiteral("xls"),
                                                     dir.path(), QStringLiteral("CSV:44,34,76,1"));
        if (!xls.isEmpty()) seeds << SheetBytes::readAll(xls);
    }
    const int count = qEnvironmentVariableIsSet("VELMORA_FUZZ_RUNS") ? qEnvironmentVariableIntValue("VELMORA_FUZZ_RUNS") : 48;
    QRandomGenerator rng(qEnvironmentVariableIsSet("VELMORA_FUZZ_SEED") ? quint32(qEnvironmentVariableIntValue("VELMORA_FUZZ_SEED")) : 20261214u);
    const QString path = dir.filePath(QStringLiteral("fuzz.xls"));
    for (int runs = 0; runs < count; ++runs) {
        QByteArray b = seeds[runs % seeds.size()];
        const int edits = 1 + int(rng.bounded(8));
        for (int i = 0; i < edits && !b.isEmpty(); ++i) {
            const int at = int(rng.bounded(quint32(b.size())));
            switch (rng.bounded(3)) {
            case 0: b[at] = char(rng.bounded(256)); break;
            case 1: b.truncate(at); break;
            default: b[at] = char(quint8(b[at]) ^ 0xFF); break;
            }
        }
        writeFile(path, b);
        XlsReader r;
        try {
            r.open(path);
            const int rows = std::min(r.rowCount(), 200), cols = std::min(r.columnCount(), 50);
            for (int row = 0; row < rows; ++row)
                for (int col = 0; col < cols; ++col) (void)r.cell(col, row);
        } catch (const SpreadsheetError &) {
        }
    }
}
