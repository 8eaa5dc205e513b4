#include "core/report/Format.h"
#include "core/report/Renderer.h"
#include "support/PdfText.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace report;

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

} // namespace
