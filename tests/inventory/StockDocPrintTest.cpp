/*
 * Follows a stock document from its lines to paper, and from a spreadsheet to its lines. Lines
 * wait in a local work table, one for stock in and one for stock out. StockDocPrint::fill turns
 * them into print tables shared by both kinds, tb_khb with a row per page and tb_mxb with a row
 * per line; StockDocPrint::document joins those tables to a template, and Renderer makes the
 * pages. So fill has to run before document, and the template has to be installed by then. The
 * import tests write a sheet, import it and read the work table back.
 */
#include "StockFixture.h"

#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/RowBatches.h"
#include "core/report/Renderer.h"
#include "core/report/ReportTemplate.h"
#include "core/spreadsheet/BiffWriter.h"
#include "core/spreadsheet/SpreadsheetError.h"
#include "inventory/StockDocPrint.h"
#include "inventory/SheetRows.h"
#include "inventory/StockLineImport.h"
#include "support/LibreOfficePeer.h"
#include "support/PdfText.h"

#include <QFile>
#include <QSet>
#include <QRegularExpression>

using db::Query;
using K = StockDocKind;

namespace {
const StockDocPrint::Company Company{QStringLiteral("仁和堂"), QStringLiteral("0571-88"), QStringLiteral("解放路1号")};

// Loads a template from the source tree and saves it where the program looks for it. The source
// directory is compiled in, so the tree has to be there when the test runs.
void installTemplate(const char *name)
{
    const QString source = QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/program/report/") + QLatin1String(name);
    report::ReportTemplate::load(source).save(report::ReportTemplate::fileOf(QLatin1String(name)));
}
}

class StockDocPrintTest : public StockTest {
protected:
    // Reads the whole result from the local database, one map per row keyed by column name, so
    // that a test can index rows and name columns.
    QList<QVariantMap> rows(const QString &sql)
    {
        Query q(local(), sql);
        q.exec();
        return readRows(q);
    }
    // A sheet of lines coded L`from` to L`to`, line Li of quantity i.
    QString lineSheet(const QString &name, int from, int to)
    {
        const QString file = folder->file(name);
        auto w = BiffCreateFile(file);
        BiffWriteLabel(*w, 0, 0, QStringLiteral("编号"));
        for (int i = from; i <= to; ++i) {
            // Row 0 holds the heading, so line `from` lands on row 1, which a user sees as sheet
            // row 2. In a sheet starting at L1, line Li is therefore on sheet row i + 1.
            // Quantities go to column 4 without a heading: the import finds them by position.
            BiffWriteLabel(*w, i - from + 1, 0, QStringLiteral("L%1").arg(i));
            BiffWriteNumber(*w, i - from + 1, 4, i);
        }
        BiffCloseFile(*w);
        return file;
    }
    // The work table refuses line L`at` as a trigger's `raise` does.
    void refuseLine(StockDocKind kind, int at, const QString &raise)
    {
        // The raise text decides how much is lost. In SQLite `abort` undoes only the failing
        // insert and leaves the transaction open, while `rollback` ends the transaction and takes
        // its earlier lines along. The trigger stays in the local database until it is dropped.
        Query(local(), QStringLiteral("create trigger refuse_line before insert on %1 when new.spbh = 'L%2' "
                                      "begin select raise(%3); end")
                           .arg(kind == K::In ? QStringLiteral("dd_rkmxbls") : QStringLiteral("dd_ckmxbls"))
                           .arg(at)
                           .arg(raise))
            .exec();
    }
    // The message of the import's database error; empty when it stored every line.
    QString importError(const StockDocHeader &h, const QString &file)
    {
        // Only a database error becomes a message; an exception of another type passes through and
        // fails the test.
        try {
            StockLineImport::importFile(server(), local(), h, file, QStringLiteral("张三"));
        } catch (const db::DbError &e) {
            return e.message();
        }
        return QString();
    }
};

TEST_F(StockDocPrintTest, PagesOfTheDocumentInThePrintTables)
{
    StockDocHeader h = header(K::In, QStringLiteral("RK2612140010007"));
    for (int i = 1; i <= 25; ++i) line(K::In, h, QStringLiteral("G%1").arg(i), 1.5, "2", i == 3 ? "99" : "");
    ASSERT_TRUE(StockDocPrint::fill(local(), h, QStringLiteral("10"), QStringLiteral("张三"), Company));

    const auto pages = rows(QStringLiteral("select * from tb_khb"));
    ASSERT_EQ(pages.size(), 3);
    const auto lines = rows(QStringLiteral("select * from tb_mxb order by ixh"));
    ASSERT_EQ(lines.size(), 25);
    QMap<QString, int> perPage;
    for (int i = 0; i < 25; ++i) {
        EXPECT_EQ(lines[i].value("ixh").toInt(), i + 1);
        ++perPage[lines[i].value("zdjh").toString()];
    }
    // A page's key is the document number with the page number after an underscore. At 10 lines a
    // page, 25 lines fill two pages and leave 5 for the third.
    EXPECT_EQ(perPage.value("RK2612140010007_1"), 10);
    EXPECT_EQ(perPage.value("RK2612140010007_2"), 10);
    EXPECT_EQ(perPage.value("RK2612140010007_3"), 5);
    // The hand-typed amount is replaced, in the print and in the work table.
    EXPECT_EQ(lines[2].value("ddje").toString(), QStringLiteral("3.00"));
    EXPECT_EQ(lines[2].value("ddsl").toString(), QStringLiteral("1.5"));
    EXPECT_EQ(lines[2].value("dj").toString(), QStringLiteral("2.00"));
    EXPECT_EQ(StockWorkTable(local(), K::In).lines().at(2).je, cash("3"));
    // Each page row carries the totals of the whole document, not of its own lines: a page of 10
    // lines would otherwise show 15.00 and 30.00.
    for (const QVariantMap &p : pages) {
        EXPECT_EQ(p.value("ddsl").toString(), QStringLiteral("37.50"));
        EXPECT_EQ(p.value("ddje").toString(), QStringLiteral("75.00"));
        EXPECT_EQ(p.value("jedx").toString(), QStringLiteral("柒拾伍元整"));
        EXPECT_EQ(p.value("gsmc").toString(), QStringLiteral("仁和堂"));
        EXPECT_EQ(p.value("czy").toString(), QStringLiteral("张三"));
    }
    EXPECT_EQ(lines[0].value("khmc").toString(), QStringLiteral("同仁药业"));
    // Nothing reached the server.
    EXPECT_EQ(count("select count(*) from dd_rkmxb"), 0);
}

// Lines print their amounts to the fen; the total printed is their sum, not
// the exact sum rounded, or the paper would not add up.
TEST_F(StockDocPrintTest, ThePrintedTotalIsTheSumOfThePrintedLines)
{
    struct Case {
        K kind;
        QList<QPair<double, const char *>> lines; // quantity, price
        QStringList printed;
        const char *total, *capitals;
    };
    // Stock in: 1.5 × 0.33 = 0.495 prints as 0.50, so two lines total 1.00 where the exact sum is
    // 0.99. Stock out: 0.125 prints as 0.12, so the total is 0.12 + 0.12 + 6.00 = 6.24 and not
    // 6.25. Both ties go to the even fen, 0.495 up and 0.125 down; rounding halves up would give
    // 0.13 and break the second case.
    const Case cases[] = {
        {K::In, {{1.5, "0.33"}, {1.5, "0.33"}}, {"0.50", "0.50"}, "1.00", "壹元整"},
        {K::Out, {{1, "0.125"}, {1, "0.125"}, {2, "3"}}, {"0.12", "0.12", "6.00"}, "6.24", "陆元贰角肆分"},
    };
    for (const Case &c : cases) {
        StockWorkTable(local(), c.kind).clear();
        StockDocHeader h = header(c.kind, c.kind == K::In ? QStringLiteral("RK2612140010007") : QStringLiteral("CK2612140010007"));
        for (const auto &[sl, dj] : c.lines) line(c.kind, h, QStringLiteral("G"), sl, dj);
        ASSERT_TRUE(StockDocPrint::fill(local(), h, QStringLiteral("10"), QStringLiteral("张三"), Company));
        QStringList printed;
        for (const QVariantMap &l : rows(QStringLiteral("select ddje from tb_mxb order by ixh"))) printed << l.value("ddje").toString();
        EXPECT_EQ(printed, c.printed);
        // The second case uses the print tables the first one filled and still has to find one
        // page and its own three lines, so fill must replace what an earlier print left.
        const auto pages = rows(QStringLiteral("select ddje, jedx from tb_khb"));
        ASSERT_EQ(pages.size(), 1);
        EXPECT_EQ(pages[0].value("ddje").toString(), QString::fromUtf8(c.total));
        EXPECT_EQ(pages[0].value("jedx").toString(), QString::fromUtf8(c.capitals));
    }
}

// A unit price prints with the decimals it keeps, as every screen shows it,
// so that what a reader multiplies is what was stored.
TEST_F(StockDocPrintTest, AUnitPricePrintsWithItsDecimals)
{
    // Decimals beyond the fen stay as typed, even where the price is less than one fen, as 0.0049
    // is. A whole price is padded to two places, 5 to 5.00.
    const struct {
        double sl;
        const char *price, *printed;
    } cases[] = {{1, "12.345", "12.345"}, {2, "0.005", "0.005"}, {1, "0.335", "0.335"}, {1, "18.885", "18.885"},
                 {1, "0.0049", "0.0049"}, {3, "5", "5.00"}};
    for (const K kind : {K::In, K::Out}) {
        StockWorkTable(local(), kind).clear();
        StockDocHeader h = header(kind, kind == K::In ? QStringLiteral("RK2612140010008") : QStringLiteral("CK2612140010008"));
        for (const auto &c : cases) line(kind, h, QStringLiteral("G"), c.sl, QString::fromLatin1(c.price));
        ASSERT_TRUE(StockDocPrint::fill(local(), h, QStringLiteral("10"), QStringLiteral("张三"), Company));
        QStringList printed, expected;
        for (const QVariantMap &l : rows(QStringLiteral("select dj from tb_mxb order by ixh"))) printed << l.value("dj").toString();
        for (const auto &c : cases) expected << QString::fromLatin1(c.printed);
        EXPECT_EQ(printed, expected);
    }
}

TEST_F(StockDocPrintTest, PagesPastTheNinthStayInOrderAndStockOutCarriesNoCompany)
{
    StockDocHeader h = header(K::Out, QStringLiteral("CK2612140010001"));
    // One line a page gives twelve pages. Sorted as text, the key ending in _10 would come right
    // after _1, so finding _2 second and _12 last shows that the pages are stored in number order;
    // the query itself asks for no order.
    for (int i = 1; i <= 12; ++i) line(K::Out, h, QStringLiteral("G%1").arg(i), 1, "1");
    ASSERT_TRUE(StockDocPrint::fill(local(), h, QStringLiteral("1"), QStringLiteral("张三"), Company));
    const auto pages = rows(QStringLiteral("select zdjh, gsmc, gsdz from tb_khb"));
    ASSERT_EQ(pages.size(), 12);
    EXPECT_EQ(pages[1].value("zdjh").toString(), QStringLiteral("CK2612140010001_2"));
    EXPECT_EQ(pages[11].value("zdjh").toString(), QStringLiteral("CK2612140010001_12"));
    // The company was passed to fill, yet a stock-out page leaves its name and address blank. A
    // null value and an empty text both pass, since Qt compares them as equal.
    EXPECT_EQ(pages[0].value("gsmc").toString(), QString());
    EXPECT_EQ(pages[0].value("gsdz").toString(), QString());

    // Tried while the document still has its lines, so it is the page size that is refused. Once
    // the work table is cleared, a valid size yields false instead: no lines is an ordinary
    // outcome, not an error.
    EXPECT_THROW(StockDocPrint::fill(local(), h, QStringLiteral("x"), QString(), Company), std::runtime_error);
    StockWorkTable(local(), K::Out).clear();
    EXPECT_FALSE(StockDocPrint::fill(local(), h, QStringLiteral("200"), QString(), Company));
}

TEST_F(StockDocPrintTest, TemplateOfEachPaperPrintsTheDocument)
{
    struct Case {
        K kind;
        const char *paper;
        const char *file;
    };
    const Case cases[] = {{K::In, "1", "sdgrk1w.rmf"}, {K::In, "2", "sdgrk2w.rmf"}, {K::In, "3", "sdgrkw.rmf"},
                          {K::Out, "1", "sdgck1w.rmf"}, {K::Out, "2", "sdgck2w.rmf"}, {K::Out, "3", "sdgckw.rmf"}};
    for (const Case &c : cases) EXPECT_EQ(StockDocPrint::templateName(c.kind, c.paper), QLatin1String(c.file));
    // A paper without a template gives an empty name, not a default one.
    EXPECT_EQ(StockDocPrint::templateName(K::In, "4"), QString());

    // At one line a page, A1 with 2 × 10.5 = 21.00 fills the first page and A2 with 3.00 the
    // second. The total of 24.00, in capitals 贰拾肆元整, may appear on the second only.
    StockDocHeader h = header(K::In, QStringLiteral("RK2612140010001"));
    line(K::In, h, "A1", 2, "10.5");
    line(K::In, h, "A2", 1, "3");
    StockDocPrint::fill(local(), h, QStringLiteral("1"), QStringLiteral("张三"), Company);
    // A template the folder lacks prints nothing.
    EXPECT_FALSE(StockDocPrint::document(local(), QStringLiteral("sdgrk1w.rmf")).has_value());
    installTemplate("sdgrk1w.rmf");
    const auto doc = StockDocPrint::document(local(), QStringLiteral("sdgrk1w.rmf"));
    ASSERT_TRUE(doc.has_value());
    const QString pdf = folder->file(QStringLiteral("in.pdf"));
    ASSERT_TRUE(report::Renderer(*doc).toPdf(pdf));
    const QStringList pages = PdfText::pages(pdf);
    ASSERT_EQ(pages.size(), 2);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("仁和堂")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("RK2612140010001_1")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("21.00")));
    // The whole document's total prints once, after its last line.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("贰拾肆元整")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("贰拾肆元整")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("A2")));
    EXPECT_FALSE(pages[1].contains(QStringLiteral("A1 ")));

    // Every stock template of the program loads and prints a page per print page.
    for (const char *name : {"sdgrk2w.rmf", "sdgrkw.rmf", "sdgck1w.rmf", "sdgck2w.rmf"}) {
        installTemplate(name);
        const auto d = StockDocPrint::document(local(), QLatin1String(name));
        ASSERT_TRUE(d.has_value()) << name;
        EXPECT_EQ(report::Renderer(*d).pageCount(), 2) << name;
    }
}

// A document cut into page keys is one print: its pages are counted once
// and its totals print once, after its last line, on every template.
TEST_F(StockDocPrintTest, OneDocumentCountsItsPagesOnceAndPrintsItsTotalAtTheEnd)
{
    for (const K kind : {K::In, K::Out}) {
        StockDocHeader h = header(kind, kind == K::In ? QStringLiteral("RK2612140010001") : QStringLiteral("CK2612140010001"));
        // Each line is 1 × 2, so the total is 600.00. At 200 lines a page key, the document is cut
        // into two keys of 200 and 100 lines, and totals printed per key would show up twice.
        for (int i = 1; i <= 300; ++i) line(kind, h, QStringLiteral("G%1").arg(i), 1, "2");
        ASSERT_TRUE(StockDocPrint::fill(local(), h, QStringLiteral("200"), QStringLiteral("张三"), Company));
        for (const char *paper : {"1", "2", "3"}) {
            const QString name = StockDocPrint::templateName(kind, QLatin1String(paper));
            SCOPED_TRACE(name.toStdString());
            installTemplate(name.toLatin1().constData());
            const auto doc = StockDocPrint::document(local(), name);
            ASSERT_TRUE(doc.has_value());
            const report::Renderer r(*doc);
            const QString pdf = folder->file(QStringLiteral("long.pdf"));
            ASSERT_TRUE(r.toPdf(pdf));
            const QStringList pages = PdfText::pages(pdf);
            ASSERT_EQ(pages.size(), r.pageCount());
            // Counted over all pages together: the goods name stands once in each line, so 300 of
            // them mean that no line was lost or repeated at a page break, and the label of the
            // total may occur once in the whole document.
            int totals = 0, lines = 0;
            for (int i = 0; i < pages.size(); ++i) {
                totals += int(pages[i].count(QStringLiteral("合计金额")));
                lines += int(pages[i].count(QStringLiteral("当归")));
                // The page count in the text is that of the finished PDF, and the numbering runs
                // on across the two page keys instead of starting again at the second.
                if (name == u"sdgckw.rmf")
                    EXPECT_TRUE(pages[i].contains(QStringLiteral("第%1页 共%2页").arg(i + 1).arg(pages.size()))) << i;
            }
            EXPECT_EQ(lines, 300);
            EXPECT_EQ(totals, 1);
            EXPECT_TRUE(pages.last().contains(QStringLiteral("合计金额：600.00")));
        }
        // Leaves no lines of this document in its work table; until here all three papers printed
        // from one fill.
        StockWorkTable(local(), kind).clear();
    }
}

// Long names and remarks wrap inside their boxes and push what is below them
// down: every character prints, nothing over another text, nothing off the sheet.
TEST_F(StockDocPrintTest, LongNamesAndRemarksWrapInsideTheirBoxes)
{
    using PdfText::cycled;
    // The three texts have no character in common, so the pieces of each can be told apart and put
    // together again from a page where they are wrapped and mixed.
    const QString seasons = QStringLiteral("春夏秋冬梅兰竹菊松柏"), stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸"),
                  winds = QStringLiteral("琴棋诗酒花茶");
    StockDocHeader h = header(K::In, QStringLiteral("RK2612140010001"));
    h.partnerName = cycled(stems, 100);
    h.remark = cycled(seasons, 500);
    line(K::In, h, "A1", 2, "10.5");
    line(K::In, h, "A2", 1, "3");
    ASSERT_TRUE(StockDocPrint::fill(local(), h, QStringLiteral("200"), QStringLiteral("张三"), Company));
    // Written into the print table after fill, since fill writes that table itself and would
    // replace the long name. The templates below all print from this one fill.
    db::Query(local(), "update tb_mxb set spmc = :n where ixh = 1").bind("n", cycled(winds, 80)).exec();
    for (const char *name : {"sdgrk1w.rmf", "sdgrk2w.rmf", "sdgrkw.rmf"}) {
        SCOPED_TRACE(name);
        installTemplate(name);
        const auto doc = StockDocPrint::document(local(), QLatin1String(name));
        ASSERT_TRUE(doc.has_value());
        const report::Renderer r(*doc);
        const QString pdf = folder->file(QStringLiteral("wrapped.pdf"));
        ASSERT_TRUE(r.toPdf(pdf));
        const QList<PdfText::Word> words = PdfText::words(pdf);
        // A header too tall to repeat prints whole once, at the start, and
        // later pages cut its texts with a mark.
        EXPECT_TRUE(PdfText::inReadingOrder(words, seasons).startsWith(h.remark));
        EXPECT_TRUE(PdfText::inReadingOrder(words, stems).startsWith(h.partnerName));
        // The name belongs to a line and not to the repeated header, so the comparison is exact:
        // its 80 characters print once, with nothing cut and nothing repeated.
        EXPECT_EQ(PdfText::inReadingOrder(words, winds), cycled(winds, 80));
        for (const auto &[a, b] : PdfText::overlapping(words))
            ADD_FAILURE() << a.text.toStdString() << " over " << b.text.toStdString() << " on page " << a.page;
        // A short header field has to come out unbroken beside the long ones.
        EXPECT_TRUE(PdfText::text(pdf).contains(QStringLiteral("联系人：李四")));
        for (const PdfText::Word &w : words) EXPECT_LE(w.right, 595) << w.text.toStdString();
    }
}

TEST_F(StockDocPrintTest, ImportAddsALinePerRowWithACode)
{
    // K1 is on file with a purchase price of 6.5, which its imported line must pick up as jhdj.
    // NEW is not on file; its line is added all the same, with a jhdj of zero.
    addGoods("K1", QStringLiteral("分店1"), "6.5");
    const QString file = folder->file(QStringLiteral("lines.xls"));
    {
        auto w = BiffCreateFile(file);
        const QStringList head{"编号", "名称", "规格", "单位", "数量", "单价", "金额", "备注"};
        for (int c = 0; c < head.size(); ++c) BiffWriteLabel(*w, 0, c, head[c]);
        // The spaces around the code must go, or the line would not match the goods K1. The next
        // row has a name but no code and is passed over, which leaves two lines from three rows.
        BiffWriteLabel(*w, 1, 0, QStringLiteral(" K1 "));
        BiffWriteLabel(*w, 1, 1, QStringLiteral("黄芪"));
        BiffWriteNumber(*w, 1, 4, 2);
        BiffWriteNumber(*w, 1, 5, 7);
        BiffWriteNumber(*w, 1, 6, 15); // not 2 × 7: kept until a save or print
        BiffWriteLabel(*w, 2, 1, QStringLiteral("无编号"));
        BiffWriteLabel(*w, 3, 0, QStringLiteral("NEW"));
        BiffWriteLabel(*w, 3, 4, QStringLiteral("abc"));
        BiffWriteLabel(*w, 3, 7, QStringLiteral("新货"));
        BiffCloseFile(*w);
    }
    StockDocHeader h = header(K::Out, QStringLiteral("CK2612140010001"));
    EXPECT_EQ(StockLineImport::importFile(server(), local(), h, file, QStringLiteral("张三")).added, 2);
    // A second import of the same file adds its lines again instead of replacing the first ones,
    // so the table ends with 2 + 2 = 4.
    EXPECT_EQ(StockLineImport::importFile(server(), local(), h, file, QStringLiteral("张三")).added, 2);
    const QList<StockDocLine> lines = StockWorkTable(local(), K::Out).lines();
    ASSERT_EQ(lines.size(), 4);
    EXPECT_EQ(lines[0].spbh, QStringLiteral("K1"));
    EXPECT_EQ(lines[0].je, cash("15"));
    EXPECT_EQ(lines[0].jhdj, cash("6.5"));
    EXPECT_EQ(lines[1].spbh, QStringLiteral("NEW"));
    EXPECT_EQ(lines[1].sl, 0);
    EXPECT_EQ(lines[1].dj, Money());
    EXPECT_EQ(lines[1].jhdj, Money());
    EXPECT_EQ(lines[1].bzsm, QStringLiteral("新货"));
    // Columns the sheet does not hold: the document number comes from the header, and hq is made
    // from the pinyin initials of 黄芪. The date yjrq stays null.
    const auto stored = rows(QStringLiteral("select xsdh, sppyzjh, yjrq from dd_ckmxbls order by iid"));
    EXPECT_EQ(stored[0].value("xsdh").toString(), QStringLiteral("CK2612140010001"));
    EXPECT_EQ(stored[0].value("sppyzjh").toString(), QStringLiteral("hq"));
    EXPECT_TRUE(stored[0].value("yjrq").isNull());

    QFile junk(folder->file(QStringLiteral("junk.xls")));
    junk.open(QIODevice::WriteOnly);
    junk.write("not a workbook");
    junk.close();
    // A file that is no workbook is refused before a line is stored, so the four lines of the
    // imports above are still there and no more.
    EXPECT_THROW(StockLineImport::importFile(server(), local(), h, junk.fileName(), QString()), SpreadsheetError);
    EXPECT_EQ(StockWorkTable(local(), K::Out).lines().size(), 4);
}

// A line the database refuses stops the import as it always did, but the
// lines before it stay, those of its own transaction too, and the message
// names its sheet row.
TEST_F(StockDocPrintTest, ARefusedLineStopsTheImportKeepingTheLinesBeforeIt)
{
    const int rows = 200, refusedAt = 150; // the 150th line is sheet row 151
    refuseLine(K::Out, refusedAt, QStringLiteral("abort, 'refused'"));
    const QString message = importError(header(K::Out, QStringLiteral("CK2612140010002")),
                                        lineSheet(QStringLiteral("refused.xls"), 1, rows));
    EXPECT_TRUE(message.startsWith(QStringLiteral("第%1行没有导入：").arg(refusedAt + 1))) << message.toStdString();
    // Importing the file again adds the lines again: the message says so, and from which row to go on.
    EXPECT_TRUE(message.endsWith(QStringLiteral("已导入它前面的%1行，它和它后面的行没有导入。").arg(refusedAt - 1)
                                 + SheetRows::goOn(refusedAt + 1)))
        << message.toStdString();
    EXPECT_TRUE(message.contains(QStringLiteral("删去第2行至第%1行，从第%2行起再导入").arg(refusedAt).arg(refusedAt + 1)));
    const QList<StockDocLine> lines = StockWorkTable(local(), K::Out).lines();
    ASSERT_EQ(lines.size(), refusedAt - 1);
    EXPECT_EQ(lines.last().spbh, QStringLiteral("L%1").arg(refusedAt - 1));
}

// An import cut by a failure that takes its transaction along keeps the
// transactions before it, and its message, unlike the goods import's, does
// not promise that importing again doubles nothing: it names the row to go on
// from, and a sheet from that row on completes the document, each line once.
TEST_F(StockDocPrintTest, ACutImportSaysFromWhichRowToGoOn)
{
    const int rows = 300, failAt = 150;
    refuseLine(K::In, failAt, QStringLiteral("rollback, 'disk I/O error'"));
    StockDocHeader h = header(K::In, QStringLiteral("RK2612140010004"));
    const QString message = importError(h, lineSheet(QStringLiteral("lines.xls"), 1, rows));
    // The integer division counts the full transactions committed before the failing line. With
    // 100 rows a transaction, for example, 149 / 100 = 1, so 100 lines are stored; they are sheet
    // rows 2 to 101, and the next row to import is 102. Here `rows` is the number of lines and
    // hides the fixture's method of that name.
    const int stored = db::RowsATransaction * ((failAt - 1) / db::RowsATransaction), next = stored + 2;
    EXPECT_TRUE(message.endsWith(QStringLiteral("已导入%1行：表格第%2行及以前的行已处理，第%3行起没有导入。").arg(stored).arg(next - 1).arg(next)
                                 + SheetRows::goOn(next)))
        << message.toStdString();
    EXPECT_FALSE(message.contains(QStringLiteral("不会重复")));
    ASSERT_EQ(StockWorkTable(local(), K::In).lines().size(), stored);

    // Without this the second import would be refused at the same line again.
    db::Query(local(), QStringLiteral("drop trigger refuse_line")).exec();
    // Line Li was on sheet row i + 1, so the row to go on from holds line next - 1. In the example
    // above, row 102 holds L101, and the new sheet runs from L101 to L300.
    EXPECT_EQ(importError(h, lineSheet(QStringLiteral("rest.xls"), next - 1, rows)), QString());
    QSet<QString> codes;
    for (const StockDocLine &l : StockWorkTable(local(), K::In).lines()) codes << l.spbh;
    // The two counts work together: 300 lines show that none is missing, and 300 different codes
    // show that none is there twice.
    EXPECT_EQ(StockWorkTable(local(), K::In).lines().size(), rows);
    EXPECT_EQ(codes.size(), rows);
}

// Text formulas LibreOffice saved calculated become the lines' texts; saved
// never calculated (each as 0), they refuse the file naming the first such
// cell, and no line is added.
TEST_F(StockDocPrintTest, FormulaCellsImportTheirTextsOrRefuseTheFile)
{
    SKIP_WITHOUT_LIBREOFFICE();
    using LibreOfficePeer::cell, LibreOfficePeer::formulaCell, LibreOfficePeer::row;
    // Builds the same sheet with its text formulas saved either calculated or not. The data is on
    // sheet row 2, so "F"&ROW() gives F2, and =E2*F2 multiplies the quantity 2 by the price 3 to
    // an amount of 6.
    auto lines = [&](bool calculated) {
        auto f = [&](const char *formula, const char *text) { return LibreOfficePeer::textFormula(formula, text, calculated); };
        return LibreOfficePeer::xlsOfTables(
            folder->path(), calculated ? QStringLiteral("calculated") : QStringLiteral("uncalculated"),
            {row({cell("编号"), cell("名称"), cell("规格"), cell("单位"), cell("数量"), cell("单价"), cell("金额"), cell("备注")})
             + row({f("=\"F\"&ROW()", "F2"), f("=CONCATENATE(\"艾\";\"叶\")", "艾叶"), cell(QString()), cell("包"), cell("2"),
                    cell("3"), formulaCell("=E2*F2"), f("=\"备\"&\"注\"", "备注")})});
    };
    StockDocHeader h = header(K::In, QStringLiteral("RK2612140010003"));
    // Caught by hand and not with EXPECT_THROW, because the text of the error is checked too. The
    // code in column 1 is the first formula of the row, so it is the cell to be named.
    try {
        StockLineImport::importFile(server(), local(), h, lines(false), QStringLiteral("张三"));
        ADD_FAILURE() << "the sheet was accepted";
    } catch (const SpreadsheetError &e) {
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("表格第2行第1列（编号）是公式，文件中存的结果是0而不是文字")))
            << e.text().toStdString();
    }
    EXPECT_TRUE(StockWorkTable(local(), K::In).lines().isEmpty());
    // The calculated sheet comes second, after the check that the refused one left nothing behind,
    // so the one line found must be its own.
    EXPECT_EQ(StockLineImport::importFile(server(), local(), h, lines(true), QStringLiteral("张三")).added, 1);
    const QList<StockDocLine> added = StockWorkTable(local(), K::In).lines();
    ASSERT_EQ(added.size(), 1);
    EXPECT_EQ(added[0].spbh + added[0].spmc + added[0].bzsm, QStringLiteral("F2艾叶备注"));
    EXPECT_EQ(added[0].je, cash("6"));
}

// Quantity, price and amount cells are read as a typed number is: what is
// not a plain decimal counts as 0, never as infinity or NaN.
TEST_F(StockDocPrintTest, ImportTakesOnlyPlainNumbers)
{
    struct Case {
        const char *text;
        double quantity;
        const char *money;
    } cases[] = {
        {"abc", 0, "0"},   {"inf", 0, "0"},        {"-inf", 0, "0"},      {"nan", 0, "0"}, {"1e3", 0, "0"},
        {"1,000", 0, "0"}, {"2.5", 2.5, "2.5"},    {"-3", -3, "-3"},      {"", 0, "0"},
    };
    const QString file = folder->file(QStringLiteral("numbers.xls"));
    {
        auto w = BiffCreateFile(file);
        BiffWriteLabel(*w, 0, 0, QStringLiteral("编号"));
        int row = 1;
        for (const Case &c : cases) {
            BiffWriteLabel(*w, row, 0, QStringLiteral("R%1").arg(row));
            // Written as text cells, so that the import has to parse them. The same text stands
            // for quantity, price and amount, and the code in column 0 keeps the row from being
            // passed over.
            for (int col = 4; col <= 6; ++col) BiffWriteLabel(*w, row, col, QString::fromUtf8(c.text));
            ++row;
        }
        BiffCloseFile(*w);
    }
    StockDocHeader h = header(K::In, QStringLiteral("RK2612140010001"));
    const int n = int(std::size(cases));
    ASSERT_EQ(StockLineImport::importFile(server(), local(), h, file, QStringLiteral("张三")).added, n);
    const QList<StockDocLine> lines = StockWorkTable(local(), K::In).lines();
    ASSERT_EQ(lines.size(), n);
    for (int i = 0; i < n; ++i) {
        EXPECT_EQ(lines[i].sl, cases[i].quantity) << cases[i].text;
        EXPECT_EQ(lines[i].dj, cash(cases[i].money)) << cases[i].text;
        // The amount is the cell's own value and not a product: the row of 2.5 keeps 2.5, where
        // quantity times price would be 6.25.
        EXPECT_EQ(lines[i].je, cash(cases[i].money)) << cases[i].text;
    }
}

// A print's tables are filled in one transaction, however many its lines:
// one commit, not one a statement; and so for every print that fills them.
TEST_F(StockDocPrintTest, ThePrintTablesAreFilledInOneTransaction)
{
    StockDocHeader h = header(K::Out, QStringLiteral("CK2612140010007"));
    for (int i = 1; i <= 40; ++i) line(K::Out, h, QStringLiteral("G%1").arg(i), 1, "2", i == 3 ? "99" : "");
    QStringList sent;
    // Records the statements sent to the local database and no others. Spacing and case are evened
    // out so that the patterns below match however a statement is written.
    db::Query::setObserver([&](db::Database &db, const QString &sql, const QList<QPair<QString, QVariant>> &) {
        if (&db == &local()) sent << sql.simplified().toLower();
    });
    const bool filled = StockDocPrint::fill(local(), h, QStringLiteral("9"), QStringLiteral("张三"), Company);
    // Taken off before the first assertion: the observer holds a reference to `sent`, and a
    // failing ASSERT would leave the test with the observer still set and the list gone.
    db::Query::setObserver(nullptr);
    ASSERT_TRUE(filled);
    EXPECT_EQ(sent.filter(QRegularExpression(QStringLiteral("^(begin|commit|end)\\b"))).size(), 2) << sent.join(u'\n').toStdString();
    // Every write between the one begin and the one commit.
    const qsizetype begin = sent.indexOf(QRegularExpression(QStringLiteral("begin\\b.*")));
    const qsizetype commit = sent.indexOf(QRegularExpression(QStringLiteral("commit\\b.*")));
    ASSERT_GE(begin, 0);
    // The commit is the last statement sent, so nothing is written, or even read, after it.
    EXPECT_EQ(commit, sent.size() - 1);
    const QRegularExpression write(QStringLiteral("^(insert|update|delete)\\b"));
    for (qsizetype i = 0; i < sent.size(); ++i)
        if (write.match(sent[i]).hasMatch()) EXPECT_TRUE(i > begin && i < commit) << sent[i].toStdString();
    EXPECT_EQ(rows(QStringLiteral("select * from tb_mxb")).size(), 40);
    // 40 lines at 9 a page make four full pages and one of 4 lines.
    EXPECT_EQ(rows(QStringLiteral("select * from tb_khb")).size(), 5);
}
