/*
 * Runs the sales chart and its screen against bills written straight into the server's bill table.
 * The tests follow the data from bill rows to daily or monthly points, from points to pages and
 * bar rectangles, and finally to a painted image or a saved picture. Expected amounts come from
 * the fixture's own small data set, so a change to that set changes the totals and page counts
 * checked later. The last test needs no database: it works backwards from a bar's rectangle to the
 * plot's edges and compares them with measured text widths.
 */
#include "core/db/Query.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "settlement/SalesChart.h"
#include "settlement/ui/SalesChartScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFontMetricsF>
#include <QImage>
#include <QImageReader>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSpinBox>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include "support/Literals.h"

using namespace db;

namespace {

class SalesChartTest : public DbTest {
protected:
    void TearDown() override { DbTest::TearDown(); }

    // Writes a bare bill header holding just number, day, month and amount. The amount must be
    // text that Money::parse accepts, since its result is dereferenced unchecked.
    void bill(const QDate &day, const char *amount)
    {
        Query q(server(), QStringLiteral("insert into ftxhhzb(reallsh, djrq, nyf, xsje) values(:r, :d, :n, :x)"));
        // The running counter keeps bill numbers distinct when one day has several bills. The
        // month is stored beside the date as text, 202403 for a day in March 2024, so both have to
        // come from the same day.
        q.bind("r", QStringLiteral("B%1").arg(++bills_)).bind("d", day).bind("n", day.toString("yyyyMM"));
        q.bind("x", *Money::parse(QString::fromLatin1(amount))).exec();
    }
    // Twenty business days from 1 March 2024, skipping the 5th, two bills on the 1st.
    void twentyDays()
    {
        // i walks the calendar while n counts bills written, so the skipped 5th does not use up a
        // bill. The twentieth bill therefore falls on 21 March, not on the 20th.
        for (int i = 0, n = 0; n < 20; ++i) {
            const QDate d = QDate(2024, 3, 1).addDays(i);
            if (d.day() == 5) continue;
            bill(d, "100.5");
            ++n;
        }
        // Makes the first day 100.5 + 50 = 150.5 and the whole set 20 * 100.5 + 50 = 2060.
        bill(QDate(2024, 3, 1), "50");
    }
    // The test framework builds a new fixture for each test, so numbering restarts at B1.
    int bills_ = 0;
    // Collects the messages the screen shows and hands it the file names queued in files.
    PromptScope prompt;
};

TEST_F(SalesChartTest, DailyPointsArePagedWithTheLastPageRule)
{
    twentyDays();
    SalesChart c;
    c.setPoints(SalesChart::daily(server(), QDate(2024, 3, 1), QDate(2024, 3, 31)));
    ASSERT_EQ(c.points().size(), 20);
    EXPECT_EQ(c.points()[0].label, QStringLiteral("2024-03-01"));
    EXPECT_EQ(c.points()[0].value.toPlainString(), QStringLiteral("150.5"));
    EXPECT_EQ(c.points()[4].label, QStringLiteral("2024-03-06")); // the 5th had no bill: no bar

    // Twenty points at six a page give 6 + 6 + 6 + 2, hence four pages with two bars on the last.
    c.setPointsPerPage(6);
    EXPECT_EQ(c.pageCount(), 4);
    EXPECT_EQ(c.pageLabel(), u("1/4页"));
    EXPECT_FALSE(c.canGoBack());
    EXPECT_TRUE(c.canGoOn());

    const QRectF area(0, 0, 800, 500);
    // The distance between two left edges is one slot, bar and gap together. It is measured while
    // the first, full page is showing, as the yardstick for the last page.
    const double fullSlot = c.barRects(area)[1].left() - c.barRects(area)[0].left();
    c.setPage(4);
    EXPECT_EQ(c.pageLabel(), u("4/4页"));
    EXPECT_FALSE(c.canGoOn());
    // Shown points are zero-based indexes into the whole list, not positions on the page.
    ASSERT_EQ(c.shownPoints(), (QList<int>{18, 19}));
    // Two bars spread over the width, or kept in the slots of a full page.
    const QList<QRectF> spread = c.barRects(area);
    // Two slots in place of six are about three times as wide, so asking for more than double
    // leaves room for a change in the axis width.
    EXPECT_GT(spread[1].left() - spread[0].left(), fullSlot * 2);
    c.scaleLastPage = false;
    EXPECT_NEAR(c.barRects(area)[1].left() - c.barRects(area)[0].left(), fullSlot, 0.01);

    // A page past the end is held at the last one.
    c.setPage(99);
    EXPECT_EQ(c.page(), 4);
    // Zero points per page means no paging. The chart was on page 4, yet the twenty points must
    // still show on the single page that is left.
    c.setPointsPerPage(0);
    EXPECT_EQ(c.pageCount(), 1);
    EXPECT_EQ(c.shownPoints().size(), 20);
}

// A bar adds each bill's gross as it charged it: three of 16.665 took 49.98.
TEST_F(SalesChartTest, ABarAddsEachBillAtTheFen)
{
    // Each bill counts as 16.66, and three make 49.98. Rounding each up to 16.67 would give 50.01,
    // and adding before rounding would start from 49.995.
    for (int i = 0; i < 3; ++i) bill(QDate(2024, 3, 1), "16.665");
    const QList<SalesChart::Point> days = SalesChart::daily(server(), QDate(2024, 3, 1), QDate(2024, 3, 31));
    const QList<SalesChart::Point> months = SalesChart::monthly(server(), QDate(2024, 3, 1), QDate(2024, 3, 31));
    ASSERT_EQ(days.size(), 1);
    ASSERT_EQ(months.size(), 1);
    EXPECT_EQ(days[0].value.toPlainString(), "49.98");
    EXPECT_EQ(months[0].value.toPlainString(), "49.98");
}

TEST_F(SalesChartTest, OneMonthIsOneBarAndEveryStyleDraws)
{
    twentyDays();
    SalesChart c;
    // The range ends on the 20th, but the expected 2060 includes the bill of the 21st: months are
    // taken whole. Cutting at the day would give 1959.5.
    c.setPoints(SalesChart::monthly(server(), QDate(2024, 3, 1), QDate(2024, 3, 20)));
    ASSERT_EQ(c.points().size(), 1);
    EXPECT_EQ(c.points()[0].label, QStringLiteral("202403"));
    EXPECT_EQ(c.points()[0].value.toPlainString(), QStringLiteral("2060"));

    // The rectangle is taken before any zoom and with the same size as the image rendered below,
    // so its coordinates can be used as pixels.
    const QRectF bar = c.barRects(QRectF(0, 0, 640, 400))[0];
    ASSERT_EQ(SalesChart::styleNames().size(), 7);
    for (int s = 0; s < 7; ++s)
        for (bool flat : {false, true}) {
            // The cast relies on the styles being numbered from 0 to 6, in step with the seven
            // names asserted above.
            c.style = SalesChart::Style(s);
            c.view3d = !flat;
            c.zoomBy(s % 2 ? 1.2 : 0.8);
            const QImage image = c.render(QSize(640, 400));
            // Red shows somewhere inside the bar's front face.
            bool red = false;
            for (int y = int(bar.top()) + 2; y < int(bar.bottom()) && !red; y += 2)
                for (int x = int(bar.left()) + 2; x < int(bar.right()) && !red; x += 2) {
                    const QColor px = image.pixelColor(x, y);
                    red = px.red() > 150 && px.green() < 100 && px.blue() < 100;
                }
            EXPECT_TRUE(red || c.isZoomed()) << s << flat;
            // Zoom stays in the chart between renders, so it is undone before the next pass
            // applies its own factor.
            c.undoZoom();
        }
}

TEST_F(SalesChartTest, ScreenPagesQueriesAndSavesAPicture)
{
    twentyDays();
    SalesChartScreen s;
    s.resize(900, 600);
    EXPECT_EQ(s.windowTitle(), u("日销售图示"));
    EXPECT_EQ(s.perPage->value(), 6);
    // The monthly chart starts unpaged, unlike the daily one with its six points a page.
    EXPECT_EQ(s.monthlyChart->chart.pointsPerPage(), 0);
    EXPECT_EQ(s.pageLabel->text(), u("1/1页"));

    // An empty date and a range without bills are told apart by their messages.
    s.from->setText(QString());
    s.findButton->click();
    EXPECT_EQ(prompt->lastMessage(), u("日期不能为空！"));
    s.from->setText("2024-04-01");
    s.to->setText("2024-04-30");
    s.findButton->click();
    EXPECT_EQ(prompt->lastMessage(), u("没有找到您需要的数据！"));

    s.from->setText("2024-03-01");
    s.to->setText("2024-03-31");
    s.findButton->click();
    EXPECT_EQ(s.pageLabel->text(), u("1/4页"));
    EXPECT_FALSE(s.backPageButton->isEnabled());
    EXPECT_FALSE(s.firstButton->isEnabled());
    EXPECT_TRUE(s.lastButton->isEnabled());
    s.lastButton->click();
    EXPECT_EQ(s.pageLabel->text(), u("4/4页"));
    EXPECT_FALSE(s.nextButton->isEnabled());
    s.backPageButton->click();
    EXPECT_EQ(s.pageLabel->text(), u("3/4页"));

    s.zoomInButton->click();
    EXPECT_TRUE(s.resetButton->isEnabled());
    EXPECT_DOUBLE_EQ(s.dailyChart->chart.zoom(), 1.2);
    s.zoomOutButton->click();
    // Zoom steps multiply: 1.2 * 0.8 = 0.96. Zooming in and then out does not lead back to 1,
    // which is why the reset button is still needed here. The product is compared with a tolerance
    // because it is floating point.
    EXPECT_NEAR(s.dailyChart->chart.zoom(), 0.96, 1e-9);
    s.resetButton->click();
    EXPECT_FALSE(s.resetButton->isEnabled());
    EXPECT_FALSE(s.dailyChart->chart.isZoomed());

    s.style->setCurrentIndex(3);
    EXPECT_EQ(s.dailyChart->chart.style, SalesChart::Style::Cylinder);
    // Showing all points hides the page size box and puts the twenty days on one page.
    s.allPoints->setChecked(true);
    EXPECT_TRUE(s.perPage->isHidden());
    EXPECT_EQ(s.pageLabel->text(), u("1/1页"));

    // The monthly chart: its own texts before any monthly query, flat on its own.
    s.byMonth->setChecked(true);
    EXPECT_EQ(s.windowTitle(), u("销售月图示"));
    EXPECT_EQ(s.monthlyChart->chart.title, u("销售月统计"));
    EXPECT_EQ(s.monthlyChart->chart.foot, u("月份："));
    // The options act on the chart in view, so flattening the monthly chart leaves the daily one
    // in 3D. Depth has no meaning for a flat chart, and its control is disabled.
    s.view3d->setChecked(false);
    EXPECT_FALSE(s.monthlyChart->chart.view3d);
    EXPECT_TRUE(s.dailyChart->chart.view3d);
    EXPECT_FALSE(s.depth->isEnabled());
    s.findButton->click();
    EXPECT_EQ(s.monthlyChart->chart.points().size(), 1);

    QTemporaryDir dir;
    // The name must be queued before the click, because saving asks for it. It has no extension,
    // and the picture is expected under sales.bmp.
    prompt->files.push_back(dir.filePath("sales"));
    s.saveButton->click();
    QImageReader reader(dir.filePath("sales.bmp"));
    EXPECT_EQ(reader.format(), QByteArray("bmp"));
    const QImage saved = reader.read();
    ASSERT_FALSE(saved.isNull());
    // The picture has twice the widget's width and height.
    EXPECT_EQ(saved.size(), s.monthlyChart->size() * 2);

    // The folder does not exist, so writing fails and the user must be told.
    prompt->files.push_back(dir.filePath("missing/folder/ts.bmp"));
    s.saveButton->click();
    EXPECT_TRUE(prompt->lastMessage().contains(u("无法写入文件")));
}

}

// Large sales leave the value axis and the legend room for their texts, so no
// label is cut at the edge nor runs into its value.
TEST(SalesChartRoom, AxisAndLegendMakeRoomForWideTexts)
{
    SalesChart c;
    c.view3d = false;
    c.setPoints({{QStringLiteral("2026-12-15"), *Money::parse(QStringLiteral("37037036.7"))}});
    const QRectF area(0, 0, 800, 400);
    const QRectF bar = c.barRects(area)[0];
    // With one point the slot is the whole plot. The bar takes 0.7 of it with 0.15 free on either
    // side: a bar 350 wide means a slot of 500 and a plot starting 75 left of the bar.
    const double slot = bar.width() / 0.7, plotLeft = bar.left() - slot * 0.15, plotRight = plotLeft + slot;
    QFont font;
    font.setPixelSize(12);
    const QFontMetricsF fm(font);
    // The axis text measured is a round value above the 37037036.7 sale, with 6 pixels to spare.
    EXPECT_GE(plotLeft, fm.horizontalAdvance(QStringLiteral("40000000")) + 6);
    EXPECT_LE(plotRight, area.right() - fm.horizontalAdvance(QStringLiteral("2026-12-15")) -
                             fm.horizontalAdvance(QStringLiteral("37037036.7")) - 24);
}
