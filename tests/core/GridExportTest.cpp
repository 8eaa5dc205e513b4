/*
 * Exercises the export of grids, query models and plain rows to .xls sheets, together with the
 * dialogs and messages around it. The ModelSheet tests call the cell rules and the writer
 * directly, while the fixture tests run the export functions the screens use, with queued file
 * names and answers in place of real dialogs and a fake desktop that records what was opened. A
 * written file is then read back in two ways: XlsReader gives the text of a cell, and cellRecords
 * tells whether it was stored as an integer, a number or a label. The database tests first store
 * rows through the db layer, so that column types and filled grids are checked from table to
 * sheet. Answers and file names must be queued before the export that uses them.
 */
#include "SheetBytes.h"
#include "core/spreadsheet/ModelSheet.h"
#include "core/spreadsheet/SpreadsheetError.h"
#include "core/spreadsheet/XlsReader.h"
#include "core/ui/DataGrid.h"
#include "core/ui/GridExport.h"
#include "core/ui/TextGrid.h"
#include "core/report/RowSource.h"
#include "core/db/Rows.h"
#include "core/ui/WorkScreen.h"
#include "core/Money.h"
#include "core/db/KeyedList.h"
#include "core/db/Query.h"
#include "core/db/RowsModel.h"
#include "core/db/Schema.h"
#include "core/db/Transaction.h"
#include "support/DbFixture.h"
#include "support/FakeDesktop.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QHeaderView>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlQueryModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using SheetBytes::records;
using SheetBytes::readAll;

namespace {
// A record of a written sheet: its kind (2 INTEGER, 3 NUMBER, 4 LABEL), row and column.
struct CellRec {
    int id, row, column;
    // Compares id, row and column together, which lets whole lists be checked with EXPECT_EQ and
    // single records be looked up with count.
    bool operator==(const CellRec &) const = default;
};
// Gives the cell records in file order and drops the other records of the file. Title cells are
// included, as LABEL records on row 0, so callers that want only data filter on the row.
QList<CellRec> cellRecords(const QString &file)
{
    QList<CellRec> out;
    for (const auto &r : records(readAll(file)))
        if (r.id >= 2 && r.id <= 4) out << CellRec{r.id, r.row(), r.column()};
    return out;
}

// Gives each test a 3 by 3 model shown by a table on a work screen, with dialogs and desktop
// replaced. Members are destroyed in reverse order: the screen goes first and deletes the grid,
// and the model it was showing goes after it.
class GridExportTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    PromptScope prompt;
    DesktopScope desktop;
    QStandardItemModel model{3, 3};
    WorkScreen screen{QStringLiteral("测试")};
    // Owned by the screen through Qt's parent link, so it is not deleted here. Being inside the
    // screen also lets code that is handed only the grid mark the screen busy.
    QTableView *grid = new QTableView(&screen);

    void SetUp() override
    {
        model.setHorizontalHeaderLabels({QStringLiteral("编号"), QStringLiteral("名称"), QStringLiteral("数量")});
        for (int r = 0; r < 3; ++r) {
            model.setData(model.index(r, 0), QStringLiteral("A%1").arg(r));
            model.setData(model.index(r, 1), QStringLiteral("商品%1").arg(r));
            // Stored as int and not as text, which is why the plain grid export writes this column
            // as INTEGER records: 0, 10 and 20.
            model.setData(model.index(r, 2), r * 10);
        }
        grid->setModel(&model);
    }
    // Only builds a path in the temporary folder, which is removed with the fixture; no file is
    // created.
    QString file(const QString &name) { return dir.filePath(name); }
};
} // namespace

TEST(ModelSheet, FieldTypesChooseTheCell)
{
    using C = ModelSheet::Cell;
    // A default QMetaType is invalid and stands for a column of unknown type, so the value's own
    // type has to choose the cell. The other two play a typed column whose values may arrive as
    // text.
    const QMetaType none, intType = QMetaType::fromType<int>(), real = QMetaType::fromType<double>();
    struct Case {
        const char *name;
        QVariant value;
        QMetaType type;
        // Decides what a null number becomes: a written 0 when false, no cell at all when true.
        bool skipNulls;
        C::Kind kind;
        QString text;
        double number;
    };
    const Case cases[] = {
        {"text", QStringLiteral("A01"), none, false, C::Label, QStringLiteral("A01"), 0},
        {"int", 42, none, false, C::Integer, {}, 42},
        {"big int", qint64(5000000000), none, false, C::Integer, {}, 5000000000.0},
        {"double", 2.5, none, false, C::Number, {}, 2.5},
        {"numeric column as text", QStringLiteral("12.5000"), real, false, C::Number, {}, 12.5},
        {"integer column as text", QStringLiteral("7"), intType, false, C::Integer, {}, 7},
        {"not a number in a numeric column", QStringLiteral("abc"), real, false, C::Skip, {}, 0},
        {"null integer", QVariant(intType), intType, false, C::Integer, {}, 0},
        {"null number", QVariant(real), real, false, C::Number, {}, 0},
        {"null text", QVariant(QMetaType::fromType<QString>()), none, false, C::Label, QString(), 0},
        {"null left empty", QVariant(intType), intType, true, C::Skip, {}, 0},
        {"date", QDate(2026, 12, 14), none, false, C::Label, QStringLiteral("2026-12-14"), 0},
        {"date and time", QDateTime(QDate(2026, 1, 2), QTime(9, 5)), none, false, C::Label,
         QStringLiteral("2026-01-02 09:05:00"), 0},
        {"midnight keeps its time", QDateTime(QDate(2026, 1, 2), QTime(0, 0)), none, false, C::Label,
         QStringLiteral("2026-01-02 00:00:00"), 0},
        {"truth value", true, none, false, C::Integer, {}, 1},
        {"other types show their text", QByteArray("memo"), none, false, C::Label, QStringLiteral("shown"), 0},
    };
    for (const Case &c : cases) {
        // The third argument is the display text, passed to every case, but only the QByteArray
        // case may come back with it. Any other label reading "shown" would mean a known type had
        // missed its own formatting.
        const C cell = ModelSheet::cellFor(c.value, c.type, QStringLiteral("shown"), c.skipNulls);
        EXPECT_EQ(cell.kind, c.kind) << c.name;
        if (c.kind == C::Label) {
            EXPECT_EQ(cell.text, c.text) << c.name;
        } else if (c.kind == C::Integer) {
            // Comparing as double is exact here: the largest value, 5000000000, is too big for 32
            // bits but far below 2^53, up to which a double holds every integer.
            EXPECT_EQ(double(cell.integer), c.number) << c.name;
        } else if (c.kind == C::Number) {
            EXPECT_EQ(cell.number, c.number) << c.name;
        }
    }
}

// A number column's cell from the text a grid shows: a NUMBER record for any
// plain decimal, however the engine wrote it, a label for anything else.
TEST(ModelSheet, NumberColumnsReadTheirText)
{
    using C = ModelSheet::Cell;
    // The edge cases are texts that number parsers often let through. "1e400" is beyond the range
    // of a double, and "inf" and "nan" are no decimals, so all three stay labels. Blanks around "
    // 3.25 " are ignored. Empty text and null give no cell, not a 0.
    const struct {
        QVariant shown;
        C::Kind kind;
        double number;
    } cases[] = {
        {QStringLiteral("7"), C::Number, 7},          {QStringLiteral("7.0000"), C::Number, 7},
        {QStringLiteral("-12.5"), C::Number, -12.5},  {QStringLiteral("0.1"), C::Number, 0.1},
        {QStringLiteral("1.5e+3"), C::Number, 1500},   {QStringLiteral("1e3"), C::Number, 1000},
        {QStringLiteral("+5"), C::Number, 5},          {QStringLiteral(" 3.25 "), C::Number, 3.25},
        {QStringLiteral(".5"), C::Number, 0.5},        {2.5, C::Number, 2.5},
        {QStringLiteral(""), C::Skip, 0},              {QVariant(), C::Skip, 0},
        {QStringLiteral("abc"), C::Label, 0},          {QStringLiteral("1e400"), C::Label, 0},
        {QStringLiteral("inf"), C::Label, 0},          {QStringLiteral("nan"), C::Label, 0},
        {QStringLiteral("1-2"), C::Label, 0},          {QStringLiteral("1e"), C::Label, 0},
    };
    for (const auto &c : cases) {
        const C cell = ModelSheet::numberCellFor(c.shown);
        EXPECT_EQ(cell.kind, c.kind) << c.shown.toString().toStdString();
        if (c.kind == C::Number) { EXPECT_EQ(cell.number, c.number) << c.shown.toString().toStdString(); }
        // A label keeps the text as it was shown, so a word in a number column is not lost or
        // altered.
        if (c.kind == C::Label) { EXPECT_EQ(cell.text, c.shown.toString()); }
    }
}

// A query model fetches lazily and carries high-precision numbers as text: all rows
// must be written, as they are fetched, and numeric columns as numbers.
TEST(ModelSheet, WritesEveryRowOfAQueryModel)
{
    // Declared outside the block below, so the database in it is closed before the folder is
    // deleted.
    QTemporaryDir dir;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("sheet-test"));
        db.setDatabaseName(dir.filePath(QStringLiteral("t.db")));
        ASSERT_TRUE(db.open());
        db.setNumericalPrecisionPolicy(QSql::HighPrecision);
        QSqlQuery q(db);
        ASSERT_TRUE(q.exec(QStringLiteral("create table t (code text, qty integer, price numeric(19,4), d date)")));
        // One transaction around all the inserts; otherwise SQLite would commit each of them
        // separately, which is slow.
        db.transaction();
        // Row i gets its number padded to four digits, the number itself and a price of i.5. The
        // last one, i = 599, is stored as '0599', 599 and 599.5.
        for (int i = 0; i < 600; ++i)
            q.exec(QStringLiteral("insert into t values ('%1', %2, %3.5, '2026-12-14')").arg(i, 4, 10, QChar(u'0')).arg(i).arg(i));
        // The 601st record, all null. Ordered by rowid it comes last, on sheet row 601.
        q.exec(QStringLiteral("insert into t values (null, null, null, null)"));
        db.commit();

        // SQLite cannot tell the size of a result in advance, so this model loads its rows in
        // batches, and rowCount() covers only those fetched so far.
        QSqlQueryModel model;
        model.setQuery(QStringLiteral("select code, qty, price, d from t order by rowid"), db);
        const QString out = dir.filePath(QStringLiteral("q.xls"));
        // The rows go to the file as the model reads them, not after all are read.
        QList<int> readWhenWriting;
        ModelSheet::Options options;
        // Notes how many rows the model held at each progress call. A first entry below 601 shows
        // that writing began before the fetch was complete.
        options.progress = [&](int) { readWhenWriting << model.rowCount(); };
        EXPECT_EQ(ModelSheet::write(model, {{0, 0, QStringLiteral("编号")}, {1, 1, QStringLiteral("数量")},
                                            {2, 2, QStringLiteral("单价")}, {3, 3, QStringLiteral("日期")}},
                                    out, options)
                      .records,
                  601);
        ASSERT_FALSE(readWhenWriting.isEmpty());
        EXPECT_LT(readWhenWriting.first(), 601);
        const QList<CellRec> cells = cellRecords(out);
        // The title row and 601 records, four cells each. With the default options null fields get
        // records too, so none of the 2408 is missing and a cell's place in the list is 4 * row +
        // column.
        ASSERT_EQ(cells.size(), 4 * 602);
        EXPECT_EQ(cells[4 * 1 + 0], (CellRec{4, 1, 0}));
        EXPECT_EQ(cells[4 * 1 + 1], (CellRec{2, 1, 1}));
        EXPECT_EQ(cells[4 * 1 + 2], (CellRec{3, 1, 2}));
        EXPECT_EQ(cells[4 * 1 + 3], (CellRec{4, 1, 3}));
        XlsReader r;
        r.open(out);
        // rowCount() includes the title row, and cell() takes the column before the row. Because
        // titles fill sheet row 0, the record with i = 599 is on sheet row 600.
        EXPECT_EQ(r.rowCount(), 602);
        EXPECT_EQ(r.cell(0, 600), QStringLiteral("0599"));
        EXPECT_EQ(r.cell(1, 600), QStringLiteral("599"));
        EXPECT_EQ(r.cell(2, 600), QStringLiteral("599.5"));
        EXPECT_EQ(r.cell(3, 600), QStringLiteral("2026-12-14"));
        // Null fields: empty text, 0 for numbers.
        EXPECT_EQ(r.cell(0, 601), QString());
        EXPECT_EQ(r.cell(1, 601), QStringLiteral("0"));
        EXPECT_EQ(r.cell(2, 601), QStringLiteral("0"));
    }
    // Qt wants no connection handle, query or model still using the connection when it is removed,
    // which is why they all live in the block above.
    QSqlDatabase::removeDatabase(QStringLiteral("sheet-test"));
}

// One row more than a sheet holds: refused, and a file the user chose to
// replace is still the one they had.
TEST(ModelSheet, ARefusedExportLeavesTheOldFile)
{
    // Claims one row too many without storing any, so the refusal can be tested cheaply. It
    // answers only the display role, with the row number.
    struct Long : QAbstractTableModel {
        int rowCount(const QModelIndex &) const override { return ModelSheet::MaxRecords + 1; }
        int columnCount(const QModelIndex &) const override { return 1; }
        QVariant data(const QModelIndex &i, int role) const override { return role == Qt::DisplayRole ? QVariant(i.row()) : QVariant(); }
    } model;
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("old.xls"));
    {
        // The inner block closes the file, so "kept" is on disk before the export looks at the
        // path.
        QFile f(out);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("kept");
    }
    EXPECT_THROW(ModelSheet::write(model, {{0, 0, QStringLiteral("编号")}}, out), SpreadsheetError);
    EXPECT_EQ(readAll(out), QByteArray("kept"));
    // The old file must also be alone in the folder: a refused export leaves no partial or
    // temporary file beside it.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("old.xls")});
}

TEST_F(GridExportTest, WritesVisibleColumnsAtTheirGridPosition)
{
    // Hiding the middle column must leave a gap: the third column stays at sheet column 2 and is
    // not moved up to 1.
    grid->setColumnHidden(1, true);
    prompt->files.push_back(file(QStringLiteral("list"))); // the default extension is added
    ExportGridToXls(grid);

    const QString out = file(QStringLiteral("list.xls"));
    ASSERT_EQ(prompt->messages(), QStringList{QStringLiteral("数据导出完毕！")});
    // This export opens the folder that holds the file, whereas ExportGridViaExcel opens the file
    // itself.
    EXPECT_EQ(desktop.opened, QStringList{dir.path()});
    XlsReader r;
    r.open(out);
    EXPECT_EQ(r.rowCount(), 4);
    const QStringList expected[] = {{"编号", "", "数量"}, {"A0", "", "0"}, {"A1", "", "10"}, {"A2", "", "20"}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 3; ++col) EXPECT_EQ(r.cell(col, row), expected[row][col]) << row << "," << col;
    EXPECT_EQ(cellRecords(out).count(CellRec{2, 3, 2}), 1); // integers as INTEGER records
    // The busy state has to be released after the export, or the screen would go on refusing to
    // close.
    EXPECT_FALSE(screen.isBusy());
}

TEST_F(GridExportTest, CharactersOutsideGbkAreReplacedAndSaidOnce)
{
    // Each of the three Korean syllables becomes one full-width question mark. The emoji in the
    // next line takes two UTF-16 units but must also give a single mark, so replacing goes by
    // character and not by QChar.
    model.setData(model.index(0, 1), QStringLiteral("김민준"));
    model.setData(model.index(2, 1), QStringLiteral("王😀"));
    prompt->files.push_back(file(QStringLiteral("odd.xls")));
    ExportGridToXls(grid);
    EXPECT_EQ(prompt->messages(),
              QStringList{QStringLiteral("数据导出完毕！\n有些字符无法写入Excel文件，已换成相近的字符或“？”。")});
    XlsReader r;
    r.open(file(QStringLiteral("odd.xls")));
    EXPECT_EQ(r.cell(1, 1), QStringLiteral("？？？"));
    EXPECT_EQ(r.cell(1, 3), QStringLiteral("王？"));
}

// A text over the 255 GBK bytes a cell holds is cut, and the user is told
// which cells, on the grid road and the rows road alike; what the sheet holds
// is what the message says.
TEST_F(GridExportTest, CutTextsAreNamedByTheirCells)
{
    // Each of these characters takes two bytes in GBK, so 255 bytes hold 127 of them in 254 bytes.
    // The last byte stays unused, since half a character cannot be stored; hence left(127) below.
    const QString name = PdfText::cycled(QStringLiteral("甲乙丙丁戊己庚辛壬癸"), 200);
    model.setData(model.index(0, 1), name);
    model.setData(model.index(2, 1), QString(255, u'x'));
    prompt->files.push_back(file(QStringLiteral("long.xls")));
    ExportGridToXls(grid);
    ASSERT_EQ(prompt->messages().size(), 1);
    const QString told = prompt->messages().first();
    EXPECT_TRUE(told.startsWith(QStringLiteral("数据导出完毕！\n"))) << told.toStdString();
    // The message counts as Excel does, from one and with the title row: model row 0, column 1 is
    // sheet row 1, column 1, and is named as row 2, column 2. It ends after one cell, so the text
    // of exactly 255 bytes is not listed.
    EXPECT_TRUE(told.contains(QStringLiteral("只存了前面部分：第2行第2列。"))) << told.toStdString();
    XlsReader r;
    r.open(file(QStringLiteral("long.xls")));
    EXPECT_EQ(r.cell(1, 1), name.left(127));
    EXPECT_EQ(r.cell(1, 3), QString(255, u'x')); // 255 bytes fit whole and are not named

    prompt->files.push_back(file(QStringLiteral("rows")));
    // The first list holds the titles and the others follow as records. The last one is list index
    // 3, named as row 4, and both its cells are cut, which shows that the cells are named row by
    // row.
    ExportRowsAskingName(&screen, {{QStringLiteral("卡号"), QStringLiteral("名称")}, {QStringLiteral("1"), name},
                                   {QStringLiteral("2"), QStringLiteral("短")}, {name, name}},
                         QStringLiteral("会员表"));
    EXPECT_EQ(prompt->messages().last(),
              QStringLiteral("数据已经导出\n这些单元格的文字超过Excel文件一格能存的255字节，只存了前面部分："
                             "第2行第2列、第4行第1列、第4行第2列。"));
    XlsReader rows;
    rows.open(file(QStringLiteral("rows.xls")));
    EXPECT_EQ(rows.cell(1, 1), name.left(127));
    EXPECT_EQ(rows.cell(0, 3), name.left(127));

    // A long list names its first cells and counts them all.
    SheetText::Changes many;
    // The point's x is the column and its y the row. Ten cells are named and the rest only
    // counted, so the last one named is i = 9, as row 10, column 1, followed by the total of 25.
    for (int i = 0; i < 25; ++i) many.cut.append(QPoint(0, i));
    EXPECT_TRUE(SheetText::notes(many).endsWith(QStringLiteral("第10行第1列等25个单元格。"))) << SheetText::notes(many).toStdString();
}

TEST_F(GridExportTest, SkipFirstColumnLeavesSheetColumnZeroEmpty)
{
    prompt->files.push_back(file(QStringLiteral("skip.xls")));
    ExportGridToXlsSkipFirstColumn(grid);
    for (const CellRec &c : cellRecords(file(QStringLiteral("skip.xls")))) EXPECT_NE(c.column, 0);
    // Two remaining columns over the title and three records make eight cells.
    EXPECT_EQ(cellRecords(file(QStringLiteral("skip.xls"))).size(), 8);

    // An existing file is replaced without a question.
    prompt->files.push_back(file(QStringLiteral("skip.xls")));
    // Now the last column is hidden and the first is exported again, so eight cells are expected
    // once more: columns 0 and 1 over four rows.
    grid->setColumnHidden(2, true);
    ExportGridEhToXls(grid);
    EXPECT_EQ(cellRecords(file(QStringLiteral("skip.xls"))).size(), 8);
    for (const auto &s : prompt->shown) EXPECT_NE(s.kind, QStringLiteral("question"));
}

TEST_F(GridExportTest, NothingHappensWithoutRowsOrFileName)
{
    // No file name is queued, and the scripted dialog then acts as cancelled.
    ExportGridToXls(grid); // dialog cancelled
    QStandardItemModel empty(0, 2);
    grid->setModel(&empty);
    ExportGridToXls(grid);
    ExportGridToXls(nullptr);
    // Only the first call got as far as the save dialog. A grid without rows and a null grid
    // return before asking for a name and show no message.
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(prompt->shown[0].kind, QStringLiteral("save"));
    EXPECT_EQ(prompt->shown[0].title, QStringLiteral("另存为"));
    EXPECT_EQ(prompt->shown[0].text, QStringLiteral("Excel files (*.xls)"));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

TEST_F(GridExportTest, FailuresAreShownNotReportedAsDone)
{
    prompt->files.push_back(file(QStringLiteral("no/such/folder/x.xls")));
    ExportGridToXls(grid);
    // Too many rows for a sheet: refused, and no file is left.
    QStandardItemModel big(65536, 1);
    grid->setModel(&big);
    prompt->files.push_back(file(QStringLiteral("big.xls")));
    ExportGridToXls(grid);

    const QStringList shown = prompt->messages();
    // Each failure gives exactly one message, the first naming the file and the second the limit.
    // The desktop is not asked to open anything after either.
    ASSERT_EQ(shown.size(), 2);
    EXPECT_TRUE(shown[0].contains(QStringLiteral("x.xls")));
    EXPECT_TRUE(shown[1].contains(QStringLiteral("65535")));
    EXPECT_FALSE(shown.contains(QStringLiteral("数据导出完毕！")));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("big.xls"))));
    EXPECT_TRUE(desktop.opened.isEmpty());
}

// Rows handed over with their title row are held to the grid's limit and
// message: 65,535 records write, 65,536 are refused, and a file that cannot
// be written is said, not thrown.
TEST_F(GridExportTest, RowExportsKeepTheGridsLimitAndSayTheirFailures)
{
    const QStringList titles{QStringLiteral("卡号")};
    QList<QStringList> rows{titles};
    // With the titles the list now has 65,536 entries and is still accepted: the limit counts
    // records only, so the titles must be left out of the comparison.
    for (int r = 0; r < ModelSheet::MaxRecords; ++r) rows << QStringList{QString::number(r)};
    prompt->files.push_back(file(QStringLiteral("full")));
    ExportRowsAskingName(&screen, rows, QStringLiteral("会员表"));
    ASSERT_TRUE(QFile::exists(file(QStringLiteral("full.xls"))));
    EXPECT_EQ(prompt->messages().last(), QStringLiteral("数据已经导出"));

    rows << QStringList{QStringLiteral("one more")};
    prompt->files.push_back(file(QStringLiteral("over")));
    ExportRowsAskingName(&screen, rows, QStringLiteral("会员表"));
    EXPECT_EQ(prompt->messages().last(), QStringLiteral("需要导出的数据共65536行，Excel文件最多只能容纳65535行数据，无法导出！"));
    EXPECT_FALSE(QFile::exists(file(QStringLiteral("over.xls"))));

    // The grid road says the same of as many records.
    QStandardItemModel big(65536, 1);
    grid->setModel(&big);
    prompt->files.push_back(file(QStringLiteral("grid.xls")));
    ExportGridToXls(grid);
    EXPECT_EQ(prompt->messages().last(), QStringLiteral("需要导出的数据共65536行，Excel文件最多只能容纳65535行数据，无法导出！"));

    prompt->files.push_back(file(QStringLiteral("no/such/folder/x")));
    // Even a list with nothing but titles goes on to be written, so the missing folder is what
    // gets reported. The name in the message already has its .xls ending.
    EXPECT_NO_THROW(ExportRowsAskingName(&screen, {titles}, QStringLiteral("会员表")));
    EXPECT_TRUE(prompt->messages().last().contains(QStringLiteral("x.xls")));
}

TEST_F(GridExportTest, BusyScreenRefusesToClose)
{
    screen.show();
    {
        // Receives the grid and not the screen, so it has to find the screen from a widget inside
        // it. The mark lasts as long as this object, and leaving the block makes closing possible
        // again.
        BusyScreen busy(grid);
        EXPECT_FALSE(screen.canClose());
        EXPECT_FALSE(screen.close());
        EXPECT_TRUE(screen.isVisible());
    }
    EXPECT_TRUE(screen.canClose());
}

TEST_F(GridExportTest, ViaExcelPacksColumnsAndOpensTheFile)
{
    model.setData(model.index(1, 1), QVariant()); // null: no cell
    grid->setColumnHidden(0, true);
    prompt->files.push_back(file(QStringLiteral("list.XLS")));
    EXPECT_TRUE(ExportGridViaExcel(grid));
    // The check for the ending is case-sensitive: "list.XLS" does not count as having one and gets
    // a second ".xls".
    const QString out = file(QStringLiteral("list.XLS.xls"));
    EXPECT_EQ(desktop.opened, QStringList{out});
    // The save dialog is the only thing shown; success brings no message here, unlike in
    // ExportGridToXls.
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(prompt->shown[0].text, QStringLiteral("Excel文件(*.xls)"));
    XlsReader r;
    r.open(out);
    const QStringList expected[] = {{"名称", "数量"}, {"商品0", "0"}, {"", "10"}, {"商品2", "20"}};
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < 2; ++col) EXPECT_EQ(r.cell(col, row), expected[row][col]) << row << "," << col;
    // Two visible columns over four rows would be eight cells; the null name has no record, which
    // leaves seven. An empty text read back could not tell a missing cell from an empty label.
    EXPECT_EQ(cellRecords(out).size(), 7);
}

TEST_F(GridExportTest, ViaExcelQuestionsAndRefusals)
{
    const QString overwrite = QStringLiteral("该文件已经存在，要覆盖吗？");
    const QString notInstalled = QStringLiteral("无法调用Excel/Excel没有安装office办公软件Excel或没有安装正确！");

    // Nothing associated with spreadsheets: said before a file name is asked.
    desktop.hasPrograms = false;
    EXPECT_FALSE(ExportGridViaExcel(grid));
    EXPECT_EQ(prompt->lastMessage(), notInstalled);
    desktop.hasPrograms = true;

    // Cancelled dialog counts as done.
    EXPECT_TRUE(ExportGridViaExcel(grid));

    // The question is about the name really written: "old" becomes old.xls.
    const QString old = file(QStringLiteral("old.xls"));
    // The temporary QFile is closed at the end of the statement and leaves an empty file. Size 0
    // after the "No" then shows that the file was left alone, and a larger size after the "Yes"
    // that it was replaced.
    QFile(old).open(QIODevice::WriteOnly);
    prompt->files.push_back(file(QStringLiteral("old")));
    prompt->answers.push_back(false);
    EXPECT_FALSE(ExportGridViaExcel(grid));
    EXPECT_EQ(prompt->shown.last().text, overwrite);
    EXPECT_EQ(QFileInfo(old).size(), 0);
    prompt->files.push_back(old);
    prompt->answers.push_back(true);
    EXPECT_TRUE(ExportGridViaExcel(grid));
    EXPECT_GT(QFileInfo(old).size(), 0);

    // More records than a sheet holds below its titles: asked first; Yes keeps the first 65535.
    QStandardItemModel big(65536, 1);
    for (int r = 0; r < 65536; ++r) big.setData(big.index(r, 0), r);
    grid->setModel(&big);
    // No file name is queued for this call. A cancelled dialog would return true, so the false
    // result shows that the size question comes first and ends the export.
    prompt->answers.push_back(false);
    EXPECT_FALSE(ExportGridViaExcel(grid));
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("需要导出的数据过大，Excel最大只能容纳65536行,是否还要继续？"));
    prompt->answers.push_back(true);
    prompt->files.push_back(file(QStringLiteral("big.xls")));
    EXPECT_TRUE(ExportGridViaExcel(grid));
    XlsReader r;
    r.open(file(QStringLiteral("big.xls")));
    // The title row and 65,535 records fill the sheet. Values start at 0, so the last row, index
    // 65535, holds 65534, and the record with 65535 is the one reported as left out.
    EXPECT_EQ(r.rowCount(), 65536);
    EXPECT_EQ(r.cell(0, 65535), QStringLiteral("65534"));
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("已导出前 65535 行，其余 1 行超出 Excel 一张表能容纳的行数，没有导出。"));

    // The desktop fails to open the file.
    desktop.openSucceeds = false;
    grid->setModel(&model);
    prompt->files.push_back(file(QStringLiteral("again.xls")));
    EXPECT_FALSE(ExportGridViaExcel(grid));
    EXPECT_EQ(prompt->lastMessage(), notInstalled);
}

namespace {
class GridExportDb : public DbTest {};
}

// A query over the program's own column types exports alike on both engines.
TEST_F(GridExportDb, ColumnTypesExportAlikeOnBothEngines)
{
    using namespace db;
    {
        Transaction t(server());
        createTable(server(), Table{"t_sheet", {id("iid"), text("khmc"), integer("cs"), money("ye"), date("drq"),
                                                timestamp("sj"), boolean("flag"), real("sl")}});
        t.commit();
    }
    Query(server(), "insert into t_sheet(khmc, cs, ye, drq, sj, flag, sl) values(:m, :cs, :ye, :d, :sj, :f, :sl)")
        .bind("m", QStringLiteral("张三"))
        .bind("cs", 7)
        .bind("ye", *Money::parse(QStringLiteral("1234.5")))
        .bind("d", QDate(2026, 12, 14))
        .bind("sj", QDateTime(QDate(2026, 12, 14), QTime(9, 5, 7)))
        .bind("f", true)
        .bind("sl", 1.25)
        .exec();
    // Every field but the key is null, to show what each column type writes for a missing value.
    Query(server(), "insert into t_sheet(khmc) values(null)").exec();

    QSqlQueryModel model;
    model.setQuery(QStringLiteral("select khmc, cs, ye, drq, sj, flag, sl from t_sheet order by iid"),
                   server().handle());
    // setQuery() reports a failure only through lastError(). Without this check a bad statement
    // would look like an empty result.
    ASSERT_FALSE(model.lastError().isValid()) << model.lastError().text().toStdString();
    QList<ModelSheet::Column> columns;
    for (int c = 0; c < 7; ++c) columns << ModelSheet::Column{c, c, model.headerData(c, Qt::Horizontal).toString()};
    QTemporaryDir dir;
    const QString out = dir.filePath(QStringLiteral("db.xls"));
    ModelSheet::write(model, columns, out);
    XlsReader r;
    r.open(out);
    QStringList rows[2];
    for (int row = 0; row < 2; ++row)
        for (int c = 0; c < 7; ++c) rows[row] << r.cell(c, row + 1);
    EXPECT_EQ(rows[0].join(u'|'), QStringLiteral("张三|7|1234.5|2026-12-14|2026-12-14 09:05:07|1|1.25"));
    // With nulls written, the integer, money, boolean and real columns give 0, while the text,
    // date and timestamp columns give empty text.
    EXPECT_EQ(rows[1].join(u'|'), QStringLiteral("|0|0|||0|0"));
    QList<int> kinds;
    for (const CellRec &c : cellRecords(out))
        if (c.row == 1) kinds << c.id;
    // In column order: text is a label, the integer a whole number, money a number, date and
    // timestamp labels, the boolean a whole number and the real a number.
    EXPECT_EQ(kinds, (QList<int>{4, 2, 3, 4, 4, 2, 3}));
}

// Screens fill their grids with text; their amount and quantity columns must still
// export as numbers, the same on both engines. Empty stays empty, other text a label.
TEST_F(GridExportDb, FilledGridsExportNumberColumnsAsNumbers)
{
    using namespace db;
    {
        Transaction t(server());
        createTable(server(), Table{"t_grid", {id("iid"), text("khmc"), money("ye"), real("sl"), integer("cs"),
                                               text("zk")}});
        t.commit();
    }
    Query(server(), "insert into t_grid(khmc, ye, sl, cs, zk) values(:m, :ye, :sl, :cs, :zk)")
        .bind("m", QStringLiteral("张三"))
        .bind("ye", *Money::parse(QStringLiteral("1234.5")))
        .bind("sl", 1.25)
        .bind("cs", 7)
        .bind("zk", QStringLiteral("8.5"))
        .exec();
    // Quantity and count are left null and the discount is a word, so this row covers the empty
    // cell and the label in a number column.
    Query(server(), "insert into t_grid(khmc, ye, zk) values('李四', :ye, '无')")
        .bind("ye", *Money::parse(QStringLiteral("100")))
        .exec();
    const QString sql = QStringLiteral("select khmc, ye, sl, cs, zk from t_grid order by iid");

    PromptScope prompt;
    DesktopScope desktop;
    QTemporaryDir dir;
    QWidget parent;
    // Both grids: text kept as is, then money, quantity, count and a discount that may be a word.
    const QList<DataGrid::Column> dataColumns{{"khmc", "名称"}, {"ye", "余额", true}, {"sl", "数量", true},
                                              {"cs", "次数", true}, {"zk", "折扣", true}};
    // The flags sit in different places in the two column types. DataGrid marks a number column in
    // its third field; here money is marked in the fourth field and other numbers in the fifth.
    const QList<TextGrid::Column> textColumns{{"khmc", "名称"},
                                              {"ye", "余额", false, true},
                                              {"sl", "数量", false, false, true},
                                              {"cs", "次数", false, false, true},
                                              {"zk", "折扣", false, false, true}};
    QTableWidget *dataGrid = DataGrid::make(&parent, dataColumns);
    {
        Query q(server(), sql);
        q.exec();
        DataGrid::fill(dataGrid, dataColumns, report::RecordRows::fromQuery(q).maps());
    }
    QTableWidget *textGrid = TextGrid::make(&parent, textColumns);
    {
        Query q(server(), sql);
        q.exec();
        TextGrid::fill(textGrid, textColumns, fetchRows(q));
    }

    for (QTableWidget *grid : {dataGrid, textGrid}) {
        const QString out = dir.filePath(grid == dataGrid ? QStringLiteral("data.xls") : QStringLiteral("text.xls"));
        prompt->files.push_back(out);
        ExportGridToXls(grid);
        XlsReader r;
        r.open(out);
        QStringList rows[2];
        for (int row = 0; row < 2; ++row)
            for (int c = 0; c < 5; ++c) rows[row] << r.cell(c, row + 1);
        EXPECT_EQ(rows[0].join(u'|'), QStringLiteral("张三|1234.5|1.25|7|8.5")) << out.toStdString();
        EXPECT_EQ(rows[1].join(u'|'), QStringLiteral("李四|100|||无")) << out.toStdString();
        QList<CellRec> cells = cellRecords(out);
        cells.removeIf([](const CellRec &c) { return c.row == 0; });
        // The count is a NUMBER record (3) although the database column is an integer, because a
        // grid filled with text goes by its column flag. In the second row columns 2 and 3 have no
        // records at all, and the word in column 4 is a label.
        const QList<CellRec> expected{{4, 1, 0}, {3, 1, 1}, {3, 1, 2}, {3, 1, 3}, {3, 1, 4},
                                      {4, 2, 0}, {3, 2, 1}, {4, 2, 4}};
        EXPECT_EQ(cells, expected) << out.toStdString();
    }
}

// Every list grid shows money as the work grids and the prints do: to the
// fen, halves to even, both decimals, right-aligned, an empty amount empty;
// a unit price with the decimals it keeps. Its export writes the figure
// shown, as a number.
TEST_F(GridExportDb, ListGridsShowMoneyToTheFenRightAlignedAndExportTheFigureRead)
{
    using namespace db;
    {
        Transaction t(server());
        createTable(server(), Table{"t_money", {id("iid"), text("khmc"), money("je")}});
        t.commit();
    }
    // Halves go to the even neighbour: 12.345 becomes 12.34 and 16.665 becomes 16.66, where
    // rounding up would give 12.35 and 16.67. A unit price keeps its third decimal but shows at
    // least two, so 128.5 reads 128.50. The exported column is the number read back, without
    // trailing zeros: 0.00 comes back as 0.
    const struct {
        const char *stored; // null: none
        const char *shown;
        const char *exported;      // an amount's, the figure shown
        const char *shownPrice;    // a unit price's
        const char *exportedPrice;
    } cases[] = {
        {"12.345", "12.34", "12.34", "12.345", "12.345"}, {"128.5", "128.50", "128.5", "128.50", "128.5"},
        {"0.005", "0.00", "0", "0.005", "0.005"},          {"-12.345", "-12.34", "-12.34", "-12.345", "-12.345"},
        {"88", "88.00", "88", "88.00", "88"},               {"16.665", "16.66", "16.66", "16.665", "16.665"},
        {nullptr, "", "", "", ""},
    };
    Query ins(server(), "insert into t_money(khmc, je) values('甲', :je)");
    for (const auto &c : cases) {
        // The statement is reused for all rows, so the amount is set anew each time, the null
        // included.
        if (c.stored) ins.bind("je", *Money::parse(QString::fromLatin1(c.stored)));
        else ins.bindNull("je");
        ins.exec();
    }
    const QString sql = QStringLiteral("select iid, khmc, je from t_money where 1 = 1");

    QWidget parent;
    // The same field is shown twice, once as an amount and once as a unit price, so one stored
    // value has to give two different figures in the same row.
    const QList<DataGrid::Column> dataColumns{{"khmc", "名称"}, {"je", "金额", true, true}, {"je", "单价", true, false, true}};
    QTableWidget *dataGrid = DataGrid::make(&parent, dataColumns);
    {
        Query q(server(), sql + QStringLiteral(" order by iid"));
        q.exec();
        DataGrid::fill(dataGrid, dataColumns, report::RecordRows::fromQuery(q).maps());
    }
    const QList<TextGrid::Column> textColumns{{"khmc", "名称"}, {"je", "金额", false, true}};
    QTableWidget *textGrid = TextGrid::make(&parent, textColumns);
    {
        Query q(server(), sql + QStringLiteral(" order by iid"));
        q.exec();
        TextGrid::fill(textGrid, textColumns, fetchRows(q));
    }
    RowsModel rowsModel(QList<RowsModel::Column>{{"khmc", "名称"}, {"je", "金额", false, true}});
    rowsModel.show(std::make_shared<KeyedList>(server(), QStringList{sql}, QList<KeyedList::Key>{{.column = "iid", .field = "iid"}}));
    // Declared after both its parent and its model, so it is destroyed before them. It thereby
    // leaves the parent's list of children in time, and the parent does not try to delete an
    // object on the stack.
    QTableView rowsView(&parent);
    rowsView.setModel(&rowsModel);

    struct Grid {
        const char *name;
        QTableView *view;
        int column;
        bool unitPrice;
    };
    const Grid grids[] = {{"data grid amount", dataGrid, 1, false}, {"data grid unit price", dataGrid, 2, true},
                          {"text grid", textGrid, 1, false}, {"rows model", &rowsView, 1, false}};
    PromptScope prompt;
    DesktopScope desktop;
    QTemporaryDir dir;
    for (const Grid &g : grids) {
        SCOPED_TRACE(g.name);
        const QAbstractItemModel *m = g.view->model();
        // Later checks use the row number as an index into cases, so a different number of rows
        // has to stop the test here.
        ASSERT_EQ(m->rowCount(), int(std::size(cases)));
        const QString out = dir.filePath(QString::fromUtf8(g.name) + QStringLiteral(".xls"));
        prompt->files.push_back(out);
        ExportGridToXls(g.view);
        XlsReader r;
        r.open(out);
        QList<int> kinds; // of the money column's records
        for (const CellRec &c : cellRecords(out))
            if (c.row > 0 && c.column == g.column) kinds << c.id;
        for (int row = 0; row < m->rowCount(); ++row) {
            const auto &c = cases[row];
            SCOPED_TRACE(c.shown);
            EXPECT_EQ(m->index(row, g.column).data().toString(), QString::fromLatin1(g.unitPrice ? c.shownPrice : c.shown));
            EXPECT_EQ(m->index(row, g.column).data(Qt::TextAlignmentRole).value<Qt::Alignment>(),
                      Qt::AlignRight | Qt::AlignVCenter);
            EXPECT_FALSE(m->index(row, 0).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
            EXPECT_EQ(r.cell(g.column, row + 1), QString::fromLatin1(g.unitPrice ? c.exportedPrice : c.exported));
        }
        // Numbers, the empty amount no cell.
        EXPECT_EQ(kinds, QList<int>(int(std::size(cases)) - 1, 3));
    }
}

// A month of bills shows its first rows at once and makes the rest while the
// program waits; sorting, exporting and a new fill each see whole lists.
TEST(DataGridFill, ALongListShowsAtOnceAndIsWholeWhenSortedOrExported)
{
    const QList<DataGrid::Column> columns{{"n", "编号"}};
    // Builds the rows from the highest number down, so 3 gives 0002, 0001, 0000 and an ascending
    // sort visibly turns the list round. Padding to four digits makes the order of the texts the
    // order of the numbers.
    auto rowsDown = [](int count) {
        QList<QVariantMap> rows;
        for (int i = count - 1; i >= 0; --i) rows << QVariantMap{{"n", QStringLiteral("%1").arg(i, 4, 10, QLatin1Char('0'))}};
        return rows;
    };
    QWidget parent;
    QTableWidget *grid = DataGrid::make(&parent, columns);
    // Counts rows from the top until the first one without an item. rowCount() cannot tell this,
    // as it already reports the full length while rows are still being made.
    auto madeRows = [&] {
        int made = 0;
        while (made < grid->rowCount() && grid->item(made, 0)) ++made;
        return made;
    };

    DataGrid::fill(grid, columns, rowsDown(1000));
    EXPECT_EQ(grid->rowCount(), 1000);
    EXPECT_LT(madeRows(), 1000);
    // Sorting must stay off while rows are being filled in, because a sorting QTableWidget moves a
    // row as soon as an item is set in it.
    EXPECT_FALSE(grid->isSortingEnabled());
    // The remaining rows are made from the event loop. The limit of 50 turns lets a fill that
    // never finishes fail the checks below instead of hanging.
    for (int turn = 0; turn < 50 && madeRows() < 1000; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(madeRows(), 1000);
    EXPECT_TRUE(grid->isSortingEnabled());
    // The last row still holds the lowest number, so turning sorting back on has not changed the
    // order of the list.
    EXPECT_EQ(DataGrid::rowAt(grid, 999).value("n").toString(), QStringLiteral("0000"));

    // A click on the title before the rest is there sorts every row.
    DataGrid::fill(grid, columns, rowsDown(1000));
    // Sends the header's signal directly in place of a mouse click. No events are processed after
    // the fill, so the click itself has to make the missing rows before it sorts.
    emit grid->horizontalHeader()->sectionClicked(0);
    EXPECT_EQ(madeRows(), 1000);
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("0000"));
    EXPECT_EQ(grid->item(999, 0)->text(), QStringLiteral("0999"));

    // A new fill drops what the last one still owed.
    DataGrid::fill(grid, columns, rowsDown(1000));
    DataGrid::fill(grid, columns, rowsDown(3));
    // Gives leftover work from the first fill a chance to run; if it were still pending, it could
    // add rows to the new list of three.
    for (int turn = 0; turn < 5; ++turn) QCoreApplication::processEvents();
    EXPECT_EQ(grid->rowCount(), 3);
    EXPECT_EQ(madeRows(), 3);

    PromptScope prompt;
    DesktopScope desktop;
    QTemporaryDir dir;
    DataGrid::fill(grid, columns, rowsDown(1000));
    prompt->files.push_back(dir.filePath(QStringLiteral("all.xls")));
    // Called straight after the fill, with no turn of the event loop, so the export has to
    // complete the grid itself. The sheet then has the title and 1000 records.
    ExportGridToXls(grid);
    XlsReader r;
    r.open(dir.filePath(QStringLiteral("all.xls")));
    EXPECT_EQ(r.rowCount(), 1001);
    // In the order of the title clicked last, as the grid shows it.
    EXPECT_EQ(r.cell(0, 1), QStringLiteral("0000"));
    EXPECT_EQ(r.cell(0, 1000), QStringLiteral("0999"));
}
