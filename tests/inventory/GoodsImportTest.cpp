/*
 * Checks how a goods sheet becomes goods records and stock rows. The path is followed in stages:
 * rowFrom turns the cells of one row into values, take chooses which rows of a whole sheet count,
 * and run reads a file and stores the result in dd_spmcb and dd_kcb. The first stages are tested
 * on plain string lists, while run works against the fixture's server and its outcome is read back
 * with SQL. Sheets come from LibreOffice, from the BIFF writer or from a stored file, and tests
 * that need LibreOffice skip themselves when the sheet helper returns an empty path. Refusals of a
 * whole file arrive as SpreadsheetError, rows left out are listed in the Result.
 */
#include "InventoryFixture.h"

#include "core/db/Query.h"
#include "core/db/RowBatches.h"
#include "core/spreadsheet/BiffWriter.h"
#include "core/spreadsheet/SpreadsheetError.h"
#include "inventory/GoodsImport.h"
#include "support/LibreOfficePeer.h"


namespace {

using GoodsImportTest = InventoryTest;

// Cells are taken by position, counted from 0: code, name, model, unit, purchase price (4), sale
// price (5), remark, category, quantity (8). An empty purchase price takes the sale price, so ""
// and "12" give 12.00 twice, but not the reverse: "8" and "" leave the sale price at 0.00.
TEST_F(GoodsImportTest, CellsDefaultAsTheSheetRulesSay)
{
    // The third case shows that blanks around a number and a leading plus sign are accepted. The
    // last has two cells instead of nine: a missing cell must read as an empty one and not index
    // past the end of the list.
    struct Case { QStringList cells; const char *jhdj; const char *xsdj; double kcsl; };
    const Case cases[] = {
        {{"A", "n", "", "", "", "12", "", "", "5"}, "12.00", "12.00", 5},
        {{"A", "n", "", "", "8", "", "", "", ""}, "8.00", "0.00", 0},
        {{"A", "n", "", "", " 2.5 ", "+3", "", "", "0.5"}, "2.50", "3.00", 0.5},
        {{"A", "n"}, "0.00", "0.00", 0},
    };
    for (const Case &c : cases) {
        const GoodsImport::Row r = GoodsImport::rowFrom(c.cells);
        EXPECT_EQ(r.jhdj.toString(), QString::fromUtf8(c.jhdj)) << c.cells.join(',').toStdString();
        EXPECT_EQ(r.xsdj.toString(), QString::fromUtf8(c.xsdj));
        EXPECT_EQ(r.kcsl, c.kcsl);
    }
}

// A price or quantity that is not a plain number would be stored as NaN, infinity or 0.
TEST_F(GoodsImportTest, CellsThatAreNoNumberAreRefusedWithTheirRow)
{
    // The message is compared as a beginning, so the code under test may add further advice after
    // it.
    struct Case { int column; const char *text; const char *message; };
    const Case cases[] = {
        {5, "nan", "第7行的售价“nan”不是有效的金额"},
        {4, "inf", "第7行的进价“inf”不是有效的金额"},
        {5, "1,000", "第7行的售价“1,000”不是有效的金额"},
        {4, "12元", "第7行的进价“12元”不是有效的金额"},
        {5, "1e3", "第7行的售价“1e3”不是有效的金额"},
        {5, "-3", "第7行的售价“-3”不能为负数"},
        {4, "-0.5", "第7行的进价“-0.5”不能为负数"},
        {8, "nan", "第7行的数量“nan”不是有效的数量"},
        {8, "-inf", "第7行的数量“-inf”不是有效的数量"},
        {8, "1,000", "第7行的数量“1,000”不是有效的数量"},
        {8, "-5", "第7行的数量“-5”不能为负数"},
    };
    for (const Case &c : cases) {
        // Code and name are filled and the other cells are empty, which the import accepts.
        // Whatever is refused is therefore refused for the one cell set below.
        QStringList cells{"A", "n", "", "", "", "", "", "", ""};
        cells[c.column] = QString::fromUtf8(c.text);
        try {
            // The 7 is the sheet row to be named in the message, hence 第7行 in each expected text.
            GoodsImport::rowFrom(cells, 7);
            ADD_FAILURE() << "accepted " << c.text;
        } catch (const SpreadsheetError &e) {
            EXPECT_TRUE(e.text().startsWith(QString::fromUtf8(c.message))) << e.text().toStdString();
        }
    }
}

// A code listed twice would take its quantity from one row and its name from
// another: the first row of a code is taken whole, the later ones are named.
TEST_F(GoodsImportTest, ACodeRepeatedInTheSheetIsTakenFromItsFirstRowAndTheOthersAreNamed)
{
    // Row numbers are those a user sees in the spreadsheet program: the headings are row 1, so the
    // entry at index 0 is row 2.
    const QList<QStringList> sheet{
        {"A1", "艾叶", "", "", "", "", "", "", "10"},    // row 2
        {"B1", "当归", "", "", "", "", "", "", "3"},     // row 3
        {"A1", "陈艾", "", "", "", "", "", "", "20"},    // row 4: repeats row 2
        {"", "黄芪", "", "", "", "", "", "", "1"},       // row 5: codes are drawn
        {"", "党参", "", "", "", "", "", "", "2"},       // row 6
        {"a1", "艾绒", "", "", "", "", "", "", "5"},     // row 7: the same code
        {"C1", "", "", "", "", "", "", "", "5"},         // row 8: no name
        {"", "", "", "", "", "", "", "", ""},            // row 9: empty
        {"", "黄芪", "", "", "", "", "", "", "4"},       // row 10: no code, row 5's name, model and unit
        {"", "黄芪", "50g", "", "", "", "", "", "4"},    // row 11: another model
    };
    GoodsImport::Result skipped;
    // The answer keeps one entry for each sheet row, empty where the row is not taken, so an index
    // still leads back to its sheet row: the "-" at index 2 stands for row 4.
    const QList<std::optional<GoodsImport::Row>> rows = GoodsImport::take(sheet, skipped);
    QStringList taken;
    for (const auto &r : rows) taken << (r ? r->spbh + r->spmc + QString::number(r->kcsl) : QStringLiteral("-"));
    // Five entries are empty, yet four rows are reported as skipped below. Row 9 has nothing in
    // it, so it is passed over without being named. Codes are compared regardless of case, which
    // makes "a1" in row 7 a repeat of A1.
    EXPECT_EQ(taken, (QStringList{"A1艾叶10", "B1当归3", "-", "黄芪1", "党参2", "-", "-", "-", "-", "黄芪4"}));
    EXPECT_EQ(skipped.repeated, (QList<int>{4, 7}));
    EXPECT_EQ(skipped.repeatedWithoutCode, QList<int>{10});
    EXPECT_EQ(skipped.withoutName, QList<int>{8});
    // The count is the sum of the three lists: rows 4 and 7, row 10, and row 8 make 4. Each reason
    // gets its own clause with its row numbers.
    EXPECT_EQ(skipped.skippedText(), QStringLiteral("跳过4行：第8行没有商品名称，第4、7行的商品编号与前面的行重复，"
                                                    "第10行没有商品编号，名称、规格、单位与前面的行相同。"));
    // With nothing skipped the text is empty, so a caller can show it or leave it out without
    // looking at the lists.
    EXPECT_EQ(GoodsImport::Result{}.skippedText(), QString());
}

TEST_F(GoodsImportTest, ARefusedRowLeavesTheCatalogueAsItWas)
{
    // Row 2 is valid and stands before the bad ones, so the empty tables at the end show that one
    // refused cell undoes or prevents the storing of the whole sheet. Row 4 has the same bad
    // price, but the first bad row is the one named.
    const QString file = sheet(QStringLiteral("goods"), QStringLiteral("编号,名称,规格,单位,进价,售价,备注,类别,数量\n"
                                                                       "A1,陈艾,,包,,12,,,\n"
                                                                       "A2,当归,,克,,nan,,,\n"
                                                                       "A3,,,克,,nan,,,\n"));
    if (file.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    try {
        // The arguments after the file are the category to file under (id and name), the branch,
        // and the operator number that automatic codes begin with.
        GoodsImport::run(server(), file, {0, QStringLiteral("所有")}, QStringLiteral("总店"), QStringLiteral("002"));
        ADD_FAILURE() << "the sheet was accepted";
    } catch (const SpreadsheetError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("第3行的售价“nan”不是有效的金额"))) << e.text().toStdString();
    }
    EXPECT_EQ(count("dd_spmcb"), 0);
    EXPECT_EQ(count("dd_kcb"), 0);
}

// Code, name and remark formulas that LibreOffice saved calculated import as
// their texts; saved never calculated (each as 0), they refuse the file naming
// the first such cell, and nothing is stored.
TEST_F(GoodsImportTest, FormulaCellsImportTheirTextsOrRefuseTheFile)
{
    using LibreOfficePeer::cell, LibreOfficePeer::formulaCell, LibreOfficePeer::row;
    // Builds the same sheet in two states, under two file names so that neither overwrites the
    // other. Only the text formulas made by f depend on the flag; the numeric formula for the sale
    // price is written the same way in both. ROW() is 2 on the first data row, which gives the
    // code F2.
    auto goods = [&](bool calculated) {
        auto f = [&](const char *formula, const char *text) { return LibreOfficePeer::textFormula(formula, text, calculated); };
        return sheetOfRows(calculated ? QStringLiteral("calculated") : QStringLiteral("uncalculated"),
                           {row({cell("编号"), cell("名称"), cell("规格"), cell("单位"), cell("进价"), cell("售价"), cell("备注")}),
                            row({f("=\"F\"&ROW()", "F2"), f("=CONCATENATE(\"艾\";\"叶\")", "艾叶"), cell(QString()), cell("包"),
                                 cell("3"), formulaCell("=2+3"), f("=\"备\"&\"注\"", "备注")})});
    };
    // The refused variant goes first, while the catalogue is still empty. After the successful
    // import a count of 0 could no longer prove that the refusal stored nothing.
    const QString uncalculated = goods(false);
    if (uncalculated.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    try {
        GoodsImport::run(server(), uncalculated, {0, QStringLiteral("所有")}, QStringLiteral("总店"), QStringLiteral("002"));
        ADD_FAILURE() << "the sheet was accepted";
    } catch (const SpreadsheetError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("表格第2行第1列（编号）是公式，文件中存的结果是0而不是文字")))
            << e.text().toStdString();
    }
    EXPECT_EQ(count("dd_spmcb"), 0);
    const GoodsImport::Result n =
        GoodsImport::run(server(), goods(true), {0, QStringLiteral("所有")}, QStringLiteral("总店"), QStringLiteral("002"));
    EXPECT_EQ(n.imported, 1);
    // Code, name and remark are joined into one value, so a single comparison covers all three
    // formula cells.
    EXPECT_EQ(column("dd_spmcb", "spbh || spmc || bzsm"), QStringList{QStringLiteral("F2艾叶备注")});
}

// Runs one sheet through the main outcomes of an import: a stored code is changed, missing codes
// are drawn, a new code is created, and a nameless and a repeated row are left out. Of the six
// data rows four are imported.
TEST_F(GoodsImportTest, SheetRowsChangeStoredCodesAndCreateTheOthers)
{
    category(1, 0, QStringLiteral("药品"));
    category(2, 1, QStringLiteral("中药"));
    add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("总店")));
    add(form(QStringLiteral("A1"), QStringLiteral("艾叶"), QStringLiteral("分店")));
    // The sheet gives A1 a quantity of 99. Setting the stock to 3 beforehand makes it visible if
    // the import were to write that quantity over an existing one.
    db::Query(server(), "update dd_kcb set kcsl = 3").exec();
    // An automatic code already in use for operator 002. The next ones drawn must continue from
    // it, at 00200008.
    db::Query(server(), "insert into dd_spmcb(spbh, spmc, zdspbh) values('00200007', '', '00200007')").exec();

    const QString file = sheet(QStringLiteral("goods"),
                               QStringLiteral("编号,名称,规格,单位,进价,售价,备注,类别,数量\n"
                                              "A1,陈艾,500g,包,,12,新,x,99\n"
                                              ",当归,,克,3,,,,\n"
                                              ",黄芪,,克,,,,,\n"
                                              "N1,没有名称吗,,,,,,,5\n"
                                              "N2,,,,,,,,5\n"
                                              "n1,另一个名称,,,,,,,9\n"));
    if (file.isEmpty()) GTEST_SKIP() << "LibreOffice is not installed";
    // Each report is packed into one number, done * 100 + total, so 606 means 6 of 6. Skipped rows
    // count in both figures, or the progress would end short of the total.
    QList<int> progress;
    const GoodsImport::Result n = GoodsImport::run(server(), file, {2, QStringLiteral("中药")}, QStringLiteral("总店"),
                                                   QStringLiteral("002"),
                                                   [&](int done, int total) { progress << done * 100 + total; });
    EXPECT_EQ(n.imported, 4);
    EXPECT_EQ(n.skippedText(), QStringLiteral("跳过2行：第6行没有商品名称，第7行的商品编号与前面的行重复。"));
    EXPECT_EQ(progress, QList<int>{606}); // the rows of one transaction

    // Both branches' records and stock rows of A1 follow the sheet; quantities stay.
    db::Query a(server(), "select * from dd_spmcb where spbh = 'A1'");
    a.exec();
    int changed = 0;
    for (; a.next(); ++changed) {
        // The pinyin initials are not in the sheet. "ca" shows that they are worked out again from
        // the new name 陈艾 instead of being left from 艾叶.
        EXPECT_EQ(a.text("spmc") + a.text("xhgg") + a.text("dw") + a.text("pyzjh") + a.text("bzsm"), QStringLiteral("陈艾500g包ca新"));
        EXPECT_EQ(a.money("jhdj").toString(), QStringLiteral("12.00"));
        EXPECT_EQ(a.money("xsdj").toString(), QStringLiteral("12.00"));
    }
    EXPECT_EQ(changed, 2);
    // The quantity is part of the condition, so a row whose stock had been changed to 99 would be
    // missing here. Two results mean that the other branch's stock row was renamed too, although
    // the import ran for 总店.
    EXPECT_EQ(column("dd_kcb", "spmc || xhgg || dw || sppyzjh", "spbh = 'A1' and kcsl = 3"),
              (QStringList{QStringLiteral("陈艾500g包ca"), QStringLiteral("陈艾500g包ca")}));

    // Consecutive rows without a code take consecutive automatic codes.
    EXPECT_EQ(column("dd_spmcb", "spbh || '=' || zdspbh || ':' || spmc", "zdspbh like '002%'"),
              (QStringList{QStringLiteral("00200007=00200007:"), QStringLiteral("00200008=00200008:当归"),
                           QStringLiteral("00200009=00200009:黄芪")}));
    db::Query g(server(), "select * from dd_spmcb where spmc = '当归'");
    g.exec();
    ASSERT_TRUE(g.next());
    // A purchase price without a sale price: 3.00 is stored and the sale price stays zero.
    EXPECT_EQ(g.money("jhdj").toString(), QStringLiteral("3.00"));
    EXPECT_TRUE(g.money("xsdj").isZero());
    // The category comes from the argument of run, not from the sheet's own 类别 column. Its id goes
    // to jiid and its parents follow: category 2 lies below 1, and 1 lies on the root, so fid is 1
    // and fid2 is 0.
    EXPECT_EQ(g.text("lb"), QStringLiteral("中药"));
    EXPECT_EQ(g.integer("jiid"), 2);
    EXPECT_EQ(g.integer("fid"), 1);
    EXPECT_EQ(g.integer("fid2"), 0);
    EXPECT_EQ(g.text("fdmc") + g.text("sfkc") + g.text("sfzk"), QStringLiteral("总店是是"));

    // A newly created code does take its quantity from the sheet, unlike A1 above. The state and
    // the values of sx and xx have no column in the sheet and still have to be filled in a new
    // stock row.
    db::Query k(server(), "select * from dd_kcb where spbh = 'N1'");
    k.exec();
    ASSERT_TRUE(k.next());
    EXPECT_EQ(k.real("kcsl"), 5.0); // the first row of the code, not the repeated one
    EXPECT_EQ(column("dd_spmcb", "spmc", "spbh = 'N1'"), QStringList{QStringLiteral("没有名称吗")});
    EXPECT_EQ(k.text("kczt"), QStringLiteral("正常"));
    EXPECT_EQ(k.real("sx"), 50.0);
    EXPECT_EQ(k.real("xx"), 10.0);
    EXPECT_EQ(k.text("fdmc") + k.text("sfkc"), QStringLiteral("总店是"));
    EXPECT_EQ(count("dd_spmcb", "spbh = 'N2'"), 0);
}

// A goods sheet LibreOffice saved with cells of empty text (as a sheet filled
// by another program has them) imports, each empty text as an empty cell.
TEST_F(GoodsImportTest, CellsOfEmptyTextImportAsEmptyCells)
{
    // The file is stored with the tests, so this one runs without LibreOffice and has no skip.
    const QString file = QStringLiteral(QT_TESTCASE_SOURCEDIR "/core/data/goods-empty-text.xls");
    const GoodsImport::Result n =
        GoodsImport::run(server(), file, {0, QStringLiteral("所有")}, QStringLiteral("总店"), QStringLiteral("002"));
    EXPECT_EQ(n.imported, 3);
    EXPECT_EQ(n.skippedText(), QString());
    db::Query q(server(), "select * from dd_spmcb order by iid");
    q.exec();
    QStringList rows;
    while (q.next())
        rows << QStringList{q.text("spbh"), q.text("spmc"), q.text("xhgg"), q.text("dw"), q.money("jhdj").toString(),
                            q.money("xsdj").toString(), q.text("bzsm")}
                    .join(u'|');
    // The last row has no code in the sheet. In an empty catalogue operator 002 starts at
    // 00200001. The empty model and remark come out as nothing between the separators.
    EXPECT_EQ(rows, (QStringList{QStringLiteral("A01|艾灸条||盒|12.50|20.00|"), QStringLiteral("A02|精油|100ml|瓶|88.00|88.00|推拿用"),
                                 QStringLiteral("00200001|拔罐器||套|30.00|45.00|")}));
    EXPECT_EQ(column("dd_kcb", "spbh", "kcsl = 10"), QStringList{QStringLiteral("A01")});
    EXPECT_EQ(column("dd_kcb", "spbh", "kcsl = 2"), QStringList{QStringLiteral("00200001")});
}

// Thousands of rows go many to a transaction, not a commit each; a row the
// database refuses (its stock row is there already) is left out and named,
// its goods record with it, and the rows around it, in its transaction and
// the others, are stored.
TEST_F(GoodsImportTest, ManyRowsGoManyToATransactionAndARefusedRowIsLeftOut)
{
    // Two and a half transactions of rows, with the refused one in the middle of the second. With
    // 100 rows to a transaction that would be 250 rows and a refusal at 150, so rows are stored
    // before and after it within the same transaction.
    const int rows = 2 * db::RowsATransaction + db::RowsATransaction / 2,
              refusedAt = db::RowsATransaction + db::RowsATransaction / 2; // a data row of the second
    const QString file = folder->file(QStringLiteral("many.xls"));
    {
        auto h = BiffCreateFile(file);
        BiffWriteLabel(*h, 0, 0, QStringLiteral("编号"));
        for (int i = 1; i <= rows; ++i) {
            BiffWriteLabel(*h, i, 0, QStringLiteral("M%1").arg(i));
            BiffWriteLabel(*h, i, 1, QStringLiteral("商品%1").arg(i));
            // The quantity equals the row's own number, which lets the checks at the end tell
            // whether a stock row got the values of its own sheet row.
            BiffWriteInteger(*h, i, 8, i);
        }
        ASSERT_TRUE(BiffCloseFile(*h));
    }
    // Only the stock row is put in, without a goods record, so the import takes the code for a new
    // one and fails when it adds the stock row. The quantity 7 differs from the sheet's, to show
    // whether this row is touched.
    db::Query(server(), QStringLiteral("insert into dd_kcb(spbh, spmc, kcsl, fdmc) values(:c, '旧', 7, '总店')"))
        .bind(QStringLiteral("c"), QStringLiteral("M%1").arg(refusedAt))
        .exec();
    int commits = 0;
    QList<int> heard;
    // The observer holds references to local variables and stays set until replaced. It is
    // therefore removed on both ways out, after the import and in the catch block before the
    // exception is passed on.
    db::Query::setObserver([&](db::Database &, const QString &sql, const QList<QPair<QString, QVariant>> &) {
        commits += sql.trimmed().compare(QStringLiteral("commit"), Qt::CaseInsensitive) == 0;
    });
    GoodsImport::Result n;
    try {
        n = GoodsImport::run(server(), file, {0, QStringLiteral("所有")}, QStringLiteral("总店"), QStringLiteral("002"),
                             [&](int done, int total) {
                                 heard << done * 10000 + total;
                                 EXPECT_EQ(server().transactionDepth, 0);
                             });
    } catch (...) {
        db::Query::setObserver(nullptr);
        throw;
    }
    db::Query::setObserver(nullptr);
    // Two full transactions and one half-filled one. The refused row must not cost a commit of its
    // own.
    EXPECT_EQ(commits, 3);
    // Heard after each transaction, when none is open.
    EXPECT_EQ(heard, (QList<int>{db::RowsATransaction * 10000 + rows, 2 * db::RowsATransaction * 10000 + rows,
                                 rows * 10000 + rows}));
    EXPECT_EQ(n.imported, rows - 1);
    ASSERT_EQ(n.refused.size(), 1);
    // Data row i is written to zero-based row i below the headings, which the user sees as row i +
    // 1.
    EXPECT_EQ(n.refused[0].row, refusedAt + 1);
    // The reason that follows is the database's own message and differs between engines, so the
    // comparison stops before it.
    EXPECT_TRUE(n.skippedText().startsWith(QStringLiteral("跳过1行：第%1行没有保存。第%1行没有保存的原因：").arg(refusedAt + 1)))
        << n.skippedText().toStdString();
    EXPECT_EQ(count("dd_spmcb"), rows - 1);
    EXPECT_EQ(count("dd_spmcb", QStringLiteral("spbh = 'M%1'").arg(refusedAt)), 0);
    EXPECT_EQ(count("dd_kcb", QStringLiteral("spbh = 'M%1'").arg(refusedAt)), 1);
    EXPECT_EQ(count("dd_kcb", QStringLiteral("spbh = 'M%1' and kcsl = 7").arg(refusedAt)), 1);
    // QString::arg replaces every occurrence of %1, so the one number serves as both code and
    // quantity.
    EXPECT_EQ(count("dd_kcb", QStringLiteral("spbh = 'M%1' and kcsl = %1").arg(refusedAt + 1)), 1);
    EXPECT_EQ(count("dd_kcb", QStringLiteral("spbh = 'M%1' and kcsl = %1").arg(rows)), 1);
}

TEST_F(GoodsImportTest, AFileThatIsNotASheetIsRefusedBeforeAnythingIsWritten)
{
    // Only the name says it is a spreadsheet; the content has to be what decides.
    const QString path = folder->file(QStringLiteral("not.xls"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("plain text");
    // Closing writes out the buffered text; without it the import could find an empty file.
    f.close();
    EXPECT_THROW(GoodsImport::run(server(), path, {0, QStringLiteral("所有")}, QStringLiteral("总店"), QStringLiteral("002")),
                 SpreadsheetError);
    EXPECT_EQ(count("dd_spmcb"), 0);
}

}
