/*
 * Checks the spreadsheet code against LibreOffice in both directions. Two tests write an .xls with
 * one of the program's writers and compare the CSV that LibreOffice makes of it; the third has
 * LibreOffice turn a CSV into an .xls and reads that with XlsReader. Every file lives in a
 * temporary directory that goes away with the test.
 */
#include "support/LibreOfficePeer.h"
#include "core/spreadsheet/Export2Excel.h"
#include "core/spreadsheet/ModelSheet.h"
#include "core/spreadsheet/XlsReader.h"

#include <QStandardItemModel>
#include <QTemporaryDir>
#include <gtest/gtest.h>

// Files we write open in LibreOffice with their Chinese text and numbers intact,
// and files LibreOffice saves are read by our reader.

TEST(SpreadsheetPeer, GridSheetOpensInLibreOffice)
{
    SKIP_WITHOUT_LIBREOFFICE();
    QTemporaryDir dir;
    QStandardItemModel model(2, 3);
    model.setHorizontalHeaderLabels({QStringLiteral("会员卡号"), QStringLiteral("客户姓名"), QStringLiteral("卡中余额")});
    // The codes are strings and the balances are numbers, so "0001" must keep its zeros while
    // 1234.5 and 70000 come out as plain numbers.
    const QVariantList rows[] = {{QStringLiteral("0001"), QStringLiteral("张三丰"), 1234.5},
                                 {QStringLiteral("13800138000"), QStringLiteral("李四（VIP）"), 70000}};
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 3; ++c) model.setData(model.index(r, c), rows[r][c]);
    const QString file = dir.filePath(QStringLiteral("grid.xls"));
    // Each entry gives the model column, the sheet column and the title. Model column 2 goes to
    // sheet column 3, which leaves sheet column 2 blank and gives the double comma in each
    // expected line.
    ModelSheet::write(model, {{0, 0, model.headerData(0, Qt::Horizontal).toString()},
                              {1, 1, model.headerData(1, Qt::Horizontal).toString()},
                              {2, 3, model.headerData(2, Qt::Horizontal).toString()}},
                      file);
    EXPECT_EQ(LibreOfficePeer::csvLines(file, dir.path()),
              QStringList({QStringLiteral("会员卡号,客户姓名,,卡中余额"), QStringLiteral("0001,张三丰,,1234.5"),
                           QStringLiteral("13800138000,李四（VIP）,,70000")}));
}

TEST(SpreadsheetPeer, RowsSheetOpensInLibreOffice)
{
    SKIP_WITHOUT_LIBREOFFICE();
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("会员生日.xls"));
    // The blank phone in the middle must hold its place, while the blank fifth column at the end
    // adds no comma to the CSV.
    ExportRowsToXls({{QStringLiteral("卡号"), QStringLiteral("客户名称"), QStringLiteral("电话"), QStringLiteral("生日"), QString()},
                     {QStringLiteral("0001"), QStringLiteral("王五"), QString(), QStringLiteral("1990-05-01"), QString()}},
                    file);
    EXPECT_EQ(LibreOfficePeer::csvLines(file, dir.path()),
              QStringList({QStringLiteral("卡号,客户名称,电话,生日"), QStringLiteral("0001,王五,,1990-05-01")}));
}

TEST(SpreadsheetPeer, ReadsASheetSavedByLibreOffice)
{
    SKIP_WITHOUT_LIBREOFFICE();
    QTemporaryDir dir;
    const QString csv = dir.filePath(QStringLiteral("goods.csv"));
    {
        // The inner block closes the file, and so flushes it, before LibreOffice reads it.
        QFile f(csv);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("编号,名称,数量,单价,条码,日期,金额,说明\n"
                "\"A01\",推拿油,3,12.5,6901234567890,2026-12-14,=C2*D2,好\n"
                "\"0012\",艾条 长,,0.1,13800138000,2025-01-02,=C3*D3+1,\n"
                ",空编号,-2,abc,,,=1/3,\n");
    }
    // Worked results: 3 * 12.5 is 37.5; the blank quantity counts as 0, so 0 * 0.1 + 1 is 1; 1/3
    // shows fifteen digits.
    const QStringList expected[] = {
        {"编号", "名称", "数量", "单价", "条码", "日期", "金额", "说明"},
        {"A01", "推拿油", "3", "12.5", "6901234567890", "2026-12-14", "37.5", "好"},
        {"0012", "艾条 长", "", "0.1", "13800138000", "2025-01-02", "1", ""},
        {"", "空编号", "-2", "abc", "", "", "0.333333333333333", ""},
    };
    // Quoted fields stay text, so a code keeps its leading zeros, as in a real sheet;
    // formulas are evaluated and saved with their results.
    const QString xls = LibreOfficePeer::convert(csv, QStringLiteral("xls:MS Excel 97"), QStringLiteral("xls"),
                                                 dir.path(), QStringLiteral("CSV:44,34,76,1,,0,true,true"));
    ASSERT_FALSE(xls.isEmpty());
    XlsReader r;
    r.open(xls);
    ASSERT_EQ(r.rowCount(), 4);
    // cell() takes the column first, while the expected table is indexed by row first.
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 8; ++col) EXPECT_EQ(r.cell(col, row), expected[row][col]) << row << "," << col;
    // Columns run from 0 to 7, so 8 lies past the last one and reads as empty instead of failing.
    EXPECT_EQ(r.cell(8, 1), QString());
}
