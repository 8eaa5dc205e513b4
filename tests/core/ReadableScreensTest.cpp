#include "core/ui/CommonUi.h"
#include "core/ui/DataGrid.h"
#include "core/ui/ProgramIcon.h"
#include "core/ui/ScreenHost.h"
#include "core/ui/WorkScreen.h"

#include <QApplication>
#include <QHeaderView>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QTest>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

int textWidth(const QTableWidget &grid, const QString &text)
{
    return grid.fontMetrics().horizontalAdvance(text);
}

} // namespace

// A day and a time read from the server show as the clinic writes them.
TEST(ReadableScreens, GridShowsTimesWithoutTheIsoT)
{
    const QList<DataGrid::Column> columns{{QStringLiteral("djsj"), QStringLiteral("就餐时间")},
                                          {QStringLiteral("djrq"), QStringLiteral("日期")}};
    const std::unique_ptr<QTableWidget> grid(DataGrid::make(nullptr, columns));
    DataGrid::fill(grid.get(), columns,
                   {{{QStringLiteral("djsj"), QDateTime(QDate(2026, 12, 14), QTime(9, 30))},
                     {QStringLiteral("djrq"), QDate(2026, 12, 14)}}});
    EXPECT_EQ(grid->item(0, 0)->text(), QStringLiteral("2026-12-14 09:30:00"));
    EXPECT_EQ(grid->item(0, 1)->text(), QStringLiteral("2026-12-14"));
}

TEST(ReadableScreens, GridColumnsFitTheirContentUpToACapAfterEveryFill)
{
    const QString number = QStringLiteral("RK2612140001234");
    const QString stamp = QStringLiteral("2026-12-14 09:30:00");
    const QList<DataGrid::Column> columns{{QStringLiteral("djh"), QStringLiteral("单号")},
                                          {QStringLiteral("rq"), QStringLiteral("日期")},
                                          {QStringLiteral("bz"), QStringLiteral("备注")}};
    QTableWidget *grid = DataGrid::make(nullptr, columns);
    std::unique_ptr<QTableWidget> owner(grid);
    DataGrid::fill(grid, columns,
                   {{{QStringLiteral("djh"), number}, {QStringLiteral("rq"), stamp},
                     {QStringLiteral("bz"), QString(400, QChar(u'备'))}}});
    EXPECT_GE(grid->columnWidth(0), textWidth(*grid, number));
    EXPECT_GE(grid->columnWidth(1), textWidth(*grid, stamp));
    EXPECT_EQ(grid->columnWidth(2), 320);

    // A grid a screen fills itself, cell by cell, sizes once the fill is over.
    QTableWidget plain(0, 1);
    DataGrid::keepColumnsSized(&plain);
    plain.setRowCount(1);
    plain.setItem(0, 0, new QTableWidgetItem(number + number));
    QApplication::processEvents();
    EXPECT_GE(plain.columnWidth(0), textWidth(plain, number + number));
    // ... and a refill shrinks it again.
    plain.item(0, 0)->setText(QStringLiteral("1"));
    QApplication::processEvents();
    EXPECT_LT(plain.columnWidth(0), textWidth(plain, number));

    // A text typed into a cell sizes its column once the editor has closed.
    plain.show();
    plain.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&plain));
    plain.setCurrentCell(0, 0);
    plain.editItem(plain.item(0, 0));
    auto *editor = plain.viewport()->findChild<QLineEdit *>();
    ASSERT_TRUE(editor);
    ASSERT_EQ(QApplication::focusWidget(), editor);
    editor->setText(number + number);
    QTest::keyClick(editor, Qt::Key_Return);
    // The editor commits and closes from the event loop and the sizing runs in
    // a later pass of it, which a busy machine need not give within 20 ms.
    EXPECT_TRUE(QTest::qWaitFor([&] { return plain.item(0, 0)->text() == number + number; }));
    EXPECT_TRUE(QTest::qWaitFor([&] { return plain.columnWidth(0) >= textWidth(plain, number + number); }))
        << plain.columnWidth(0) << " < " << textWidth(plain, number + number);
}

// A long list's amount column is as wide as its widest figure in any row, not
// only in the rows a size hint samples: no figure shows cut with "…".
TEST(ReadableScreens, AFigureColumnIsAsWideAsItsWidestFigureInAnyRow)
{
    const QList<DataGrid::Column> columns{{QStringLiteral("xhje"), QStringLiteral("消费金额"), true, true},
                                          {QStringLiteral("sl"), QStringLiteral("数量"), true}};
    const std::unique_ptr<QTableWidget> grid(DataGrid::make(nullptr, columns));
    QList<QVariantMap> rows(20000, {{QStringLiteral("xhje"), QStringLiteral("12.3000")}, {QStringLiteral("sl"), 1}});
    rows[1500][QStringLiteral("xhje")] = QStringLiteral("12800.0000");
    rows[15000][QStringLiteral("xhje")] = QStringLiteral("99999999.9900");
    rows[19999][QStringLiteral("sl")] = 1234567;
    DataGrid::fill(grid.get(), columns, rows);
    DataGrid::complete(grid.get());
    for (auto [r, c] : {std::pair{1500, 0}, std::pair{15000, 0}, std::pair{19999, 1}}) {
        const QModelIndex at = grid->model()->index(r, c);
        EXPECT_GE(grid->columnWidth(c), grid->sizeHintForIndex(at).width()) << at.data().toString().toStdString();
    }
}

// A title wider than its values takes its own width: room for a sort arrow
// only in the sorted column, where the arrow is drawn. Otherwise a list of
// bills beside the navigation bar runs over and wraps 手工单号 for nothing.
TEST(ReadableScreens, OnlyTheSortedColumnKeepsRoomForTheArrow)
{
    const QList<DataGrid::Column> columns{{QStringLiteral("sgdh"), QStringLiteral("手工单号")},
                                          {QStringLiteral("rs"), QStringLiteral("人数"), true}};
    const std::unique_ptr<QTableWidget> grid(DataGrid::make(nullptr, columns));
    DataGrid::fill(grid.get(), columns, {{{QStringLiteral("sgdh"), QString()}, {QStringLiteral("rs"), 3}}});
    QHeaderView *h = grid->horizontalHeader();
    ASSERT_TRUE(h->isSortIndicatorShown());
    for (int c : {0, 1}) {
        EXPECT_LT(grid->columnWidth(c), h->sectionSizeHint(c)) << c;
        EXPECT_GT(grid->columnWidth(c), textWidth(*grid, columns[c].title)) << c;
    }
    grid->sortByColumn(0, Qt::AscendingOrder);
    DataGrid::sizeColumnsToContent(grid.get());
    EXPECT_GE(grid->columnWidth(0), h->sectionSizeHint(0));
    EXPECT_LT(grid->columnWidth(1), h->sectionSizeHint(1));
}

// A list is sized once as it is filled: the event loop that then paints it
// (a scroll bar coming, the row numbers widening) sizes it again only where
// titles wrap or the columns no longer fit the grid's width.
TEST(ReadableScreens, AFillSizesTheGridOnceAndAWidthChangeOnlyWhereTitlesWrap)
{
    struct CountingDelegate : QStyledItemDelegate {
        using QStyledItemDelegate::QStyledItemDelegate;
        mutable int asked = 0;
        QSize sizeHint(const QStyleOptionViewItem &o, const QModelIndex &i) const override
        {
            ++asked;
            return QStyledItemDelegate::sizeHint(o, i);
        }
    };
    const QList<DataGrid::Column> columns{{QStringLiteral("djh"), QStringLiteral("单号")},
                                          {QStringLiteral("bz"), QStringLiteral("备注说明文字")}};
    QList<QVariantMap> rows;
    for (int r = 0; r < 150; ++r)
        rows << QVariantMap{{QStringLiteral("djh"), QStringLiteral("RK%1").arg(r, 12, 10, QChar(u'0'))},
                            {QStringLiteral("bz"), QStringLiteral("备注")}};
    QWidget window;
    window.resize(800, 400);
    auto *layout = new QVBoxLayout(&window);
    QTableWidget *grid = DataGrid::make(&window, columns);
    layout->addWidget(grid);
    auto *counting = new CountingDelegate(grid);
    grid->setItemDelegate(counting);
    window.show();
    QApplication::processEvents();

    DataGrid::fill(grid, columns, rows);
    const int once = counting->asked;
    ASSERT_GT(once, 0);
    QApplication::processEvents();
    EXPECT_EQ(counting->asked, once) << "sized again after the fill";

    const struct {
        int width;
        bool wrapped, sizedAgain;
    } cases[] = {
        {700, false, false}, // narrower, the columns still fit
        {150, true, true},   // too narrow: titles take two lines
        {120, true, true},   // narrower still while wrapped: fitted again
        {800, false, true},  // wide again: one line
    };
    for (const auto &c : cases) {
        const int before = counting->asked;
        window.resize(c.width, 400);
        QApplication::processEvents();
        EXPECT_EQ(bool(grid->horizontalHeader()->defaultAlignment() & Qt::TextWordWrap), c.wrapped) << c.width;
        EXPECT_EQ(counting->asked > before, c.sizedAgain) << c.width;
    }
}

TEST(ReadableScreens, PicturesKeepTheirAspectRatio)
{
    QLabel label;
    label.setFixedSize(120, 150);
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::red);
    showPicture(&label, wide);
    const QPixmap shown = label.pixmap();
    EXPECT_EQ(shown.width(), 120);
    EXPECT_EQ(shown.height(), 30);
    EXPECT_FALSE(label.hasScaledContents());
    showPicture(&label, QImage());
    EXPECT_TRUE(label.pixmap().isNull());
}

TEST(ReadableScreens, WorkWindowsCarryTheProgramsIcon)
{
    QMdiArea area;
    ScreenHost host(&area);
    host.open(QStringLiteral("query"), ScreenHost::CloseKind::All,
              [] { return new WorkScreen(QStringLiteral("营业查询")); });
    ASSERT_EQ(area.subWindowList().size(), 1);
    EXPECT_EQ(area.subWindowList().first()->windowIcon().cacheKey(), programIcon().cacheKey());
    EXPECT_FALSE(programIcon().pixmap(16, 16).isNull());
}
