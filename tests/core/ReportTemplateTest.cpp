/*
 * Tests that report templates turn database rows into correct pages, from loading the JSON
 * template through reading the print tables and laying out pages to writing a PDF. The tests fill
 * tables through local() or server(), then build a document either with ReportTemplate::document,
 * or with documentOf, which finds the template by name in the program folder and so needs it saved
 * there first. A Renderer makes the pages, and the PDF text is read back to check content, order,
 * overlap and page limits. Further tests cover template files, their error messages and the row
 * sources that feed values to a report.
 */
#include "core/ProgramFolder.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "core/report/Format.h"
#include "core/report/Renderer.h"
#include "core/report/ReportTemplate.h"
#include "support/DbFixture.h"
#include "support/PdfText.h"

#include <QFile>
#include <QSqlQueryModel>
#include "core/db/Transaction.h"
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;
using PdfText::cycled;

namespace {

// The path is joined at compile time to the test's source directory, so the tests read the
// templates in the source tree and not copies in the program folder. documentOf looks only in the
// program folder, which is why tests that use it save the loaded template there first.
QString shippedTemplate(const char *name)
{
    return QStringLiteral(QT_TESTCASE_SOURCEDIR "/../resources/program/report/") + QLatin1String(name);
}

// Two tests walk this list, so a template added here is checked for whole figures and for the
// smallest type size. It must read either y_dzblb or the receipt header and lines, as
// shippedDocument chooses between those two bindings alone.
const char *const ShippedTemplates[] = {"sdgck1w.rmf", "sdgck2w.rmf", "sdgckw.rmf", "sdgckw_fy.rmf",
                                        "sdgrk1w.rmf", "sdgrk2w.rmf", "sdgrkw.rmf", "stbx.rmf"};

// GoogleTest builds a new fixture object for each test, so the folder held here is not shared
// between tests. Rows are inserted by the tests themselves, and a test that calls no filling code
// starts from what DbTest sets up.
class ReportTemplateTest : public DbTest {
protected:
    // Two receipts; the first has its lines stored out of order.
    void fillPrintTables()
    {
        // The fields not passed in are the same for both receipts, so a page can be told from the
        // other by number, name and total alone.
        auto header = [&](const char *zdjh, const char *name, const char *total) {
            db::Query(local(), "insert into tb_khb(zdjh, khbh, khmc, ddje, yye, xye, jedx, fkfs, gsmc, gsdh, gsdz, czy) "
                               "values(:z, '800123', :m, :t, '原余额:500', '现余额:380', '壹佰贰拾元整', '储值卡', "
                               "'杏林推拿诊所', '0571-1234567', '城东路1号', '李会计')")
                .bind("z", zdjh)
                .bind("m", QString::fromUtf8(name))
                .bind("t", total)
                .exec();
        };
        // The line total is worked out here from quantity and price, for example 2 x 40 gives "80"
        // and 1 x 35.5 gives "35.5". Numbers are bound as text without padding, so the two
        // decimals seen in print come from the template's format and not from the stored value.
        auto line = [&](const char *zdjh, int ixh, const char *name, double qty, double price) {
            db::Query(local(), "insert into tb_mxb(zdjh, ixh, spbh, spmc, dw, ddsl, dj, ddje) "
                               "values(:z, :i, 'X01', :n, '次', :q, :p, :j)")
                .bind("z", zdjh)
                .bind("i", ixh)
                .bind("n", QString::fromUtf8(name))
                .bind("q", QString::number(qty))
                .bind("p", QString::number(price))
                .bind("j", QString::number(qty * price))
                .exec();
        };
        header("DZ2405060010001", "王小明", "120");
        header("DZ2405060010002", "赵小红", "35.5");
        line("DZ2405060010001", 2, "足疗", 1, 40);
        line("DZ2405060010001", 1, "推拿", 2, 40);
        line("DZ2405060010002", 1, "拔罐", 1, 35.5);
    }

    // A shipped template, laid in the program folder, bound to the print
    // tables it reads: the medical record's, or a receipt's header and lines.
    std::optional<report::Document> shippedDocument(const char *name, bool *record)
    {
        // The template is loaded from the source tree and saved under the same name because
        // documentOf takes a name, not a path. Saving also replaces any copy left in the program
        // folder.
        const ReportTemplate t = ReportTemplate::load(shippedTemplate(name));
        t.save(ReportTemplate::fileOf(QLatin1String(name)));
        *record = t.master == u"y_dzblb";
        return ReportTemplate::documentOf(local(), QLatin1String(name),
                                          *record ? PrintBinding::medicalRecord() : PrintBinding::headerAndLines());
    }

    // Holds the PDFs and the broken template files. The folder is removed with the fixture object,
    // so nothing written here outlives its test.
    QTemporaryDir out;
};

// Uses t.document with rows read for t.tables(), which skips the program folder and the binding
// check of documentOf. Two headers must give two pages, each with only its own lines.
TEST_F(ReportTemplateTest, WorkedReceiptPrintsOnePagePerHeaderWithOrderedLines)
{
    fillPrintTables();
    const ReportTemplate t = ReportTemplate::load(shippedTemplate("sdgckw.rmf"));
    const Renderer r(t.document(PrintTables::read(local(), t.tables())));
    ASSERT_EQ(r.pageCount(), 2);
    const QString file = out.filePath(QStringLiteral("receipt.pdf"));
    ASSERT_TRUE(r.toPdf(file));
    const QStringList pages = PdfText::pages(file);
    ASSERT_EQ(pages.size(), 2);
    for (const char *s : {"杏林推拿诊所", "会员消费凭证", "单号：DZ2405060010001", "姓名：王小明", "合计金额：120",
                          "大写：壹佰贰拾元整", "原余额:500", "现余额:380", "操作员：李会计", "电话：0571-1234567", "第1页 共2页"})
        EXPECT_TRUE(pages[0].contains(QString::fromUtf8(s))) << s << "\n" << pages[0].toStdString();
    // indexOf gives -1 for missing text, so this comparison alone would pass if 推拿 were absent.
    // The clinic name 杏林推拿诊所 also contains 推拿, so the position found is the first of either.
    EXPECT_LT(pages[0].indexOf(QStringLiteral("推拿")), pages[0].indexOf(QStringLiteral("足疗")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("40.00")));
    EXPECT_FALSE(pages[0].contains(QStringLiteral("拔罐")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("赵小红")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("35.50")));
    EXPECT_TRUE(pages[1].contains(QStringLiteral("第2页 共2页")));

    // The custom paper of 241 x 93 mm reaches the PDF.
    QProcess info;
    // Needs the pdfinfo program on the path. If it cannot start, the output is empty and the size
    // comparison below fails.
    info.start(QStringLiteral("pdfinfo"), {file});
    info.waitForFinished();
    // Takes what follows the "Page size:" label up to the end of that line; simplified() then
    // drops the padding blanks.
    const QString size = QString::fromUtf8(info.readAllStandardOutput()).section(QStringLiteral("Page size:"), 1).section(u'\n', 0, 0);
    // A point is 1/72 inch, so 241 / 25.4 x 72 is about 683.1 and 93 / 25.4 x 72 about 263.6,
    // shown rounded as 683 x 264.
    EXPECT_EQ(size.simplified(), QStringLiteral("683 x 264 pts"));
}

// Without a header row there is no page at all, not even one with the template's fixed texts, so
// an empty print gives a page count of 0.
TEST_F(ReportTemplateTest, EmptyPrintTablesPrintNothing)
{
    const ReportTemplate t = ReportTemplate::load(shippedTemplate("sdgckw.rmf"));
    EXPECT_EQ(Renderer(t.document(PrintTables::read(local(), t.tables()))).pageCount(), 0);
}

// Compares the JSON of both templates, so it covers whatever toJson writes. The path from fileOf
// must also lie inside the program folder.
TEST_F(ReportTemplateTest, SaveAndLoadGiveTheSameTemplate)
{
    const ReportTemplate t = ReportTemplate::load(shippedTemplate("sdgckw.rmf"));
    const QString file = ReportTemplate::fileOf(QStringLiteral("copy.rmf"));
    EXPECT_TRUE(file.startsWith(ProgramFolder::path()));
    t.save(file);
    EXPECT_EQ(ReportTemplate::load(file).toJson(), t.toJson());
}

// A fixed height is kept in the file; files written before it read as
// growing elements.
TEST_F(ReportTemplateTest, FixedHeightIsWrittenAndOldFilesGrow)
{
    ReportTemplate t = ReportTemplate::load(shippedTemplate("sdgckw.rmf"));
    // The shipped file is checked first, so that the one flag set below is known to be the only
    // difference. The indexes used afterwards need a first band with at least two elements.
    for (const Band &b : t.layout.bands)
        for (const Element &e : b.elements) EXPECT_FALSE(e.fixedHeight);
    t.layout.bands[0].elements[0].fixedHeight = true;
    const ReportTemplate back = ReportTemplate::parse(t.toJson());
    EXPECT_TRUE(back.layout.bands[0].elements[0].fixedHeight);
    // The neighbouring element must stay growing, which shows that the flag is stored per element
    // and not for the band.
    EXPECT_FALSE(back.layout.bands[0].elements[1].fixedHeight);
    EXPECT_EQ(back.toJson(), t.toJson());
    // A value of the wrong type is refused and not read as false: "yes" is text where a boolean is
    // needed.
    EXPECT_THROW(ReportTemplate::parse(R"({"format": "velmora-report-template", "bands": [{"kind": "detail",
        "elements": [{"kind": "text", "fixedHeight": "yes"}]}]})"), TemplateError);
}

// One row of each column type goes in through bound values and comes back through RecordRows. The
// expected texts are fixed, so every engine the fixture runs on has to give the same ones.
TEST_F(ReportTemplateTest, QueryRowsReadTheSameOnBothEngines)
{
    db::createTable(server(), db::Table{QStringLiteral("t_report_rows"),
                                        {db::id("iid"), db::text("mc"), db::money("je"), db::real("sl"),
                                         db::date("rq"), db::timestamp("sj")}});
    db::Query(server(), "insert into t_report_rows(mc, je, sl, rq, sj) values(:m, :j, :s, :r, :t)")
        .bind("m", QStringLiteral("推拿"))
        .bind("j", Money::parse(QStringLiteral("12.5")).value())
        .bind("s", 1.5)
        .bind("r", QDate(2024, 5, 6))
        .bind("t", QDateTime(QDate(2024, 5, 6), QTime(9, 30)))
        .exec();
    db::Query q(server(), "select mc, je, sl, rq, sj from t_report_rows order by iid");
    q.exec();
    const RecordRows rows = RecordRows::fromQuery(q);
    ASSERT_EQ(rows.rowCount(), 1);
    // The field is asked for as JE although the query names it je, so the lookup ignores case. An
    // empty format shows the value as it is, 12.5, while 0.00 on the next line pads it to 12.50.
    EXPECT_EQ(formatValue(rows.value(0, QStringLiteral("JE")), QString()), QStringLiteral("12.5"));
    EXPECT_EQ(formatValue(rows.value(0, QStringLiteral("je")), QStringLiteral("0.00")), QStringLiteral("12.50"));
    EXPECT_EQ(formatValue(rows.value(0, QStringLiteral("sl")), QString()), QStringLiteral("1.5"));
    EXPECT_EQ(formatValue(rows.value(0, QStringLiteral("rq")), QString()), QStringLiteral("2024-05-06"));
    EXPECT_EQ(formatValue(rows.value(0, QStringLiteral("sj")), QString()), QStringLiteral("2024-05-06 09:30:00"));
    // toMoney has to give back the exact amount that was stored, as calculations use this form and
    // not the printed text.
    EXPECT_EQ(toMoney(rows.value(0, QStringLiteral("je"))), Money::parse(QStringLiteral("12.5")));
}

// Amounts keep their exact value and lose only the padding zeros, whether the
// engine hands them over as short text, padded text or a double with noise.
TEST_F(ReportTemplateTest, QueryRowsShowAmountsExactly)
{
    db::createTable(server(), db::Table{QStringLiteral("t_report_amounts"),
                                        {db::id("iid"), db::money("je"), db::real("sl")}});
    // The values cover zero, negative amounts, a whole number whose own zeros must stay (100 must
    // not become 1), the fourth decimal, and a long amount that would lose digits if shown with
    // few significant figures.
    const QStringList stored{"0", "12.5", "-3.1", "100", "0.0001", "1234.0001", "-0.5", "12345678.1234"};
    for (const QString &a : stored)
        db::Query(server(), "insert into t_report_amounts(je, sl) values(:j, :s)")
            .bind("j", Money::parse(a).value())
            .bind("s", 0.1 + 0.2)
            .exec();
    // This row of nulls comes last, so its index equals stored.size() and the expected row count
    // is one more than the list.
    db::Query(server(), "insert into t_report_amounts(je, sl) values(null, null)").exec();
    db::Query q(server(), "select je, sl, je * 2 as twice from t_report_amounts order by iid");
    q.exec();
    const RecordRows rows = RecordRows::fromQuery(q);
    ASSERT_EQ(rows.rowCount(), stored.size() + 1);
    for (int i = 0; i < stored.size(); ++i) {
        EXPECT_EQ(rows.value(i, QStringLiteral("je")).toString(), stored[i]);
        EXPECT_EQ(rows.value(i, QStringLiteral("sl")).toString(), QStringLiteral("0.3")) << stored[i].toStdString();
        // A computed column may come back in another form than the stored one, so it is compared
        // as Money and not as text: 12.5 doubled must equal 25 however the engine writes it.
        EXPECT_EQ(toMoney(rows.value(i, QStringLiteral("twice"))), Money::parse(stored[i]).value() * 2)
            << stored[i].toStdString();
    }
    // A null in a known field and a field that does not exist are different answers: the first is
    // a null value, the second an invalid QVariant.
    EXPECT_TRUE(rows.value(stored.size(), QStringLiteral("je")).isNull());
    EXPECT_FALSE(rows.value(0, QStringLiteral("no such field")).isValid());
}

// QSqlQueryModel loads rows in blocks of 256 when the driver does not report the size of the
// result. With 300 rows, a source that trusted the model's first row count could stop at 256, so
// ModelRows must have the rest fetched.
TEST_F(ReportTemplateTest, QueryModelRowsAreAllPrintedNotOnlyTheFetchedOnes)
{
    db::createTable(server(), db::Table{QStringLiteral("t_report_many"), {db::id("iid"), db::text("mc")}});
    {
        // One transaction holds all 300 inserts, and its block ends before the model reads the
        // table. Without commit() the rows would not be kept.
        db::Transaction t(server());
        db::Query ins(server(), "insert into t_report_many(mc) values(:m)");
        for (int i = 0; i < 300; ++i) ins.bind("m", QStringLiteral("行%1").arg(i)).exec();
        t.commit();
    }
    QSqlQueryModel model;
    model.setQuery(QStringLiteral("select iid, mc from t_report_many order by iid"), server().handle());
    const ModelRows rows(&model);
    ASSERT_EQ(rows.rowCount(), 300);
    // Row 299 is the last one, well past the first block, and it is asked for in another case than
    // the column's.
    EXPECT_EQ(rows.value(299, QStringLiteral("MC")).toString(), QStringLiteral("行299"));
}

// Every amount of a receipt shows two decimals, its total as its lines; a
// long remark and name wrap inside their boxes and the receipt grows onto
// more sheets: every character printed, nothing over anything else and
// nothing past the sheet.
TEST_F(ReportTemplateTest, ReceiptHoldsLongTextsAndShowsItsTotalToTheFen)
{
    // The two sets of characters share none with each other or with 东南西北 used below. That lets
    // inReadingOrder pick each long text out of the page by its characters, even where it is
    // broken over lines and pages.
    const QString seasons = QStringLiteral("春夏秋冬梅兰竹菊松柏"), stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    const QString remark = cycled(seasons, 500), name = cycled(stems, 100);
    for (const char *name : {"sdgckw.rmf", "sdgckw_fy.rmf"})
        ReportTemplate::load(shippedTemplate(name)).save(ReportTemplate::fileOf(QLatin1String(name)));
    db::Query(local(), "insert into tb_khb(zdjh, khbh, khmc, ddje, bzsm, czy, yye, xye) "
                       "values('DZ1', '800123', :m, '499.8', :b, '管理员', '原余额:1000', '现余额:500.2')")
        .bind("m", name)
        .bind("b", remark)
        .exec();
    // Sixty lines of 8.33 add up to 499.8, the total in the header. Only the first line has a long
    // name, so one row must grow while the rest stay at their normal height.
    for (int i = 1; i <= 60; ++i)
        db::Query(local(), "insert into tb_mxb(zdjh, ixh, spbh, spmc, ddsl, dj, ddje) values('DZ1', :i, 'X', :n, '1', '8.33', '8.33')")
            .bind("i", i)
            .bind("n", i == 1 ? cycled(QStringLiteral("东南西北"), 60) : QStringLiteral("推拿"))
            .exec();
    for (const char *file : {"sdgckw.rmf", "sdgckw_fy.rmf"}) {
        SCOPED_TRACE(file);
        const auto doc = ReportTemplate::documentOf(local(), QLatin1String(file), PrintBinding::headerAndLines());
        ASSERT_TRUE(doc.has_value());
        const Renderer r(*doc);
        const QString pdf = out.filePath(QStringLiteral("long.pdf"));
        ASSERT_TRUE(r.toPdf(pdf));
        const QString text = PdfText::text(pdf);
        EXPECT_TRUE(text.contains(QStringLiteral("合计金额：499.80")));
        // The text with a blank after it would be the total with one decimal. The check above
        // alone would still pass if both forms were printed.
        EXPECT_FALSE(text.contains(QStringLiteral("499.8 ")));
        const QList<PdfText::Word> words = PdfText::words(pdf);
        // The walk-in receipt has no remark.
        EXPECT_EQ(PdfText::inReadingOrder(words, seasons), QLatin1String(file) == u"sdgckw.rmf" ? remark : QString());
        EXPECT_EQ(PdfText::inReadingOrder(words, QStringLiteral("东南西北")), cycled(QStringLiteral("东南西北"), 60));
        // The header the long name makes too tall to repeat prints whole on the
        // first page, and later pages cut it with a mark.
        EXPECT_TRUE(PdfText::inReadingOrder(words, stems).startsWith(name));
        // The name label is part of the repeated header and appears once on each page, while the
        // operator line and the label of page 1 appear once in the whole print.
        EXPECT_EQ(text.count(QStringLiteral("姓名：")), r.pageCount());
        EXPECT_EQ(text.count(QStringLiteral("操作员：管理员")), 1);
        EXPECT_EQ(text.count(QStringLiteral("第1页 共%1页").arg(r.pageCount())), 1);
        for (const auto &[a, b] : PdfText::overlapping(words))
            ADD_FAILURE() << a.text.toStdString() << " over " << b.text.toStdString() << " on page " << a.page;
        for (const PdfText::Word &w : words) {
            // 683 and 264 are the width and height in points of the 241 x 93 mm paper, so no word
            // may end beyond the right or lower edge.
            EXPECT_LE(w.right, 683) << w.text.toStdString();
            EXPECT_LE(w.bottom, 264) << w.text.toStdString();
        }
    }
}

// A template that does not fit the print says so and names its file: one
// over other tables, one with nothing to print, one whose link finds no
// line. A missing file prints nothing and says nothing.
TEST_F(ReportTemplateTest, ATemplateThatDoesNotFitThePrintSaysSo)
{
    fillPrintTables();
    const PrintBinding lines = PrintBinding::headerAndLines();
    const QString file = ReportTemplate::fileOf(QStringLiteral("sdgckw.rmf"));
    // This has to run before the first save below, while the program folder has no such file. A
    // missing template gives an empty optional and no exception.
    EXPECT_FALSE(ReportTemplate::documentOf(local(), QStringLiteral("sdgckw.rmf"), lines).has_value());

    ReportTemplate bare = ReportTemplate::load(shippedTemplate("sdgckw.rmf"));
    bare.layout.bands.clear();
    ReportTemplate unlinked = ReportTemplate::load(shippedTemplate("sdgckw.rmf"));
    // The lines from fillPrintTables are inserted without a khbh, while the headers have 800123,
    // so a link over this field joins no line to a header.
    unlinked.link = QStringLiteral("khbh");
    // All three are saved in turn under the one name sdgckw.rmf, so the message must name the file
    // that was asked for, whatever template it holds.
    const ReportTemplate cases[] = {ReportTemplate::load(shippedTemplate("stbx.rmf")), bare, unlinked};
    for (const ReportTemplate &t : cases) {
        t.save(file);
        try {
            ReportTemplate::documentOf(local(), QStringLiteral("sdgckw.rmf"), lines);
            // Reached only if documentOf did not throw. The tables of the template are printed to
            // tell which of the three cases it was.
            ADD_FAILURE() << "printed " << t.tables().join(u',').toStdString();
        } catch (const TemplateError &e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("报表模板文件不适合这次打印：sdgckw.rmf"))) << e.message().toStdString();
        }
    }
    // The correct template goes back over the same file and prints both receipts. The data was
    // therefore fine all along, and documentOf does not hold on to the template it read before.
    ReportTemplate::load(shippedTemplate("sdgckw.rmf")).save(file);
    const auto doc = ReportTemplate::documentOf(local(), QStringLiteral("sdgckw.rmf"), lines);
    ASSERT_TRUE(doc.has_value());
    EXPECT_EQ(Renderer(*doc).pageCount(), 2);
}

// The medical record: every section grows with its text and the record
// continues on the next pages, whole.
TEST_F(ReportTemplateTest, MedicalRecordSectionsGrowAndContinueOnTheNextPage)
{
    const QString seasons = QStringLiteral("春夏秋冬梅兰竹菊松柏"), stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");
    // 10000 and 600 characters from separate sets, so that each section can be followed across
    // pages on its own.
    const QString history = cycled(seasons, 10000), diagnosis = cycled(stems, 600);
    db::Query(local(), "insert into y_dzblb(dzblbh, xm, mc1, zs, mc2, xbs, mc7, zyzd, ysxm) "
                       "values('B1', '王小明', '主诉', '腰痛三天', '现病史', :h, '中医诊断', :d, '李医师')")
        .bind("h", history)
        .bind("d", diagnosis)
        .exec();
    ReportTemplate::load(shippedTemplate("stbx.rmf")).save(ReportTemplate::fileOf(QStringLiteral("stbx.rmf")));
    const auto doc = ReportTemplate::documentOf(local(), QStringLiteral("stbx.rmf"), PrintBinding::medicalRecord());
    ASSERT_TRUE(doc.has_value());
    const Renderer r(*doc);
    ASSERT_GE(r.pageCount(), 3);
    const QString pdf = out.filePath(QStringLiteral("record.pdf"));
    ASSERT_TRUE(r.toPdf(pdf));
    const QList<PdfText::Word> words = PdfText::words(pdf);
    // Full equality, not just a match at the start: a character lost, repeated or out of order at
    // a page break makes this fail.
    EXPECT_EQ(PdfText::inReadingOrder(words, seasons), history);
    EXPECT_EQ(PdfText::inReadingOrder(words, stems), diagnosis);
    EXPECT_TRUE(PdfText::overlapping(words).isEmpty());
    const QString text = PdfText::text(pdf);
    for (const char *s : {"腰痛三天", "中医诊断", "医师：李医师"}) EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s;
    // 842 points is the height of A4. Less 10 mm, about 28.3 points, and with 1 point of
    // tolerance, text may reach down to about 814.7.
    for (const PdfText::Word &w : words) EXPECT_LE(w.bottom, 842 - 10 / 25.4 * 72 + 1) << w.text.toStdString();
}

// One unusable template file and the text its error must contain. The message is only a part of
// the full one, so the wording around it may change.
struct BrokenCase {
    const char *content; // nullptr: no file at all
    const char *message;
};

TEST_F(ReportTemplateTest, BrokenFilesGiveAMessageAndNoTemplate)
{
    // The cases go from the file as a whole to its details: no file, JSON that breaks off, JSON of
    // another kind, a newer version, then single values out of place. Each but the last few names
    // the smallest content that reaches its check, as everything left out is optional.
    const BrokenCase cases[] = {
        {nullptr, "报表模板文件不存在"},
        {"{ \"format\": ", "报表模板文件格式错误"},
        {"[1, 2]", "不是报表模板"},
        {R"({"format": "other"})", "不是报表模板"},
        {R"({"format": "velmora-report-template", "version": 99})", "模板版本比本程序新"},
        {R"({"format": "velmora-report-template", "data": {"master": "fkb; drop table fkb"}})", "未知的数据表"},
        {R"({"format": "velmora-report-template", "bands": [{"kind": "header"}]})", "未知区域 header"},
        {R"({"format": "velmora-report-template", "bands": [{"kind": "groupFooter"}]})", "没有这个分组"},
        {R"({"format": "velmora-report-template", "bands": [{"kind": "detail", "height": "tall"}]})", "height 应为数字"},
        {R"({"format": "velmora-report-template", "bands": [{"kind": "detail", "elements": [{"kind": "field"}]}]})",
         "字段名不能为空"},
        {R"({"format": "velmora-report-template", "page": {"paper": "custom", "width": 0}})", "自定义纸张"},
    };
    for (const BrokenCase &c : cases) {
        SCOPED_TRACE(c.message);
        const QString file = out.filePath(QStringLiteral("broken.rmf"));
        // The same file name serves every case, so it is removed first. Otherwise a case without
        // content could read the file of the one before it.
        QFile::remove(file);
        if (c.content) {
            // The QFile is closed at the end of this block, which writes its buffer out before
            // load opens the file.
            QFile f(file);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(c.content);
        }
        try {
            ReportTemplate::load(file);
            ADD_FAILURE() << "loaded";
        } catch (const TemplateError &e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
    }
    // fileOf takes a plain file name only. A step up, a subfolder and an empty name are refused
    // with an exception, so no path outside the program folder is returned.
    for (const char *bad : {"../velmora.ini", "a/b.rmf", ""})
        EXPECT_THROW(ReportTemplate::fileOf(QString::fromUtf8(bad)), TemplateError) << bad;
}

// Every shipped template prints every amount, quantity and price whole on
// one line, however large: never split over two lines nor cut.
TEST_F(ReportTemplateTest, EveryFigureOfTheShippedTemplatesPrintsWhole)
{
    // The header agrees with the three lines below: 3 x 1234567.89 is 3703703.67, and 3 x
    // 12345.333 is 37035.999, rounded to 37036.00.
    db::Query(local(), "insert into tb_khb(zdjh, ddbh, khbh, khmc, ddsl, ddje, yye, xye, jedx, czy, drq) "
                       "values('DZ1', 'CK1', '800123', '王小明', '37036.00', '3703703.67', '原余额：9876543.21', "
                       "'现余额：6172839.54', '叁佰柒拾万叁仟柒佰零叁元陆角柒分', '管理员', '2024-05-06')")
        .exec();
    for (int i = 1; i <= 3; ++i)
        db::Query(local(), "insert into tb_mxb(zdjh, ixh, spbh, spmc, dw, ddsl, dj, ddje) "
                           "values('DZ1', :i, 'X01', '推拿', '次', '12345.333', '123456.78', '1234567.89')")
            .bind("i", i)
            .exec();
    db::Query(local(), "insert into y_dzblb(dzblbh, xm, je) values('B1', '王小明', '1234567.89')").exec();
    for (const char *name : ShippedTemplates) {
        SCOPED_TRACE(name);
        bool record = false;
        const auto doc = shippedDocument(name, &record);
        ASSERT_TRUE(doc.has_value());
        const QString pdf = out.filePath(QStringLiteral("figures.pdf"));
        ASSERT_TRUE(Renderer(*doc).toPdf(pdf));
        const QString text = PdfText::text(pdf);
        // The ellipsis marks a text that was cut to fit its box, so none may appear in the print.
        EXPECT_FALSE(text.contains(QStringLiteral("…"))) << text.toStdString();
        EXPECT_TRUE(PdfText::overlapping(PdfText::words(pdf)).isEmpty());
        if (record) {
            // The medical record has a single amount and no lines, so the receipt counts below do
            // not apply to it.
            EXPECT_EQ(text.count(QStringLiteral("1234567.89")), 1) << text.toStdString();
            continue;
        }
        // Each figure is counted as one unbroken run, so one split over two lines is missed and
        // the count falls short. The digits are chosen so that none of the figures occurs within
        // another: 123456.78 is not part of 1234567.89.
        EXPECT_EQ(text.count(QStringLiteral("1234567.89")), 3) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("123456.78")), 3) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("12345.333")), 3) << text.toStdString();
        EXPECT_EQ(text.count(QStringLiteral("3703703.67")), 1) << text.toStdString();
        if (QLatin1String(name) == QLatin1String("sdgckw.rmf"))
            EXPECT_TRUE(text.contains(QStringLiteral("原余额：9876543.21"))) << text.toStdString();
    }
}

// Every shipped template filled with the widest values a clinic meets prints
// nothing under 6 pt: 20-digit card numbers and goods codes, an e-invoice
// number in the remark, the largest negative quantity and price, a long
// address. Each code and figure prints every digit, nothing over anything.
TEST_F(ReportTemplateTest, NothingOfTheShippedTemplatesPrintsUnderSixPoints)
{
    // Card number, goods code and invoice number have 20 digits each and differ from one another,
    // so finding one in the print cannot stand for another.
    const QString card = QStringLiteral("80012345678901234567"), goods = QStringLiteral("69012345678901234567");
    const QString invoice = QStringLiteral("发票") + QStringLiteral("24332000000123456789");
    const QString address = cycled(QStringLiteral("春夏秋冬梅兰竹菊松柏"), 500);
    db::Query(local(), "insert into tb_khb(zdjh, ddbh, khbh, khmc, khdz, lxr, lxdh, bzsm, ddsl, ddje, drq, czy, jedx, "
                       "gsmc, gsdh, gsdz, yye, xye, fkfs, skfs) "
                       "values('DZ1', 'CK2026123100000000001', :k, '王小明', '城东路1号', '李四', '0571-87654321', :b, "
                       "'-9999.999', '-99999999.99', '2026-12-31', '管理员', '负玖仟玖佰玖拾玖万玖仟玖佰玖拾玖元玖角玖分', "
                       "'杏林推拿诊所', '0571-87654321', :a, '原余额：-99999999.99', '现余额：-99999999.99', '储值卡', '现金')")
        .bind("k", card)
        .bind("b", invoice)
        .bind("a", address)
        .exec();
    for (int i = 1; i <= 3; ++i)
        db::Query(local(), "insert into tb_mxb(zdjh, ixh, spbh, spmc, xhgg, dw, ddsl, dj, ddje, bzsm) "
                           "values('DZ1', :i, :g, '艾草足浴包', '20261231001', '盒', '-9999.999', '-99999999.99', "
                           "'-99999999.99', '批号20261231001')")
            .bind("i", i)
            .bind("g", goods)
            .exec();
    db::Query(local(), "insert into y_dzblb(dzblbh, kh, xm, sfzh, lxdh, addr, je, zs) "
                       "values('B1', :k, '王小明', '330106199001011234', '0571-87654321', :a, '-99999999.99', :b)")
        .bind("k", card)
        .bind("a", address)
        .bind("b", invoice)
        .exec();
    for (const char *name : ShippedTemplates) {
        SCOPED_TRACE(name);
        bool record = false;
        const auto doc = shippedDocument(name, &record);
        ASSERT_TRUE(doc.has_value());
        const Renderer r(*doc);
        const QString pdf = out.filePath(QStringLiteral("widest.pdf"));
        ASSERT_TRUE(r.toPdf(pdf));
        const QList<PdfText::Word> words = PdfText::words(pdf);
        // The limit is 6 points with 0.05 allowed for rounding when the size is measured from the
        // PDF.
        for (const PdfText::Word &w : words)
            EXPECT_GE(PdfText::points(w, Renderer::defaultFontFamily()), 5.95)
                << w.text.toStdString() << " on page " << w.page;
        for (const auto &[a, b] : PdfText::overlapping(words))
            ADD_FAILURE() << a.text.toStdString() << " over " << b.text.toStdString() << " on page " << a.page;
        // Each code whole in its box, wherever its lines broke.
        QString text;
        // The texts are taken from the laid-out pages because a code broken over two lines is
        // separate words in the PDF. Removing the line breaks joins it again, and the bar after
        // each text keeps a match from running across two boxes.
        for (const Renderer::Page &page : r.pages())
            for (const Renderer::Placed &pl : page.bands)
                for (qsizetype i = 0; i < pl.texts.size(); ++i)
                    if (pl.shown.value(i, true)) text += QString(pl.texts.at(i)).remove(u'\n') + u'|';
        // The templates do not all print the same fields, so the JSON is searched for each field
        // first and only the codes a template uses are required.
        const QString json = QString::fromUtf8(ReportTemplate::load(shippedTemplate(name)).toJson());
        if (json.contains(QStringLiteral("tb_khb.bzsm]"))) EXPECT_TRUE(text.contains(invoice)) << text.toStdString();
        if (json.contains(QStringLiteral("tb_mxb.spbh"))) EXPECT_TRUE(text.contains(goods)) << text.toStdString();
        if (json.contains(QStringLiteral("khbh]"))) EXPECT_TRUE(text.contains(card)) << text.toStdString();
    }
}

// The clinic's address of 35 characters and its phone print whole on every
// page of a receipt, with a member name of 200 characters: the footer grows,
// the column header moves to the next page where it would reach the footer,
// and nothing prints over anything else.
TEST_F(ReportTemplateTest, TheClinicsAddressAndPhonePrintOnEveryPageOfTheReceipt)
{
    const QString stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸"), seasons = QStringLiteral("春夏秋冬梅兰竹菊松柏");
    const QString address = cycled(seasons, 35);
    for (const int nameLength : {20, 200}) {
        const QString name = cycled(stems, nameLength);
        // Both tables are emptied for each name length. The second round would otherwise find the
        // first round's header and its 30 lines as well.
        db::Query(local(), "delete from tb_khb").exec();
        db::Query(local(), "delete from tb_mxb").exec();
        db::Query(local(), "insert into tb_khb(zdjh, khbh, khmc, ddje, czy, gsmc, gsdh, gsdz) "
                           "values('DZ1', '800123', :m, '499.8', '管理员', '杏林推拿诊所', '0571-87654321', :a)")
            .bind("m", name)
            .bind("a", address)
            .exec();
        for (int i = 1; i <= 30; ++i)
            db::Query(local(), "insert into tb_mxb(zdjh, ixh, spbh, spmc, ddsl, dj, ddje) "
                               "values('DZ1', :i, 'X', '推拿', '1', '8.33', '8.33')")
                .bind("i", i)
                .exec();
        for (const char *file : {"sdgckw.rmf", "sdgckw_fy.rmf"}) {
            SCOPED_TRACE(std::string(file) + " " + std::to_string(nameLength));
            ReportTemplate::load(shippedTemplate(file)).save(ReportTemplate::fileOf(QLatin1String(file)));
            const auto doc = ReportTemplate::documentOf(local(), QLatin1String(file), PrintBinding::headerAndLines());
            ASSERT_TRUE(doc.has_value());
            const Renderer r(*doc);
            const QString pdf = out.filePath(QStringLiteral("footer.pdf"));
            ASSERT_TRUE(r.toPdf(pdf));
            const QStringList pages = PdfText::pages(pdf);
            ASSERT_EQ(pages.size(), r.pageCount());
            for (int i = 0; i < pages.size(); ++i)
                EXPECT_TRUE(pages[i].contains(QStringLiteral("0571-87654321"))) << "page " << i + 1 << "\n" << pages[i].toStdString();
            const QList<PdfText::Word> words = PdfText::words(pdf);
            // The address must come out once per page and complete: with 3 pages, for example, its
            // 35 characters are expected three times in a row, 105 in all.
            EXPECT_EQ(PdfText::inReadingOrder(words, seasons), address.repeated(r.pageCount()));
            EXPECT_TRUE(PdfText::inReadingOrder(words, stems).startsWith(name));
            // The clinic name 杏林推拿诊所 contains the goods name 推拿, so each printed clinic name is
            // taken off the count. What is left must be the 30 lines, each printed once over all
            // pages.
            EXPECT_EQ(PdfText::text(pdf).count(QStringLiteral("推拿")) - PdfText::text(pdf).count(QStringLiteral("杏林推拿诊所")), 30);
            for (const auto &[a, b] : PdfText::overlapping(words))
                ADD_FAILURE() << a.text.toStdString() << " over " << b.text.toStdString() << " on page " << a.page;
            // The paper is 93 mm high and the lowest 5 mm stay empty: 88 mm is about 249.4 points,
            // plus half a point of tolerance.
            for (const PdfText::Word &w : words) EXPECT_LE(w.bottom, (93 - 5) / 25.4 * 72 + 0.5) << w.text.toStdString();
        }
    }
}

} // namespace
