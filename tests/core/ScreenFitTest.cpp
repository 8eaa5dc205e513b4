// The shared helpers that size boxes, lists and windows to what they show.
#include "core/ui/DateBox.h"
#include "core/ui/GridCells.h"
#include "core/ui/Prompt.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/TextFit.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QStatusBar>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <gtest/gtest.h>

namespace {

// A grid with one narrow column holding `text`, its editor open.
struct NarrowGrid {
    explicit NarrowGrid(const QString &text, QAbstractItemDelegate *delegate = nullptr)
    {
        grid.setColumnCount(2);
        grid.setRowCount(1);
        grid.setItem(0, 0, new QTableWidgetItem(text));
        grid.resize(600, 200);
        if (delegate) grid.setItemDelegateForColumn(0, delegate);
        GridCells::useCellEditors(&grid);
        grid.setColumnWidth(0, 24);
        grid.show();
        grid.setCurrentCell(0, 0);
        grid.edit(grid.model()->index(0, 0));
    }
    template <class Editor> Editor *editor() { return grid.viewport()->findChild<Editor *>(); }
    QTableWidget grid;
};

} // namespace

TEST(ScreenFit, CellEditorIsAsWideAsItsText)
{
    const QString text = QStringLiteral("推拿按摩项目");
    NarrowGrid g(text);
    auto *editor = g.editor<QLineEdit>();
    ASSERT_TRUE(editor);
    EXPECT_GE(editor->width(), editor->fontMetrics().horizontalAdvance(text));
    editor->setText(text + text);
    EXPECT_GE(editor->width(), editor->fontMetrics().horizontalAdvance(text + text));
}

TEST(ScreenFit, DropDownInACellOpensAsWideAsItsLongestEntry)
{
    const QStringList picks{QStringLiteral("推"), QStringLiteral("推拿按摩保健大类项目")};
    NarrowGrid g(QString(), new PickDelegate(picks, nullptr));
    auto *box = g.editor<QComboBox>();
    ASSERT_TRUE(box);
    box->showPopup();
    const int need = box->view()->fontMetrics().horizontalAdvance(picks[1]);
    EXPECT_GE(box->view()->width(), need);
    box->hidePopup();
    delete g.grid.itemDelegateForColumn(0);
}

// After a message box the focus is back on the box that had it, whichever
// window the desktop activates when the box closes.
TEST(ScreenFit, FocusReturnsAfterAMessage)
{
    Prompt::install(nullptr);
    QDialog form;
    auto *first = new QLineEdit(&form);
    auto *second = new QLineEdit(&form);
    auto *l = new QVBoxLayout(&form);
    l->addWidget(first);
    l->addWidget(second);
    QWidget elsewhere;
    form.show();
    elsewhere.show();
    form.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
    second->setFocus();
    // The box closes, and the desktop activates another window meanwhile.
    QTimer::singleShot(0, [&] {
        elsewhere.activateWindow();
        if (QWidget *box = QApplication::activeModalWidget()) box->close();
    });
    Prompt::info(&form, QStringLiteral("赠送成功！"));
    QCoreApplication::processEvents();
    EXPECT_EQ(QApplication::focusWidget(), second);
}

TEST(ScreenFit, PreviewOpensLargeWithThePageAtFullWidth)
{
    QPrinter printer;
    QPrintPreviewDialog dialog(&printer);
    sizePreview(dialog);
    const QRect area = dialog.screen()->availableGeometry();
    EXPECT_LE(dialog.width(), area.width());
    // With the title bar the window manager adds, it still ends on the screen.
    EXPECT_LE(dialog.height() + dialog.style()->pixelMetric(QStyle::PM_TitleBarHeight), area.height());
    EXPECT_GE(dialog.height(), area.height() * 9 / 10);
    auto *view = dialog.findChild<QPrintPreviewWidget *>();
    ASSERT_TRUE(view);
    EXPECT_EQ(view->zoomMode(), QPrintPreviewWidget::FitToWidth);
}

// A dialog shows its whole title, as "修改客人信息" did not.
TEST(ScreenFit, ADialogIsAsWideAsItsTitle)
{
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("修改客人信息与就餐人数"));
    dialog.resize(120, 80);
    int width = 0;
    setDialogRunner([&](QDialog &d) {
        d.show();
        width = d.width();
        d.hide();
        return 0;
    });
    runDialog(dialog);
    setDialogRunner(nullptr);
    EXPECT_GT(width, dialog.fontMetrics().horizontalAdvance(dialog.windowTitle()) + 100);
}

TEST(ScreenFit, TextsAreSizedFromTheirText)
{
    // A small message box shows its whole title.
    QMessageBox box(QMessageBox::Question, QStringLiteral("询问"), QStringLiteral("删除？"));
    TextFit::widenToTitle(&box);
    box.show();
    QString title = QStringLiteral("询问");
    if (!QApplication::applicationDisplayName().isEmpty()) title += QStringLiteral(" — ") + QApplication::applicationDisplayName();
    EXPECT_GT(box.width(), box.fontMetrics().horizontalAdvance(title) + 100);
    box.hide();

    // A box shows the whole bill number, the date box the whole date beside its button.
    QWidget form;
    auto *l = new QHBoxLayout(&form);
    auto *bill = new QLineEdit(QStringLiteral("LS2612140001"), &form);
    TextFit::widenToText(bill);
    auto *date = new DateBox(&form);
    date->setDate(QDate(2026, 12, 14));
    l->addWidget(bill);
    l->addWidget(date);
    l->addStretch(1);
    form.resize(100, 40);
    form.show();
    date->edit()->setFocus();
    QCoreApplication::processEvents();
    const auto shown = [](QLineEdit *e) {
        QStyleOptionFrame opt;
        opt.initFrom(e);
        const int frame = e->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, e);
        return e->width() - 2 * frame - 4 >= e->fontMetrics().horizontalAdvance(e->text());
    };
    EXPECT_TRUE(shown(bill)) << bill->width();
    EXPECT_TRUE(shown(date->edit())) << date->edit()->width();

    // The background title is made smaller until it fits.
    QFont big;
    big.setPointSize(60);
    const QString text = QStringLiteral("Velmora 中医推拿馆管理系统");
    const QFont f = TextFit::fitting(big, text, QSize(600, 400));
    EXPECT_LE(QFontMetrics(f).horizontalAdvance(text), 600);
}

// Wide totals go on to a further line of the status bar rather than widening
// the window, each read whole and none over another.
TEST(ScreenFit, StatusPairsWrapInsteadOfWidening)
{
    QWidget form;
    auto *bar = new QStatusBar(&form);
    auto *l = new QVBoxLayout(&form);
    l->addStretch();
    l->addWidget(bar);
    const QList<QLabel *> values = StatusPairs::add(
        bar, {QStringLiteral("销售合计"), QStringLiteral("吧台合计"), QStringLiteral("厨部合计"), QStringLiteral("其它合计"),
              QStringLiteral("人数合计"), QStringLiteral("发票合计"), QStringLiteral("赠卷合计"), QStringLiteral("优惠合计")});
    for (QLabel *v : values) v->setText(QStringLiteral("-296296296296.3702"));
    form.resize(500, 300);
    form.show();
    QApplication::processEvents();
    EXPECT_LE(form.minimumSizeHint().width(), 500);
    EXPECT_EQ(form.width(), 500);
    QList<QRect> seen;
    for (QLabel *v : values) {
        const QRect r(v->mapTo(&form, QPoint(0, 0)), v->size());
        EXPECT_TRUE(form.rect().contains(r)) << r.x() << "," << r.y() << " " << r.width() << "x" << r.height();
        EXPECT_TRUE(QRect(bar->mapTo(&form, QPoint(0, 0)), bar->size()).contains(r));
        EXPECT_GE(v->width(), v->fontMetrics().horizontalAdvance(v->text()));
        for (const QRect &o : seen) EXPECT_FALSE(o.intersects(r));
        seen << r;
    }
}

// A pick list of long names gives up width to a window that lacks room, and
// its list still opens wide enough to read every entry.
TEST(ScreenFit, PickListOfLongNamesYieldsWidth)
{
    const QString longName = QStringLiteral("颈肩腰腿综合调理推拿加艾灸拔罐刮痧疗程套餐特别长的名字");
    QWidget form;
    auto *box = new QComboBox(&form);
    box->addItems({QStringLiteral("所有"), longName});
    auto *l = new QHBoxLayout(&form);
    l->addWidget(new QLabel(QStringLiteral("挂帐单位"), &form));
    l->addWidget(box);
    TextFit::yieldWidth(box);
    form.resize(300, 60);
    form.show();
    QApplication::processEvents();
    EXPECT_LE(form.minimumSizeHint().width(), 300);
    EXPECT_EQ(form.width(), 300);
    box->showPopup();
    EXPECT_GE(box->view()->width(), box->view()->fontMetrics().horizontalAdvance(longName));
    box->hidePopup();
}
