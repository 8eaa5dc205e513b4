/*
 * Checks how suppliers are saved, searched, removed and imported, without going through a window.
 * Saving goes by code: a new code creates a row, a stored one changes it, and a generated code
 * that is already taken is replaced. The import tests read sheets made with LibreOffice and are
 * skipped where it is missing. Results are often compared as several columns joined into one
 * string, in which an empty column simply adds nothing.
 */
#include "InventoryFixture.h"

#include "core/db/Query.h"
#include "core/spreadsheet/SpreadsheetError.h"
#include "inventory/Suppliers.h"
#include "support/LibreOfficePeer.h"

namespace {

using SuppliersTest = InventoryTest;

// Passing the code again as the third argument makes it a generated one; without it the code
// counts as typed.
Supplier supplier(const QString &code, const QString &name, const QString &automatic = QString())
{
    Supplier s;
    s.gysbh = code;
    s.gysmc = name;
    s.zdgysbh = automatic;
    return s;
}

QStringList codes(const QList<Supplier> &rows)
{
    QStringList out;
    for (const Supplier &s : rows) out << s.gysbh;
    return out;
}

TEST_F(SuppliersTest, SaveCreatesOrChangesByCode)
{
    // A code or name of blanks alone counts as empty.
    EXPECT_EQ(Suppliers::save(server(), supplier(" ", "x")).refusal, QStringLiteral("编号不能为空！"));
    EXPECT_EQ(Suppliers::save(server(), supplier("S1", " ")).refusal, QStringLiteral("名称不能为空！"));
    EXPECT_EQ(count("dd_gysmcb"), 0);

    Supplier s = supplier("00100001", "同仁药业", "00100001");
    s.khyh = QStringLiteral("工行");
    s.bzsm = QString(300, QChar(u'备'));
    // A refused save leaves saved without a value, which equals neither Created nor Changed, so
    // the comparison fails on a refusal too.
    EXPECT_EQ(Suppliers::save(server(), s).saved, Suppliers::Saved::Created);
    EXPECT_EQ(Suppliers::save(server(), supplier("S2", "康达")).saved, Suppliers::Saved::Created);
    const QList<Supplier> rows = Suppliers::all(server());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].zdgysbh, QStringLiteral("00100001"));
    // These are the first letters of the pinyin, tong ren yao ye, worked out by the save since the
    // test leaves pyzjh unset.
    EXPECT_EQ(rows[0].pyzjh, QStringLiteral("tryy"));
    EXPECT_EQ(rows[0].bzsm.size(), Suppliers::RemarkLength);
    EXPECT_EQ(rows[1].zdgysbh, QString());
    EXPECT_EQ(column("dd_gysmcb", "lb", "gysbh = 'S2'"), QStringList{QString()});
    EXPECT_EQ(count("dd_gysmcb", "jiid = 0 and fid = 0 and fid8 = 0"), 2);

    Supplier change = supplier("S2", "康达医疗");
    change.lxr = QStringLiteral("王");
    // The row is found by its code, as change is given no iid, and the pinyin letters follow the
    // new name.
    EXPECT_EQ(Suppliers::save(server(), change).saved, Suppliers::Saved::Changed);
    EXPECT_EQ(column("dd_gysmcb", "gysmc || lxr || pyzjh", "gysbh = 'S2'"), QStringList{QStringLiteral("康达医疗王kdyl")});
    EXPECT_EQ(count("dd_gysmcb"), 2);

    // A generated code stored by another workstation first gives way to the next free one.
    EXPECT_EQ(Suppliers::save(server(), supplier("00100001", "康达二", "00100001"), "001").saved, Suppliers::Saved::Created);
    EXPECT_EQ(column("dd_gysmcb", "gysbh || gysmc", "zdgysbh = '00100002'"), QStringList{QStringLiteral("00100002康达二")});
    EXPECT_EQ(column("dd_gysmcb", "gysmc", "gysbh = '00100001'"), QStringList{QStringLiteral("同仁药业")});
    Suppliers::remove(server(), Suppliers::search(server(), "00100002").first().iid);

    Suppliers::remove(server(), rows[0].iid);
    EXPECT_EQ(codes(Suppliers::all(server())), QStringList{"S2"});
}

TEST_F(SuppliersTest, SearchesMatchCodePrefixOrNameAndPinyinContaining)
{
    for (auto [code, name] : {std::pair{"0102", "百草堂"}, std::pair{"A01", "安康"}, std::pair{"0101", "药01号"},
                              std::pair{"B9", "北方"}})
        ASSERT_TRUE(Suppliers::save(server(), supplier(code, name)).saved.has_value());
    // 0101 and 0102 begin with 01; A01 merely contains it.
    EXPECT_EQ(codes(Suppliers::search(server(), "01")), (QStringList{"0101", "0102"}));
    // 百草堂 has the letters bct, so 0102 is found by its name although its code has no b.
    EXPECT_EQ(codes(Suppliers::search(server(), "b")), (QStringList{"0102", "B9"}));
    // The picker lists by name in pinyin order: 安康, 百草堂, 北方.
    EXPECT_EQ(codes(Suppliers::pickerSearch(server(), "")), (QStringList{"A01", "0102", "B9", "0101"}));
    EXPECT_EQ(codes(Suppliers::allByName(server())), (QStringList{"A01", "0102", "B9", "0101"}));
}

TEST_F(SuppliersTest, ImportChangesStoredCodesAndKeepsTheColumnsTheSheetLacks)
{
    Supplier stored = supplier("S1", "旧名");
    stored.khyh = QStringLiteral("工行");
    stored.czhm = QStringLiteral("传真");
    stored.gysdz = QStringLiteral("旧址");
    ASSERT_TRUE(Suppliers::save(server(), stored).saved.has_value());
    const QString file = sheet(QStringLiteral("suppliers"), QStringLiteral("编号,名称,地址,联系人,电话,x,备注\n"
                                                                           "S1,新名,,李,123,x,备\n"
                                                                           "S2,康达,城东,,,,\n"
                                                                           ",无编号,,,,,\n"
                                                                           ",,,,,,\n"
                                                                           "S3,,,,,,\n"));
    if (file.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    const Suppliers::ImportResult r = Suppliers::importFile(server(), file);
    EXPECT_EQ(r.imported, 2);
    // The empty row is no skipped supplier.
    EXPECT_EQ(r.skippedText(), QStringLiteral("跳过2行：第4行没有编号，第6行没有名称。"));
    const QList<Supplier> rows = Suppliers::all(server());
    ASSERT_EQ(rows.size(), 2);
    // The address column is in the sheet but blank for S1, so 旧址 is cleared; khyh and czhm have no
    // column there and are kept.
    EXPECT_EQ(rows[0].gysmc + rows[0].gysdz + rows[0].lxr + rows[0].lxdh + rows[0].bzsm + rows[0].pyzjh,
              QStringLiteral("新名李123备xm"));
    EXPECT_EQ(rows[0].khyh + rows[0].czhm, QStringLiteral("工行传真"));
    EXPECT_EQ(rows[1].gysbh + rows[1].gysdz + rows[1].zdgysbh, QStringLiteral("S2城东"));
}

// Text formulas LibreOffice saved calculated import as their texts; saved
// never calculated (each as 0), they refuse the file naming the first such
// cell, before any row is stored.
TEST_F(SuppliersTest, FormulaCellsImportTheirTextsOrRefuseTheFile)
{
    using LibreOfficePeer::cell, LibreOfficePeer::formulaCell, LibreOfficePeer::row;
    // ROW() gives 3 in the formula row, after the heading and S1, hence the text S3. With
    // calculated false the same cells are saved holding 0.
    auto suppliers = [&](bool calculated) {
        auto f = [&](const char *formula, const char *text) { return LibreOfficePeer::textFormula(formula, text, calculated); };
        return sheetOfRows(calculated ? QStringLiteral("calculated") : QStringLiteral("uncalculated"),
                           {row({cell("编号"), cell("名称"), cell("地址"), cell("联系人"), cell("电话"), cell("x"), cell("备注")}),
                            row({cell("S1"), cell("康达"), cell(QString()), cell(QString()), cell(QString()), cell(QString()), cell(QString())}),
                            row({f("=\"S\"&ROW()", "S3"), f("=CONCATENATE(\"艾\";\"叶\")", "艾叶"), cell("城东"), cell(QString()),
                                 f("=\"0571-\"&\"88\"", "0571-88"), cell(QString()), f("=\"备\"&\"注\"", "备注")})});
    };
    const QString uncalculated = suppliers(false);
    if (uncalculated.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    try {
        Suppliers::importFile(server(), uncalculated);
        ADD_FAILURE() << "the sheet was accepted";
    } catch (const SpreadsheetError &e) {
        // The code is the first of four formula cells in row 3, so it is the one named.
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("表格第3行第1列（编号）是公式，文件中存的结果是0而不是文字")))
            << e.text().toStdString();
    }
    // S1 in row 2 is plain text and comes before the refused cell, yet it is not stored either.
    EXPECT_TRUE(Suppliers::all(server()).isEmpty());
    EXPECT_EQ(Suppliers::importFile(server(), suppliers(true)).imported, 2);
    const QList<Supplier> rows = Suppliers::all(server());
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[1].gysbh + rows[1].gysmc + rows[1].lxdh + rows[1].bzsm, QStringLiteral("S3艾叶0571-88备注"));
}

TEST(SupplierImportResult, SaysHowManyRowsWereSkippedAndWhy)
{
    struct Case { QList<int> withoutCode, withoutName; const char *text; };
    // A list names at most ten rows and then gives its total: twelve rows without a code show 2 to
    // 11 and 共12行. The opening count adds both lists, 12 + 1 = 13.
    const Case cases[] = {
        {{}, {}, ""},
        {{3}, {}, "跳过1行：第3行没有编号。"},
        {{}, {2, 9}, "跳过2行：第2、9行没有名称。"},
        {{2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, {20},
         "跳过13行：第2、3、4、5、6、7、8、9、10、11行等共12行没有编号，第20行没有名称。"},
    };
    for (const Case &c : cases) {
        Suppliers::ImportResult r;
        r.withoutCode = c.withoutCode;
        r.withoutName = c.withoutName;
        EXPECT_EQ(r.skippedText(), QString::fromUtf8(c.text));
    }
}

}
