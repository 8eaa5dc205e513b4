#include "core/report/Format.h"
#include "core/report/Renderer.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"
#include "support/PdfText.h"
#include "support/ScriptedPrompt.h"

#include <QFile>
#include <QElapsedTimer>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QPushButton>
#include <QTextBoundaryFinder>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

using namespace report;
using PdfText::cycled;

namespace {

struct FormatCase {
    QVariant value;
    const char *mask;
    const char *expected;
};

TEST(ReportFormat, MasksAndPlainValues)
{
    const FormatCase cases[] = {
        {QStringLiteral("12.5"), "0.00", "12.50"},
        {0, "0.00", "0.00"},
        {QStringLiteral("-3.005"), "0.00", "-3.00"}, // half to even
        {QStringLiteral("1234567.891"), "#,##0.00", "1,234,567.89"},
        {QStringLiteral("7"), "0.00元", "7.00元"},
        {QStringLiteral("0.5"), "#.##", ".5"},
        {2.25, "0.0", "2.2"},
        {QStringLiteral("12.5000"), "", "12.5000"}, // text keeps its own form
        {30.0, "", "30"},
        {QDate(2024, 3, 9), "", "2024-03-09"},
        {QDate(2024, 3, 9), "yy-mm-dd", "24-03-09"},
        {QStringLiteral("2024-03-09 08:05:01"), "yyyy-mm-dd hh:nn", "2024-03-09 08:05"},
        {QDateTime(QDate(2024, 3, 9), QTime(8, 5, 1)), "", "2024-03-09 08:05:01"},
        {QStringLiteral("abc"), "0.00", "abc"},
        {QVariant(), "0.00", ""},
    };
    for (const FormatCase &c : cases)
        EXPECT_EQ(formatValue(c.value, QString::fromUtf8(c.mask)), QString::fromUtf8(c.expected))
            << c.value.toString().toStdString() << " / " << c.mask;
}

class ReportEngine : public ::testing::Test {
protected:
    QString pdf(const char *name) const { return dir.filePath(QString::fromLatin1(name)); }

    // A list: title, column titles, one line per row, group bands on `kind`,
    // sums of `je`, page numbers in the footer.
    static Layout listLayout(bool grouped)
    {
        Layout l;
        l.title = QStringLiteral("测试报表");
        l.page.top = l.page.bottom = l.page.left = l.page.right = 10;
        l.addBand(BandKind::Title, 12).text(QRectF(0, 0, 190, 12), QStringLiteral("销售明细表")).size(16).centred();
        l.addColumns({{QStringLiteral("类别"), QStringLiteral("kind"), 40},
                      {QStringLiteral("名称"), QStringLiteral("mc"), 60},
                      {QStringLiteral("金额"), QStringLiteral("je"), 40, QStringLiteral("0.00"), Qt::AlignRight | Qt::AlignVCenter}},
                     7, 6);
        if (grouped) {
            l.groups.append({QStringLiteral("kind")});
            l.addBand(BandKind::GroupHeader, 7, 0).expr(QRectF(0, 0, 100, 7), QStringLiteral("类别：[kind]"));
            Band &f = l.addBand(BandKind::GroupFooter, 7, 0);
            f.text(QRectF(60, 0, 40, 7), QStringLiteral("小计"));
            f.sum(QRectF(100, 0, 40, 7), QStringLiteral("je"), QStringLiteral("0.00")).right();
        }
        Band &s = l.addBand(BandKind::Summary, 8);
        s.text(QRectF(60, 0, 40, 8), QStringLiteral("合计:"));
        s.sum(QRectF(100, 0, 40, 8), QStringLiteral("je"), QStringLiteral("0.00")).right();
        l.addBand(BandKind::PageFooter, 8).expr(QRectF(0, 0, 190, 8), QStringLiteral("第[page]页 共[pages]页")).centred();
        return l;
    }

    static std::shared_ptr<RecordRows> rows(int n, int perKind = 0)
    {
        auto r = std::make_shared<RecordRows>();
        for (int i = 0; i < n; ++i)
            r->append({{QStringLiteral("KIND"), perKind ? QStringLiteral("类%1").arg(i / perKind) : QStringLiteral("甲")},
                       {QStringLiteral("mc"), QStringLiteral("项目%1").arg(i + 1)},
                       {QStringLiteral("je"), QStringLiteral("%1.10").arg(i + 1)}});
        return r;
    }

    QTemporaryDir dir;
};

TEST_F(ReportEngine, ListPrintsTitleColumnsValuesAndExactSum)
{
    const QString file = pdf("one.pdf");
    ASSERT_TRUE(Renderer(Document::of(listLayout(false), rows(3))).toPdf(file));
    const QString text = PdfText::text(file);
    for (const char *s : {"销售明细表", "类别", "名称", "项目1", "项目3", "2.10", "合计:", "第1页 共1页"})
        EXPECT_TRUE(text.contains(QString::fromUtf8(s))) << s << "\n" << text.toStdString();
    // 1.10 + 2.10 + 3.10 is 6.30 exactly, not a float approximation.
    EXPECT_TRUE(text.contains(QStringLiteral("6.30")));
}

TEST_F(ReportEngine, GroupSubtotalsResetOnEveryChangeOfValue)
{
    // Rows 1-2 in 类0, 3-4 in 类1, 5 in 类2: 3.20, 7.20, 5.10; total 15.50.
    const QString file = pdf("groups.pdf");
    ASSERT_TRUE(Renderer(Document::of(listLayout(true), rows(5, 2))).toPdf(file));
    const QString text = PdfText::text(file);
    QStringList subtotals;
    for (const QString &line : text.split(u'\n'))
        if (line.contains(QStringLiteral("小计"))) subtotals << line.simplified();
    EXPECT_EQ(subtotals, QStringList({QStringLiteral("小计 3.20"), QStringLiteral("小计 7.20"), QStringLiteral("小计 5.10")}));
    EXPECT_TRUE(text.contains(QStringLiteral("类别：类1")));
    EXPECT_TRUE(text.contains(QStringLiteral("15.50")));
}

TEST_F(ReportEngine, LongListBreaksPagesRepeatsColumnTitlesAndNumbersPages)
{
    const QString file = pdf("long.pdf");
    const Renderer r(Document::of(listLayout(false), rows(100)));
    ASSERT_GE(r.pageCount(), 3);
    ASSERT_TRUE(r.toPdf(file));
    const QStringList pages = PdfText::pages(file);
    ASSERT_EQ(pages.size(), r.pageCount());
    const QString pagesText = QString::number(r.pageCount());
    int rowsSeen = 0;
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].contains(QStringLiteral("名称"))) << "page " << i + 1;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("第%1页 共%2页").arg(i + 1).arg(pagesText)));
        EXPECT_EQ(pages[i].contains(QStringLiteral("销售明细表")), i == 0);
        rowsSeen += int(pages[i].count(QStringLiteral("项目")));
    }
    EXPECT_EQ(rowsSeen, 100);
    EXPECT_TRUE(pages.last().contains(QStringLiteral("合计:")));
    EXPECT_FALSE(pages.first().contains(QStringLiteral("合计:")));
}

TEST_F(ReportEngine, PageHeaderOnEveryPageOrOnTheFirstOnly)
{
    for (const bool firstOnly : {false, true}) {
        Layout l = listLayout(false);
        Band &h = l.addBand(BandKind::PageHeader, 8);
        h.text(QRectF(0, 0, 100, 8), QStringLiteral("页眉文字"));
        h.firstPageOnly = firstOnly;
        const QString file = pdf("header.pdf");
        const Renderer r(Document::of(l, rows(100)));
        ASSERT_TRUE(r.toPdf(file));
        const QStringList pages = PdfText::pages(file);
        for (int i = 0; i < pages.size(); ++i)
            EXPECT_EQ(pages[i].contains(QStringLiteral("页眉文字")), i == 0 || !firstOnly) << firstOnly << " page " << i + 1;
    }
}

TEST_F(ReportEngine, EmptyDatasetPrintsNothingOrTheFrameAsTheLayoutSays)
{
    auto none = std::make_shared<RecordRows>();
    Layout quiet = listLayout(false);
    const QString file = pdf("quiet.pdf");
    EXPECT_EQ(Renderer(Document::of(quiet, none)).pageCount(), 0);
    EXPECT_FALSE(Renderer(Document::of(quiet, none)).toPdf(file));
    EXPECT_FALSE(QFile::exists(file));

    Layout loud = listLayout(true);
    loud.printIfEmpty = true;
    const QString file2 = pdf("loud.pdf");
    ASSERT_TRUE(Renderer(Document::of(loud, none)).toPdf(file2));
    const QString text = PdfText::text(file2);
    EXPECT_TRUE(text.contains(QStringLiteral("销售明细表")));
    EXPECT_TRUE(text.contains(QStringLiteral("0.00")));
    EXPECT_FALSE(text.contains(QStringLiteral("小计")));
}

TEST_F(ReportEngine, LeftMarginIsInTheLayoutsUnit)
{
    // 20 screen pixels are 15 pt from the sheet's edge; 20 mm are 56.7 pt.
    for (const auto &[unit, expectedPt] : {std::pair{Unit::Pixel, 15.0}, std::pair{Unit::Millimetre, 56.69}}) {
        Layout l;
        l.page.unit = unit;
        l.page.left = 20;
        l.addBand(BandKind::Title, 30).text(QRectF(0, 0, 200, 30), QStringLiteral("标记"));
        const QString file = pdf("margin.pdf");
        ASSERT_TRUE(Renderer(Document::of(l)).toPdf(file));
        const PdfText::Word w = PdfText::find(PdfText::words(file), QStringLiteral("标记"));
        ASSERT_EQ(w.page, 1);
        EXPECT_NEAR(w.x, expectedPt, 1.0);
    }
}

TEST_F(ReportEngine, MultiColumnDetailFillsAcrossThenDown)
{
    Layout l;
    l.columns = 3;
    l.addBand(BandKind::Detail, 10).field(QRectF(0, 0, 50, 10), QStringLiteral("mc"));
    const Renderer r(Document::of(l, rows(5)));
    ASSERT_EQ(r.pageCount(), 1);
    const auto &bands = r.pages().first().bands;
    ASSERT_EQ(bands.size(), 5);
    EXPECT_EQ(bands[0].origin.y(), bands[2].origin.y());
    EXPECT_LT(bands[0].origin.x(), bands[1].origin.x());
    EXPECT_GT(bands[3].origin.y(), bands[0].origin.y());
    EXPECT_EQ(bands[3].origin.x(), bands[0].origin.x());
}

TEST_F(ReportEngine, CallerSetLabelsAndPrintTimeTokens)
{
    Layout l;
    Band &t = l.addBand(BandKind::Title, 20);
    t.text(QRectF(0, 0, 100, 10), QStringLiteral("原标题"), QStringLiteral("qgsmc"));
    t.expr(QRectF(0, 10, 100, 10), QStringLiteral("打印日期 [datetime]"));
    EXPECT_TRUE(l.setText(QStringLiteral("qgsmc"), QStringLiteral("杏林诊所")));
    EXPECT_FALSE(l.setText(QStringLiteral("nosuch"), QStringLiteral("x")));
    const QString file = pdf("labels.pdf");
    ASSERT_TRUE(Renderer(Document::of(l), QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9))).toPdf(file));
    const QString text = PdfText::text(file);
    EXPECT_TRUE(text.contains(QStringLiteral("杏林诊所")));
    EXPECT_FALSE(text.contains(QStringLiteral("原标题")));
    EXPECT_TRUE(text.contains(QStringLiteral("打印日期 2024-05-06 07:08:09")));
}

const QString Seasons = QStringLiteral("春夏秋冬梅兰竹菊松柏");
const QString Stems = QStringLiteral("甲乙丙丁戊己庚辛壬癸");

// Where each element of the placed bands prints, on the sheet.
QList<QPair<int, QRectF>> printedBoxes(const Renderer &r)
{
    QList<QPair<int, QRectF>> out;
    for (const Renderer::Page &page : r.pages())
        for (const Renderer::Placed &pl : page.bands)
            for (qsizetype i = 0; i < pl.texts.size(); ++i)
                if (pl.shown.value(i, true) && !pl.texts.at(i).isEmpty())
                    out.append({page.number, pl.rects.at(i).translated(pl.origin)});
    return out;
}

bool anyOverlap(const QList<QPair<int, QRectF>> &boxes)
{
    for (qsizetype i = 0; i < boxes.size(); ++i)
        for (qsizetype j = i + 1; j < boxes.size(); ++j)
            if (boxes[i].first == boxes[j].first && boxes[i].second.intersected(boxes[j].second).height() > 1e-6
                && boxes[i].second.intersected(boxes[j].second).width() > 1e-6)
                return true;
    return false;
}

// A text wider than its element wraps inside it; the element grows, what lies
// below moves down, a ruled box beside it stretches along and the band grows.
TEST_F(ReportEngine, TextThatDoesNotFitWrapsAndTheBandGrows)
{
    Layout l;
    Band &d = l.addBand(BandKind::Detail, 12);
    d.field(QRectF(0, 0, 40, 6), QStringLiteral("mc"));
    d.field(QRectF(40, 0, 30, 6), QStringLiteral("je"), QStringLiteral("0.00")).boxed();
    d.field(QRectF(0, 6, 70, 6), QStringLiteral("bz"));
    auto rows = std::make_shared<RecordRows>();
    const QString name = cycled(Stems, 100), remark = cycled(Seasons, 500);
    rows->append({{QStringLiteral("mc"), name}, {QStringLiteral("je"), QStringLiteral("8.33")}, {QStringLiteral("bz"), remark}});
    rows->append({{QStringLiteral("mc"), QStringLiteral("短")}, {QStringLiteral("je"), QStringLiteral("1")}, {QStringLiteral("bz"), QString()}});
    const Renderer r(Document::of(l, rows));
    ASSERT_EQ(r.pageCount(), 1);
    const QList<Renderer::Placed> &bands = r.pages().first().bands;
    ASSERT_EQ(bands.size(), 2);
    const Renderer::Placed &first = bands[0];
    EXPECT_GT(first.rects[0].height(), 6 * 5); // a hundred characters in 40 mm take several lines
    EXPECT_DOUBLE_EQ(first.rects[1].bottom(), first.rects[0].bottom()); // the ruled cell beside stretches
    EXPECT_NEAR(first.rects[2].top(), first.rects[0].bottom(), 1e-6);
    EXPECT_NEAR(first.height, first.rects[2].bottom(), 1e-6);
    EXPECT_NEAR(bands[1].origin.y(), first.origin.y() + first.height, 1e-6);
    EXPECT_EQ(bands[1].height, 12); // what fits keeps its height
    EXPECT_FALSE(anyOverlap(printedBoxes(r)));

    const QString file = pdf("grown.pdf");
    ASSERT_TRUE(r.toPdf(file));
    const QList<PdfText::Word> words = PdfText::words(file);
    EXPECT_EQ(PdfText::inReadingOrder(words, Seasons), remark);
    EXPECT_EQ(PdfText::inReadingOrder(words, Stems), name);
    EXPECT_TRUE(PdfText::overlapping(words).isEmpty());
    for (const PdfText::Word &w : words) EXPECT_LT(w.right, 210 / 25.4 * 72) << w.text.toStdString();
}

// A text too long for an element of fixed height is cut, and the cut says so;
// a single line cut the same way. Nothing grows.
TEST_F(ReportEngine, FixedHeightCutsTheTextWithAMark)
{
    Layout l;
    Band &d = l.addBand(BandKind::Detail, 10);
    d.field(QRectF(0, 0, 40, 10), QStringLiteral("bz")).fixed();
    d.field(QRectF(40, 0, 30, 5), QStringLiteral("mc")).fixed();
    d.field(QRectF(70, 0, 30, 5), QStringLiteral("zy")).fixed();
    auto rows = std::make_shared<RecordRows>();
    rows->append({{QStringLiteral("bz"), cycled(Seasons, 200)},
                  {QStringLiteral("mc"), cycled(Stems, 40)},
                  {QStringLiteral("zy"), QString::fromUtf8("𠀀😀").repeated(20)}});
    const Renderer r(Document::of(l, rows));
    const Renderer::Placed &band = r.pages().first().bands.first();
    EXPECT_EQ(band.height, 10);
    EXPECT_EQ(band.rects[0], QRectF(0, 0, 40, 10));
    EXPECT_TRUE(band.texts[0].endsWith(QStringLiteral("…")));
    EXPECT_EQ(band.texts[0].count(u'\n'), 1); // the two lines 10 mm hold
    EXPECT_TRUE(band.texts[1].endsWith(QStringLiteral("…")));
    EXPECT_FALSE(band.texts[1].contains(u'\n'));
    // Characters outside the basic plane are cut whole.
    EXPECT_TRUE(band.texts[2].endsWith(QStringLiteral("…")));
    EXPECT_TRUE(band.texts[2].isValidUtf16()) << band.texts[2].size() << " " << band.texts[2].toStdString();
    const QString file = pdf("cut.pdf");
    ASSERT_TRUE(r.toPdf(file));
    EXPECT_EQ(PdfText::text(file).count(QStringLiteral("…")), 3);
    EXPECT_TRUE(PdfText::overlapping(PdfText::words(file)).isEmpty());
}

// A band grown taller than the page continues on the next pages, between the
// page header and footer of each, with every character in its order.
TEST_F(ReportEngine, ATextLongerThanAPageContinuesOnTheNextPages)
{
    Layout l;
    l.addBand(BandKind::PageHeader, 8).text(QRectF(0, 0, 190, 8), QStringLiteral("门诊病历"));
    Band &d = l.addBand(BandKind::Detail, 40);
    d.text(QRectF(0, 0, 28, 20), QStringLiteral("现病史")).boxed();
    d.field(QRectF(28, 0, 162, 20), QStringLiteral("xbs")).boxed().wrapped();
    d.text(QRectF(0, 20, 28, 20), QStringLiteral("既往史")).boxed();
    d.field(QRectF(28, 20, 162, 20), QStringLiteral("jwbs")).boxed().wrapped();
    l.addBand(BandKind::PageFooter, 8).expr(QRectF(0, 0, 190, 8), QStringLiteral("第[page]页 共[pages]页")).centred();
    const QString history = cycled(Seasons, 10000), past = cycled(Stems, 300);
    auto rows = std::make_shared<RecordRows>();
    rows->append({{QStringLiteral("xbs"), history}, {QStringLiteral("jwbs"), past}});
    const Renderer r(Document::of(l, rows));
    ASSERT_GE(r.pageCount(), 3);
    EXPECT_FALSE(anyOverlap(printedBoxes(r)));
    const QString file = pdf("record.pdf");
    ASSERT_TRUE(r.toPdf(file));
    const QList<PdfText::Word> words = PdfText::words(file);
    EXPECT_EQ(PdfText::inReadingOrder(words, Seasons), history);
    EXPECT_EQ(PdfText::inReadingOrder(words, Stems), past);
    EXPECT_TRUE(PdfText::overlapping(words).isEmpty());
    const QStringList pages = PdfText::pages(file);
    ASSERT_EQ(pages.size(), r.pageCount());
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].contains(QStringLiteral("门诊病历"))) << i;
        EXPECT_TRUE(pages[i].contains(QStringLiteral("第%1页 共%2页").arg(i + 1).arg(pages.size()))) << i;
    }
    // Nothing is printed below the footer's top or past the sheet's edge.
    for (const PdfText::Word &w : words) {
        if (w.text.contains(u'页')) continue;
        EXPECT_LT(w.bottom, (297 - 10 - 8) / 25.4 * 72 + 1) << w.text.toStdString();
    }
}

// One print counts its pages once, over all its sections; a section that is
// a part of a longer document leaves the total to the last part.
TEST_F(ReportEngine, OnePrintCountsItsPagesOnceAndTheTotalPrintsAtTheEnd)
{
    Layout l = listLayout(false);
    Document doc = Document::of(l, rows(100));
    doc.sections.append(Document::of(l, rows(60)).sections.first());
    doc.sections.first().summary = false;
    const Renderer r(doc);
    const QString file = pdf("parts.pdf");
    ASSERT_TRUE(r.toPdf(file));
    const QStringList pages = PdfText::pages(file);
    ASSERT_EQ(pages.size(), r.pageCount());
    ASSERT_GE(pages.size(), 4);
    int totals = 0;
    for (int i = 0; i < pages.size(); ++i) {
        EXPECT_TRUE(pages[i].contains(QStringLiteral("第%1页 共%2页").arg(i + 1).arg(pages.size()))) << i;
        totals += int(pages[i].count(QStringLiteral("合计:")));
    }
    EXPECT_EQ(totals, 1);
    EXPECT_TRUE(pages.last().contains(QStringLiteral("合计:")));
}

// A figure is never cut, with a fixed height or without: it prints on one
// line, smaller where its box is too narrow but never under 6 pt. A date too
// wide even then prints at 6 pt in lines and its box grows; an amount or a
// quantity never splits, whose first line would read as the figure: it
// prints whole on one line at 6 pt past its box's edge and is named with the
// width its box needs.
struct FigureCase {
    ElementKind kind;
    const char *caption; // the field, or a caption with its token
    QVariant value;
    const char *mask;
    double width;
    bool fixedHeight;
    const char *printed; // the figure as it must print, whole
    int lines;           // of the figure alone
    bool narrow = false; // an amount named as too narrow
};

TEST_F(ReportEngine, FiguresShrinkToTheFloorAndThenWrap)
{
    const FigureCase cases[] = {
        {ElementKind::Field, "sl", 0.333, "", 7, false, "0.333", 1},
        {ElementKind::Field, "sl", QStringLiteral("2.333"), "", 7, false, "2.333", 1},
        {ElementKind::Field, "je", QStringLiteral("12345.67"), "", 12, false, "12345.67", 1},
        {ElementKind::Field, "je", QStringLiteral("12345.67"), "", 12, true, "12345.67", 1},
        {ElementKind::Field, "je", QStringLiteral("12345.674"), "0.00", 12, true, "12345.67", 1},
        {ElementKind::Sum, "je", QStringLiteral("12345.67"), "0.00", 12, false, "12345.67", 1},
        {ElementKind::Field, "rq", QDate(2024, 3, 9), "", 14, false, "2024-03-09", 1},
        {ElementKind::Field, "rq", QDate(2024, 3, 9), "", 8, false, "2024-03-09", 2},
        {ElementKind::Text, "[je:0.00]", QStringLiteral("12345.67"), "", 12, true, "12345.67", 1},
        {ElementKind::Field, "sl", QStringLiteral("-9999.999"), "", 8, false, "-9999.999", 1, true},
        {ElementKind::Field, "je", QStringLiteral("-99999999.99"), "#,##0.00", 10, false, "-99,999,999.99", 1, true},
        {ElementKind::Field, "je", QStringLiteral("-99999999.99"), "#,##0.00", 10, true, "-99,999,999.99", 1, true},
        {ElementKind::Field, "je", QStringLiteral("-99999999.99"), "#,##0.00", 5, true, "-99,999,999.99", 1, true},
        {ElementKind::Sum, "je", QStringLiteral("1280000"), "0.00", 12, false, "1280000.00", 1, true},
        {ElementKind::Text, "合计金额：[je:0.00]", QStringLiteral("12345.67"), "", 10, false, "12345.67", 0},
        {ElementKind::Text, "合计金额：[je:0.00]", QStringLiteral("12345.67"), "", 10, true, "12345.67", 0},
        {ElementKind::Text, "合计金额：[je:0.00]", QStringLiteral("12345.67"), "", 30, true, "12345.67", 0},
    };
    for (const FigureCase &c : cases) {
        const QString caption = QString::fromUtf8(c.caption);
        SCOPED_TRACE(caption.toStdString() + " " + c.printed + " in " + std::to_string(c.width)
                     + (c.fixedHeight ? " mm, fixed" : " mm"));
        Layout l;
        Band &d = l.addBand(BandKind::Detail, 5);
        Element &e = c.kind == ElementKind::Text ? d.expr(QRectF(20, 0, c.width, 5), caption)
                                                 : d.field(QRectF(20, 0, c.width, 5), caption, QString::fromUtf8(c.mask));
        e.kind = c.kind;
        e.right().fixed(c.fixedHeight);
        d.text(QRectF(23 + c.width, 0, 20, 5), QStringLiteral("邻"));
        auto rows = std::make_shared<RecordRows>();
        rows->append({{QStringLiteral("sl"), c.value}, {QStringLiteral("je"), c.value}, {QStringLiteral("rq"), c.value}});
        const Renderer r(Document::of(l, rows));
        const Renderer::Placed &band = r.pages().first().bands.first();
        const QString figure = QString::fromUtf8(c.printed);
        EXPECT_FALSE(band.texts[0].contains(QStringLiteral("…"))) << band.texts[0].toStdString();
        EXPECT_TRUE(QString(band.texts[0]).remove(u'\n').endsWith(figure)) << band.texts[0].toStdString();
        if (c.lines) EXPECT_EQ(band.texts[0].count(u'\n') + 1, c.lines) << band.texts[0].toStdString();
        if (c.lines == 1) EXPECT_EQ(band.height, 5);
        ASSERT_EQ(r.narrowAmounts().size(), c.narrow ? 1 : 0);
        if (c.narrow) EXPECT_GT(r.narrowAmounts().first().needMm, c.width);
        const QString file = pdf("figure.pdf");
        ASSERT_TRUE(r.toPdf(file));
        const QList<PdfText::Word> words = PdfText::words(file);
        EXPECT_TRUE(PdfText::inReadingOrder(words, QStringLiteral("-0123456789.,")).endsWith(figure))
            << PdfText::text(file).toStdString();
        if (c.lines == 1) EXPECT_EQ(PdfText::find(words, figure).page, 1) << PdfText::text(file).toStdString();
        for (const PdfText::Word &w : words) {
            EXPECT_GE(PdfText::points(w, Renderer::defaultFontFamily()), 5.95) << w.text.toStdString();
            // Inside its box, off its neighbour.
            if (w.text != u"邻") EXPECT_LE(w.right, (10 + 20 + c.width) / 25.4 * 72 + 0.5) << w.text.toStdString();
        }
        EXPECT_TRUE(PdfText::overlapping(words).isEmpty());
    }
}

// Inside a text that wraps, a figure that fits a line stays on one: the line
// breaks before it. The text keeps its size whatever it holds; a code or a
// number longer than a line breaks where the line is full, and one that ends
// a line leaves no empty line after it.
TEST_F(ReportEngine, TextWrapsAroundTheFiguresItHolds)
{
    const QString text = QStringLiteral("本次消费金额12345.67元，日期2024-03-09 08:05，余额-1,234.50元，数量0.333");
    for (const double width : {14.0, 18.0, 25.0, 33.0}) {
        const Renderer::Lines set = Renderer::breakLines(Layout(), FontStyle(), text, width);
        EXPECT_GT(set.lines.size(), 1);
        EXPECT_EQ(set.lines.join(QString()).remove(u' '), QString(text).remove(u' '));
        const QString joined = set.lines.join(u'\n');
        for (const char *figure : {"12345.67", "2024-03-09 08:05", "-1,234.50", "0.333"})
            if (Renderer::textWidthMm(Layout(), FontStyle(), QString::fromUtf8(figure)) <= width * 0.98)
                EXPECT_TRUE(joined.contains(QString::fromUtf8(figure))) << width << " mm: " << joined.toStdString();
        EXPECT_EQ(set.scale, 1.0);
    }
    const QString codes[] = {QStringLiteral("发票12345678901234567890"), QStringLiteral("金额1234567890.12"),
                             QStringLiteral("卡号80012345678901234567 批号20261231001"), QStringLiteral("12345678901234567890")};
    for (const QString &code : codes)
        for (double width = 4; width <= 40; width += 0.25) {
            SCOPED_TRACE(code.toStdString() + " in " + std::to_string(width));
            const Renderer::Lines set = Renderer::breakLines(Layout(), FontStyle(), code, width);
            EXPECT_EQ(set.scale, 1.0);
            EXPECT_EQ(set.lines.join(QString()).remove(u' '), QString(code).remove(u' '));
            for (qsizetype i = 0; i < set.lines.size(); ++i) {
                const QString &line = set.lines.at(i);
                EXPECT_FALSE(line.isEmpty()) << i;
                EXPECT_LE(Renderer::textWidthMm(Layout(), FontStyle(), line), width) << line.toStdString();
            }
            // A digit run longer than a line fills each line it breaks inside.
            for (qsizetype i = 0; i + 1 < set.lines.size(); ++i)
                if (set.lines.at(i).back().isDigit() && set.lines.at(i + 1).front().isDigit())
                    EXPECT_GT(Renderer::textWidthMm(Layout(), FontStyle(), set.lines.at(i) + set.lines.at(i + 1).left(1)),
                              width * 0.98 - 1e-9) << set.lines.join(u'|').toStdString();
        }
}

// A figure longer than a line starts on the line it comes to and breaks where
// that line is full, after its last separator there when it has one: no piece
// reads as a date or number of its own ("2026-1", "批号" over "202612"). One
// that fits a line, a phone number too, stays whole on one.
TEST_F(ReportEngine, AFigureLongerThanALineBreaksAfterItsSeparators)
{
    FontStyle tenPoint;
    tenPoint.size = 10;
    const double remark = 14 - 2 * 0.8; // a stock line's remark box, inside its margins
    auto set = [&](const QString &text, double width) {
        const QStringList lines = Renderer::breakLines(Layout(), tenPoint, text, width).lines;
        EXPECT_EQ(lines.join(QString()).remove(u' '), QString(text).remove(u' '));
        return lines;
    };
    for (const QString &text : {QStringLiteral("2026-12-31到期"), QStringLiteral("有效期2026-12-31 23:59:59")}) {
        const QStringList lines = set(text, remark);
        for (qsizetype i = 0; i + 1 < lines.size(); ++i)
            EXPECT_FALSE(lines.at(i).back().isDigit() && lines.at(i + 1).front().isDigit()) << lines.join(u'|').toStdString();
    }
    const QStringList batch = set(QStringLiteral("批号20261231001"), remark);
    EXPECT_TRUE(batch.first().startsWith(QStringLiteral("批号2"))) << batch.join(u'|').toStdString();
    const QString phone = QStringLiteral("0571-87654321");
    const double phoneWidth = Renderer::textWidthMm(Layout(), tenPoint, phone) / 0.98 + 0.1;
    EXPECT_TRUE(set(QStringLiteral("电话") + phone, phoneWidth).contains(phone));
}

// The footer's text prints whole: the footer grows and the body ends above it
// on every page.
TEST_F(ReportEngine, ThePageFooterGrowsWithItsText)
{
    Layout l = listLayout(false);
    Band *f = l.band(BandKind::PageFooter);
    f->elements.clear();
    f->expr(QRectF(0, 0, 150, 8), QStringLiteral("地址：[dz]  电话：[dh]"));
    f->expr(QRectF(150, 0, 40, 8), QStringLiteral("第[page]页")).right();
    const QString address = cycled(Seasons, 120);
    const Renderer r(Document::of(l, rows(100), {{QStringLiteral("dz"), address}, {QStringLiteral("dh"), QStringLiteral("0571-87654321")}}));
    ASSERT_GE(r.pageCount(), 3);
    EXPECT_FALSE(anyOverlap(printedBoxes(r)));
    const QString file = pdf("footer.pdf");
    ASSERT_TRUE(r.toPdf(file));
    const QList<PdfText::Word> words = PdfText::words(file);
    EXPECT_TRUE(PdfText::overlapping(words).isEmpty());
    const QStringList pages = PdfText::pages(file);
    int rowsSeen = 0;
    for (const QString &page : pages) {
        EXPECT_TRUE(page.contains(QStringLiteral("0571-87654321")));
        rowsSeen += int(page.count(QStringLiteral("项目")));
    }
    EXPECT_EQ(rowsSeen, 100);
    EXPECT_EQ(PdfText::inReadingOrder(words, Seasons), address.repeated(r.pageCount()));
    for (const PdfText::Word &w : words) EXPECT_LE(w.bottom, (297 - 10) / 25.4 * 72 + 1) << w.text.toStdString();
}

// A header grown by its text leaves too little room for the column header
// above the footer: the column header and the body go to the next page.
TEST_F(ReportEngine, ABandThatDoesNotFitAboveTheFooterGoesToTheNextPage)
{
    Layout l = listLayout(false);
    l.page.paper = Paper::Custom;
    l.page.customSizeMm = QSizeF(210, 93);
    l.page.top = l.page.bottom = 5;
    l.bands.removeIf([](const Band &b) { return b.kind == BandKind::Title; });
    Band &h = l.addBand(BandKind::PageHeader, 10);
    h.expr(QRectF(0, 0, 190, 10), QStringLiteral("姓名：[xm]"));
    // Names whose header ends at every height of the second page.
    for (int length = 600; length <= 1400; length += 40) {
        SCOPED_TRACE(length);
        const QString name = cycled(Stems, length);
        const Renderer r(Document::of(l, rows(30), {{QStringLiteral("xm"), name}}));
        EXPECT_FALSE(anyOverlap(printedBoxes(r)));
        for (const Renderer::Page &page : r.pages())
            for (const Renderer::Placed &pl : page.bands)
                if (pl.band->kind != BandKind::PageFooter)
                    EXPECT_LE(pl.origin.y() + pl.height, 93 - 5 - 8 + 1e-6) << page.number << " " << int(pl.band->kind);
        const QString file = pdf("moved.pdf");
        ASSERT_TRUE(r.toPdf(file));
        const QList<PdfText::Word> words = PdfText::words(file);
        EXPECT_TRUE(PdfText::overlapping(words).isEmpty());
        // Later pages repeat the header cut short.
        EXPECT_TRUE(PdfText::inReadingOrder(words, Stems).startsWith(name));
        EXPECT_EQ(PdfText::text(file).count(QStringLiteral("项目")), 30);
    }
}

// On a receipt page a long title can end just above the footer: the first
// row then goes to the next page, whatever the page header and the title.
TEST_F(ReportEngine, TheFirstRowBelowALongTitleStaysAboveTheFooter)
{
    for (const double header : {0.0, 8.0, 14.0}) {
        Layout l = listLayout(false);
        l.page.paper = Paper::Custom;
        l.page.customSizeMm = QSizeF(241, 93);
        l.page.top = l.page.bottom = 5;
        if (header > 0) l.addBand(BandKind::PageHeader, header).text(QRectF(0, 0, 190, header), QStringLiteral("门诊收费"));
        for (int length = 560; length <= 880; length += 10) {
            SCOPED_TRACE(std::to_string(header) + " mm, " + std::to_string(length));
            l.band(BandKind::Title)->elements.first().text = cycled(Seasons, length);
            const Renderer r(Document::of(l, rows(6)));
            for (const Renderer::Page &page : r.pages())
                for (const Renderer::Placed &pl : page.bands)
                    if (pl.band->kind != BandKind::PageFooter)
                        ASSERT_LE(pl.origin.y() + pl.height, 93 - 5 - 8 + 1e-6) << page.number << " " << int(pl.band->kind);
        }
    }
}

// A title or column header too tall for what is left of the page flows over
// the pages it needs, every character printed, and the column header follows
// the title's real end: never into the footer.
TEST_F(ReportEngine, ATallTitleOrColumnHeaderPrintsWhole)
{
    struct Case {
        BandKind kind;
        int length;
    };
    for (const Case c : {Case{BandKind::Title, 700}, Case{BandKind::Title, 800}, Case{BandKind::Title, 2500},
                         Case{BandKind::ColumnHeader, 900}}) {
        SCOPED_TRACE(std::to_string(int(c.kind)) + " " + std::to_string(c.length));
        Layout l = listLayout(false);
        l.addBand(BandKind::PageHeader, 8).text(QRectF(0, 0, 190, 8), QStringLiteral("门诊日报"));
        const QString text = cycled(Seasons, c.length);
        l.band(c.kind)->elements.first().text = text;
        const Renderer r(Document::of(l, rows(30)));
        for (const Renderer::Page &page : r.pages())
            for (const Renderer::Placed &pl : page.bands)
                if (pl.band->kind != BandKind::PageFooter)
                    EXPECT_LE(pl.origin.y() + pl.height, 297 - 10 - 8 + 1e-6) << page.number << " " << int(pl.band->kind);
        EXPECT_FALSE(anyOverlap(printedBoxes(r)));
        const QString file = pdf("tall.pdf");
        ASSERT_TRUE(r.toPdf(file));
        const QList<PdfText::Word> words = PdfText::words(file);
        EXPECT_TRUE(PdfText::overlapping(words).isEmpty());
        const QString printed = PdfText::inReadingOrder(words, Seasons);
        EXPECT_TRUE(printed.startsWith(text)) << printed.size();
        // It starts on the first page, below the page header.
        EXPECT_EQ(PdfText::find(words, QStringLiteral("门诊日报")).page, 1);
        const auto first = std::find_if(words.begin(), words.end(), [](const PdfText::Word &w) { return w.text.contains(Seasons.at(0)); });
        ASSERT_NE(first, words.end());
        EXPECT_EQ(first->page, 1);
        const QStringList pages = PdfText::pages(file);
        int rowsSeen = 0;
        for (const QString &page : pages) {
            EXPECT_TRUE(page.contains(QStringLiteral("门诊日报")));
            rowsSeen += int(page.count(QStringLiteral("项目")));
        }
        EXPECT_EQ(rowsSeen, 30);
    }
}

// A cut falls between the characters a reader sees: a skin tone stays with its
// hand, a flag whole, a family never ends in a joiner.
TEST_F(ReportEngine, ACutFallsBetweenGraphemes)
{
    const QString clusters[] = {QString::fromUtf8("👍🏽"), QString::fromUtf8("🇨🇳"),
                                QString::fromUtf8("👨\u200d👩\u200d👧\u200d👦"), QString::fromUtf8("é")};
    for (const QString &cluster : clusters) {
        for (const QString &lead : {QString(), QStringLiteral("甲"), QStringLiteral("ab")}) {
            const QString value = lead + cluster.repeated(30);
            for (const double width : {9.0, 10.0, 11.5, 13.0, 17.0, 22.0}) {
                Layout l;
                l.addBand(BandKind::Detail, 5).field(QRectF(0, 0, width, 5), QStringLiteral("bz")).fixed();
                auto rows = std::make_shared<RecordRows>();
                rows->append({{QStringLiteral("bz"), value}});
                const Renderer r(Document::of(l, rows));
                const QString printed = r.pages().first().bands.first().texts[0];
                ASSERT_TRUE(printed.endsWith(QStringLiteral("…"))) << printed.toStdString();
                const QString kept = printed.chopped(1);
                ASSERT_TRUE(value.startsWith(kept));
                QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, value);
                graphemes.setPosition(int(kept.size()));
                EXPECT_TRUE(graphemes.isAtBoundary()) << width << " mm: " << printed.toStdString();
            }
        }
    }
}

// A long list tells its pages as it lays them out; the preview and the
// printer show them in the please-wait box while the layout takes long.
TEST_F(ReportEngine, ALongLayoutShowsItsProgress)
{
    QList<int> told;
    const Renderer r(Document::of(listLayout(true), rows(400, 7)), QDateTime::currentDateTime(),
                     [&](int pages) { told << pages; });
    ASSERT_GE(r.pageCount(), 5);
    QList<int> expected;
    for (int i = 1; i <= r.pageCount(); ++i) expected << i;
    EXPECT_EQ(told, expected);

    PromptScope prompt;
    PleaseWaitBox::instance().Label1()->clear();
    ReportOutput::setProgressDelay(0);
    EXPECT_TRUE(ReportOutput::preview(nullptr, Document::of(listLayout(true), rows(400, 7))));
    ReportOutput::setProgressDelay(400);
    EXPECT_TRUE(PleaseWaitBox::instance().Label1()->text().contains(QStringLiteral("已排"))) << PleaseWaitBox::instance().Label1()->text().toStdString();
    EXPECT_FALSE(PleaseWaitBox::instance().isVisible());
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(prompt->shown[0].kind, QStringLiteral("preview"));
}

// Escape or 取消 in the please-wait box stops a long layout or a long
// rendering within a page: no preview opens, the preview of a stopped
// rendering closes, a stopped print leaves no file, and the box goes away.
TEST_F(ReportEngine, ALongPreviewOrPrintCanBeStopped)
{
    PromptScope prompt;
    ReportOutput::setProgressDelay(0);
    PleaseWaitBox &box = PleaseWaitBox::instance();
    auto escape = [&] { QCoreApplication::postEvent(&box, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier)); };
    auto stopButton = [&] {
        for (QPushButton *b : box.findChildren<QPushButton *>())
            if (b->text() == u"取消") return b;
        return static_cast<QPushButton *>(nullptr);
    };
    const Document doc = Document::of(listLayout(true), rows(4000, 7));
    QElapsedTimer clock;

    // While laying out.
    escape();
    clock.start();
    EXPECT_FALSE(ReportOutput::preview(nullptr, doc));
    EXPECT_LT(clock.elapsed(), 1000);
    EXPECT_TRUE(prompt->shown.isEmpty());
    EXPECT_FALSE(box.isVisible());

    // While painting the preview, by the button.
    prompt->previewPdf = pdf("stopped.pdf");
    prompt->beforePreviewPaint = [&] {
        ASSERT_NE(stopButton(), nullptr);
        QMetaObject::invokeMethod(stopButton(), &QPushButton::click, Qt::QueuedConnection);
    };
    EXPECT_TRUE(ReportOutput::preview(nullptr, doc));
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_FALSE(prompt->previewFinished);
    EXPECT_FALSE(QFile::exists(pdf("stopped.pdf")));
    EXPECT_FALSE(box.isVisible());
    EXPECT_FALSE(stopButton()->isVisible());

    // A print stopped leaves nothing.
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf("printed.pdf"));
    prompt->beforePreviewPaint = {};
    escape();
    EXPECT_FALSE(ReportOutput::print(printer, doc));
    EXPECT_FALSE(QFile::exists(pdf("printed.pdf")));

    // Unstopped, the preview renders every page and the box has no 取消 left.
    prompt->previewPdf = pdf("whole.pdf");
    EXPECT_TRUE(ReportOutput::preview(nullptr, Document::of(listLayout(true), rows(400, 7))));
    EXPECT_TRUE(prompt->previewFinished);
    ReportOutput::setProgressDelay(400);
}

// Runs `act` as soon as the please-wait box is up (shown and modal), in the
// events the work lets through right after showing it: however short the
// work, `act` runs inside it.
class WhenTheBoxShows : public QObject {
public:
    explicit WhenTheBoxShows(std::function<void(PleaseWaitBox &)> act) : act_(std::move(act))
    {
        PleaseWaitBox::instance().installEventFilter(this);
    }
    ~WhenTheBoxShows() override { PleaseWaitBox::instance().removeEventFilter(this); }
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Show)
            QMetaObject::invokeMethod(this, [this] { act_(PleaseWaitBox::instance()); }, Qt::QueuedConnection);
        return false;
    }
    static void escape(PleaseWaitBox &box)
    {
        QKeyEvent key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(&box, &key);
    }

private:
    std::function<void(PleaseWaitBox &)> act_;
};

// Enter in the box of a running layout or rendering neither hides it nor
// hands the keys on: another window's command (a second 打印) does not run
// inside the work, which goes on until Escape stops it.
TEST_F(ReportEngine, TheWaitBoxKeepsTheKeysWhileItWorks)
{
    PromptScope prompt;
    prompt->previewPdf = pdf("kept.pdf");
    ReportOutput::setProgressDelay(0);
    PleaseWaitBox &box = PleaseWaitBox::instance();
    QPushButton other(QStringLiteral("打印"));
    int clicked = 0;
    QObject::connect(&other, &QPushButton::clicked, [&] { ++clicked; });
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));

    QStringList kept;
    const WhenTheBoxShows act([&](PleaseWaitBox &shown) {
        const QString phase = shown.Label1()->text().left(4);
        QTest::keyClick(&shown, Qt::Key_Return);
        QTest::mouseClick(other.windowHandle(), Qt::LeftButton, {}, other.rect().center());
        if (shown.isVisible() && QApplication::activeModalWidget() == &shown) kept << phase;
        if (phase == u"正在打印") WhenTheBoxShows::escape(shown);
    });
    EXPECT_TRUE(ReportOutput::preview(nullptr, Document::of(listLayout(true), rows(4000, 7))));
    ReportOutput::setProgressDelay(400);
    EXPECT_EQ(kept, (QStringList{QStringLiteral("正在排版"), QStringLiteral("正在打印")}));
    EXPECT_EQ(clicked, 0);
    EXPECT_FALSE(prompt->previewFinished);
    EXPECT_FALSE(box.isVisible());
}

// The program's own preview dialog, stopped while it renders its pages or
// while it prints from inside, closes and the program goes on: the next
// preview renders whole. (Aborting the preview's own printer deleted the
// pages the dialog still held: a crash as it closed.)
TEST_F(ReportEngine, TheRealPreviewStopsCleanly)
{
    Prompt::install(nullptr);
    ReportOutput::setProgressDelay(0);
    PleaseWaitBox &box = PleaseWaitBox::instance();
    const Document doc = Document::of(listLayout(true), rows(4000, 7));
    auto dialog = [] {
        for (QWidget *w : QApplication::topLevelWidgets())
            if (auto *d = qobject_cast<QPrintPreviewDialog *>(w); d && d->isVisible()) return d;
        return static_cast<QPrintPreviewDialog *>(nullptr);
    };
    // Escape once the box tells `stopAt`; `open` runs once the dialog shows its pages.
    QString stopAt;
    bool stopped = false;
    std::function<void(QPrintPreviewDialog &)> open;
    QElapsedTimer clock;
    clock.start();
    const WhenTheBoxShows act([&](PleaseWaitBox &shown) {
        if (stopAt.isEmpty() || !shown.Label1()->text().startsWith(stopAt)) return;
        WhenTheBoxShows::escape(shown);
        stopAt.clear();
        stopped = true;
    });
    QTimer watch;
    watch.setInterval(5);
    QObject::connect(&watch, &QTimer::timeout, [&] {
        QPrintPreviewDialog *d = dialog();
        if (!d || box.isVisible()) return;
        if (open) std::exchange(open, {})(*d);
        else if (clock.elapsed() > 60000) d->reject(); // a stop that did not close it
    });
    watch.start();

    stopAt = QStringLiteral("正在生成预览");
    EXPECT_TRUE(ReportOutput::preview(nullptr, doc));
    EXPECT_TRUE(stopped);
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_EQ(dialog(), nullptr);
    EXPECT_FALSE(box.isVisible());

    // Printed from inside the preview (to a file here), stopped.
    stopped = false;
    clock.restart();
    open = [&](QPrintPreviewDialog &d) {
        d.printer()->setOutputFileName(pdf("from-preview.pdf"));
        stopAt = QStringLiteral("正在打印");
        // From the dialog's own loop, as its button does, not inside the watch.
        QMetaObject::invokeMethod(d.findChild<QPrintPreviewWidget *>(), &QPrintPreviewWidget::print, Qt::QueuedConnection);
    };
    EXPECT_TRUE(ReportOutput::preview(nullptr, doc));
    EXPECT_TRUE(stopped);
    EXPECT_LT(clock.elapsed(), 60000);
    EXPECT_FALSE(QFile::exists(pdf("from-preview.pdf")));
    EXPECT_EQ(dialog(), nullptr);

    // Unstopped, every page is there.
    int shown = 0;
    clock.restart();
    open = [&](QPrintPreviewDialog &d) {
        shown = d.findChild<QPrintPreviewWidget *>()->pageCount();
        d.reject();
    };
    EXPECT_TRUE(ReportOutput::preview(nullptr, Document::of(listLayout(true), rows(400, 7))));
    EXPECT_EQ(shown, Renderer(Document::of(listLayout(true), rows(400, 7))).pageCount());
    ReportOutput::setProgressDelay(400);
}

} // namespace
