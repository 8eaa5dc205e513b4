// Every registered screen, and every dialog it runs on opening, fits the work
// area of the smallest counter screen with all its controls in view and none
// over another.
#include "app/EveryRight.h"
#include "admin/ui/BasicParametersDialog.h"
#include "clinic/ui/AddChargeLineDialog.h"
#include "clinic/ui/AppointmentScreens.h"
#include "clinic/ui/MedicalRecordEditor.h"
#include "clinic/ui/TechnicianScreens.h"
#include "frontdesk/ui/CashierDiscountDialog.h"
#include "frontdesk/ui/FrontCashierScreen.h"
#include "frontdesk/ui/PackageEditorDialog.h"
#include "frontdesk/ui/TableBoardScreen.h"
#include "inventory/ui/GoodsEditorDialog.h"
#include "inventory/ui/LineEditDialog.h"
#include "inventory/ui/StockDocEditor.h"
#include "inventory/ui/StockLimitsDialog.h"
#include "inventory/ui/StockListScreen.h"
#include "inventory/ui/SupplierEditorDialog.h"
#include "settlement/PaymentMethod.h"
#include "settlement/ui/ConfirmCheckoutDialog.h"
#include "app/ui/AllScreens.h"
#include "app/ui/MainWindow.h"
#include "app/ui/NavigationBar.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/ui/DataGrid.h"
#include "core/ui/GridExport.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"
#include "core/ui/ScreenRegistry.h"
#include "core/ui/TextFit.h"
#include "core/ui/WorkScreen.h"
#include "support/DbFixture.h"
#include "support/FakeDesktop.h"
#include "support/ScriptedPrompt.h"
#include "support/SheetAsShown.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QHeaderView>
#include <QTableView>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>
#include <algorithm>
#include <climits>
#include <functional>
#include <memory>

namespace {

// The smallest screen a clinic has: every control of every screen in view,
// beside the navigation bar.
const QSize kWorkArea(1024, 768);
// The usual counter screen: there, lists of a few columns read whole.
const QSize kWideArea(1366, 768);

class ScreensFitTest : public DbTest {
protected:
    void TearDown() override
    {
        setDialogRunner(nullptr);
        ScreenRegistry::clear();
        DbTest::TearDown();
    }
};

// The visible controls of `form` that reach outside `room` (in `form`'s window).
QStringList outside(QWidget *form, const QRect &room)
{
    QStringList out;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!w->isVisibleTo(form) || w->size().isEmpty() || w->isWindow() || w->inherits("QMdiSubWindow") || w->inherits("QScrollBar")) continue;
        // A control inside a scrolled view is reached by scrolling that view.
        bool scrolled = false;
        for (QWidget *p = w->parentWidget(); p && p != form; p = p->parentWidget())
            if (p->inherits("QAbstractScrollArea") && p != w->parentWidget()) scrolled = true;
        if (scrolled || (w->parentWidget() && w->parentWidget()->objectName() == u"qt_scrollarea_viewport")) continue;
        const QRect r(w->mapTo(form->window(), QPoint(0, 0)), w->size());
        // A caption or total squeezed below its text is cut.
        if (auto *l = qobject_cast<QLabel *>(w); l && !l->wordWrap() && !l->text().isEmpty() && l->width() < l->minimumSizeHint().width())
            out << QStringLiteral("QLabel \"%1\" cut to %2 of %3").arg(l->text()).arg(l->width()).arg(l->minimumSizeHint().width());
        if (!room.contains(r))
            out << QStringLiteral("%1 \"%2\" at %3,%4 %5x%6")
                       .arg(QString::fromLatin1(w->metaObject()->className()), w->property("text").toString())
                       .arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
    }
    return out;
}

// The controls of `form` that lie over one another. A control here is what a
// user reads or works (a caption, a box, a button, a list); the parts a
// control is made of and what a scrolled view holds are the control's own.
QStringList overlapping(QWidget *form)
{
    const auto isControl = [](const QWidget *w) {
        return qobject_cast<const QLabel *>(w) || qobject_cast<const QAbstractButton *>(w)
               || qobject_cast<const QLineEdit *>(w) || qobject_cast<const QComboBox *>(w)
               || qobject_cast<const QAbstractSpinBox *>(w) || qobject_cast<const QAbstractScrollArea *>(w)
               || qobject_cast<const QTabBar *>(w);
    };
    QList<std::pair<QWidget *, QRect>> controls;
    for (QWidget *w : form->findChildren<QWidget *>()) {
        if (!isControl(w) || !w->isVisibleTo(form) || w->size().isEmpty() || w->isWindow()) continue;
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != form && !part; p = p->parentWidget())
            part = isControl(p) || p->isWindow();
        if (part) continue;
        controls.append({w, QRect(w->mapTo(form, QPoint(0, 0)), w->size())});
    }
    const auto name = [](const QWidget *w) {
        const QString text = w->property("text").toString();
        return QString::fromLatin1(w->metaObject()->className()) + (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
    };
    QStringList out;
    for (int i = 0; i < controls.size(); ++i)
        for (int j = i + 1; j < controls.size(); ++j)
            if (controls[i].second.intersects(controls[j].second))
                out << QStringLiteral("%1 over %2").arg(name(controls[i].first), name(controls[j].first));
    return out;
}

// The boxes of `form` to type into that hold fewer than five figures.
QStringList narrowBoxes(QWidget *form)
{
    QStringList out;
    for (QLineEdit *e : form->findChildren<QLineEdit *>())
        if (e->isVisibleTo(form) && !e->isReadOnly() && !e->parentWidget()->inherits("QComboBox")
            && !e->parentWidget()->inherits("QAbstractSpinBox")
            && e->width() < e->fontMetrics().horizontalAdvance(QStringLiteral("00000")))
            out << QStringLiteral("a box %1 wide").arg(e->width());
    return out;
}

QRect roomOf(QWidget *w)
{
    return QRect(w->mapTo(w->window(), QPoint(0, 0)), w->size());
}

// PastTheFen: everyday rows whose stored amounts run past the fen, as older
// rows and sums keep them.
enum class FitData { None, Wide, Everyday, PastTheFen };

// Puts three rows into every table of the server with today's date: with long
// names and large amounts, so that lists and their totals come out wide, or
// with names and amounts as a clinic has them.
void fill(db::Database &db, FitData rows)
{
    enum class Kind { Skip, Name, Day, Whole, Amount, Flag };
    const bool pg = db.engine() == db::Engine::PostgreSQL;
    const bool wide = rows == FitData::Wide;
    const QString name = wide ? QStringLiteral("颈肩腰腿综合调理推拿加艾灸拔罐刮痧疗程套餐特别长的名字") : QStringLiteral("全身推拿");
    const Money amount = *Money::parse(wide                           ? QStringLiteral("9876543210.1234")
                                       : rows == FitData::PastTheFen ? QStringLiteral("1288.3456")
                                                                     : QStringLiteral("1288.5"));
    for (const QString &table : db.handle().tables()) {
        if (table == u"schema_version") continue;
        QList<std::pair<QString, Kind>> cols;
        if (pg) {
            db::Query q(db, QStringLiteral("select column_name, udt_name, is_identity from information_schema.columns "
                                           "where table_schema = current_schema() and table_name = :t"));
            q.bind("t", table).exec();
            while (q.next()) {
                const QString t = q.text("udt_name");
                const Kind k = q.text("is_identity") == u"YES"       ? Kind::Skip
                               : t == u"citext"                      ? Kind::Name
                               : t.startsWith(u"int")                ? Kind::Whole
                               : t == u"numeric" || t == u"float8"   ? Kind::Amount
                               : t == u"bool"                        ? Kind::Flag
                               : t == u"bytea"                       ? Kind::Skip
                                                                     : Kind::Day;
                cols << std::pair{q.text("column_name"), k};
            }
        } else {
            db::Query q(db, QStringLiteral("select sql from sqlite_master where name = :t"));
            q.bind("t", table).exec();
            const QString create = q.next() ? q.text("sql").toLower() : QString();
            db::Query info(db, QStringLiteral("pragma table_info(\"%1\")").arg(table));
            info.exec();
            while (info.next()) {
                const QString c = info.text("name"), t = info.text("type").toLower();
                const bool nocase = create.contains(QRegularExpression(QStringLiteral("\\b%1\\s+text\\s+collate\\s+nocase").arg(c)));
                const Kind k = t == u"integer" && info.integer("pk") ? Kind::Skip
                               : t == u"integer"                      ? Kind::Whole
                               : t == u"real" || t == u"numeric"      ? Kind::Amount
                               : t == u"blob"                         ? Kind::Skip
                               : nocase                               ? Kind::Name
                                                                      : Kind::Day;
                cols << std::pair{c, k};
            }
        }
        QStringList names, marks;
        for (const auto &[c, k] : cols)
            if (k != Kind::Skip) names << c, marks << QStringLiteral(":") + c;
        if (names.isEmpty()) continue;
        for (int i = 0; i < 3; ++i) {
            db::Query ins(db, QStringLiteral("insert into %1(%2) values(%3)").arg(table, names.join(u','), marks.join(u',')));
            for (const auto &[c, k] : cols) {
                switch (k) {
                case Kind::Skip: break;
                case Kind::Name: ins.bind(c, name + QString::number(i)); break;
                case Kind::Day:
                    // SQLite keeps days and times alike as text: a day in the first row, times of it after.
                    if (i == 0) ins.bind(c, QDate::currentDate());
                    else ins.bind(c, QDateTime(QDate::currentDate(), QTime(11 + i, 0)));
                    break;
                case Kind::Whole: ins.bind(c, i + 1); break;
                case Kind::Amount: ins.bind(c, amount); break;
                case Kind::Flag: ins.bind(c, false); break;
                }
            }
            try {
                ins.exec();
            } catch (const std::exception &) {
                // A key or check the table keeps: the rows it took are wide enough.
            }
        }
    }
}

// Presses the buttons that load a screen's list.
void query(QWidget *screen)
{
    for (QPushButton *b : screen->findChildren<QPushButton *>())
        if (b->isVisibleTo(screen) && b->isEnabled() && b->text().startsWith(QStringLiteral("查询"))) {
            b->click();
            QCoreApplication::processEvents();
        }
    // A list that waits for a choice (a unit, a bill) loads its rows once one is made.
    for (QComboBox *c : screen->findChildren<QComboBox *>())
        if (c->isVisibleTo(screen) && c->isEnabled() && c->count() > 0 && c->currentIndex() < 0) {
            c->setCurrentIndex(0);
            emit c->activated(0);
            QCoreApplication::processEvents();
        }
    // A new text asks each layout up the chain in turn; grids size their
    // columns once the loop is back.
    for (int i = 0; i < 4; ++i) {
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
        QCoreApplication::processEvents();
    }
}

// A column title or caption that names an amount, a unit price or a
// quantity; amounts and prices show two decimals (a price may keep more), and
// every figure lines up on the right.
enum class Figure { Other, Amount, Price, Quantity };
Figure figureOf(const QString &caption)
{
    static const QRegularExpression quantity(QStringLiteral("数量|次数|人数|积分|折|率|库存上限|库存下限|序号|编号|单号|号码|电话|卡号"));
    static const QRegularExpression price(QStringLiteral("单价|进价|售价|价格"));
    static const QRegularExpression amount(QStringLiteral("金额|余额|合计|提成|应收|实收|欠款|费|收入|充值|找零|应找|收到"));
    if (caption.contains(price)) return Figure::Price;
    if (caption.contains(QRegularExpression(QStringLiteral("数量|次数|人数")))) return Figure::Quantity;
    if (caption.contains(quantity)) return Figure::Other;
    return caption.contains(amount) ? Figure::Amount : Figure::Other;
}

// The figures of `screen` shown otherwise: in its grids by their column
// titles, in its labels and read-only boxes by the caption on their left.
QStringList figuresShownOtherwise(QWidget *screen)
{
    static const QRegularExpression number(QStringLiteral("^-?[0-9]+(\\.[0-9]+)?$"));
    static const QRegularExpression fen(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
    static const QRegularExpression priced(QStringLiteral("^-?[0-9]+\\.[0-9]{2,4}$"));
    const auto wrongText = [&](Figure f, const QString &t) {
        return number.match(t).hasMatch() && ((f == Figure::Amount && !fen.match(t).hasMatch())
                                              || (f == Figure::Price && !priced.match(t).hasMatch()));
    };
    QStringList out;
    for (QTableView *g : screen->findChildren<QTableView *>()) {
        if (!g->isVisibleTo(screen) || !g->model()) continue;
        const QAbstractItemModel *m = g->model();
        for (int c = 0; c < m->columnCount(); ++c) {
            if (g->isColumnHidden(c)) continue;
            const QString title = m->headerData(c, Qt::Horizontal).toString();
            const Figure f = figureOf(title);
            if (f == Figure::Other) continue;
            for (int r = 0; r < std::min(m->rowCount(), 3); ++r) {
                const QModelIndex i = m->index(r, c);
                const QString t = i.data().toString().trimmed();
                if (!number.match(t).hasMatch()) continue;
                if (wrongText(f, t)) out << QStringLiteral("%1 shows %2").arg(title, t);
                if (!(Qt::Alignment(i.data(Qt::TextAlignmentRole).toInt()) & Qt::AlignRight))
                    out << QStringLiteral("%1 %2 not on the right").arg(title, t);
                break;
            }
        }
    }
    // A label or a box showing a figure, and the caption nearest on its left.
    QList<QWidget *> shown;
    for (QLabel *l : screen->findChildren<QLabel *>()) shown << l;
    for (QLineEdit *e : screen->findChildren<QLineEdit *>())
        if (e->isReadOnly()) shown << e;
    for (QWidget *w : shown) {
        if (!w->isVisibleTo(screen)) continue;
        const QString t = w->property("text").toString().trimmed();
        if (!number.match(t).hasMatch()) continue;
        const QRect r(w->mapTo(screen, QPoint(0, 0)), w->size());
        const QLabel *caption = nullptr;
        int nearest = INT_MAX;
        for (QLabel *l : screen->findChildren<QLabel *>()) {
            if (l == w || !l->isVisibleTo(screen) || l->text().isEmpty()) continue;
            const QRect c(l->mapTo(screen, QPoint(0, 0)), l->size());
            if (c.right() > r.left() + 2 || std::abs(c.center().y() - r.center().y()) > r.height() / 2) continue;
            if (r.left() - c.right() < nearest) nearest = r.left() - c.right(), caption = l;
        }
        if (caption && wrongText(figureOf(caption->text()), t))
            out << QStringLiteral("%1 shows %2").arg(caption->text(), t);
    }
    return out;
}

} // namespace

// Opens every registered screen (or those named), and with rows presses its
// 查询 and makes the first choice of its lists, checking that it and every
// dialog it runs fit the work area; on the wide screen, everyday rows show in
// their grids without a sideways scroll.
void everyScreenFits(FitData rows, const QStringList &only = {}, const QSize &workArea = kWorkArea)
{
    const bool loaded = rows != FitData::None;
    PromptScope prompt;
    QStringList dialogs;
    setDialogRunner([&dialogs, workArea](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        const QSize s = d.frameGeometry().size();
        if (s.width() > workArea.width() || s.height() > workArea.height())
            dialogs << QStringLiteral("%1 %2x%3").arg(d.windowTitle()).arg(s.width()).arg(s.height());
        for (const QString &o : outside(&d, d.rect()) + overlapping(&d)) dialogs << d.windowTitle() + QStringLiteral(": ") + o;
        d.hide();
        return int(QDialog::Rejected);
    });
    registerAllScreens();
    MainWindow w;
    grantEveryItem(w);
    // Signed in, so that the window stays open for the whole round.
    w.setLoginHandler([](MainWindow &) { Session::current().LoginSucceeded = true; });
    DataGrid::keepEveryGridSized(*qApp);
    TextFit::keepPickListsInRoom(*qApp);
    w.resize(workArea);
    // With what the default hides shown, as a full installation has it: the
    // navigation bar narrows the work area, and screens show their hidden boxes.
    Settings::instance().ShowHiddenFunctions = true;
    w.showHiddenFunctions(true);
    w.show();
    QCoreApplication::processEvents();
    // The side buttons and the bar narrowed for the screens still read whole.
    for (QWidget *pane : {w.sidePanel(), static_cast<QWidget *>(w.navigationBar())})
        for (QPushButton *b : pane->findChildren<QPushButton *>())
            if (b->isVisibleTo(pane) && b->fontMetrics().horizontalAdvance(b->text()) + 8 > b->width())
                dialogs << QStringLiteral("button \"%1\" cut to %2").arg(b->text()).arg(b->width());
    int seen = 0;
    for (const QString &key : only.isEmpty() ? ScreenRegistry::names() : only) {
        w.openScreen(key, key, ScreenHost::CloseKind::All);
        WorkScreen *screen = w.host()->find(key);
        if (!screen) continue;
        QCoreApplication::processEvents();
        if (loaded) {
            // A 查询 that opens another screen closes this one.
            const QPointer<WorkScreen> alive(screen);
            query(screen);
            if (!alive) continue;
        }
        QMdiArea *area = w.area();
        const QRect room = roomOf(area->viewport());
        QStringList wrong = outside(screen, room) + overlapping(screen);
        // Names as a clinic has them leave every box room for a code.
        if (rows != FitData::Wide) wrong += narrowBoxes(screen);
        if (QWidget *sub = screen->parentWidget(); sub && !room.contains(roomOf(sub)))
            wrong.prepend(QStringLiteral("frame %1x%2").arg(sub->width()).arg(sub->height()));
        if (area->horizontalScrollBar()->isVisible()) wrong.prepend(QStringLiteral("scrolls sideways"));
        // Column titles are words of the clinic, not field names.
        static const QRegularExpression fieldName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        for (QTableView *g : screen->findChildren<QTableView *>())
            for (int c = 0; c < g->model()->columnCount(); ++c)
                if (const QString t = g->model()->headerData(c, Qt::Horizontal).toString();
                    !g->isColumnHidden(c) && fieldName.match(t).hasMatch())
                    wrong << QStringLiteral("a column titled %1").arg(t);
        // A list of a few columns reads whole; a wider one may scroll.
        if (rows == FitData::Everyday && workArea == kWideArea)
            for (QTableView *g : screen->findChildren<QTableView *>()) {
                const int columns = g->horizontalHeader()->count() - g->horizontalHeader()->hiddenSectionCount();
                if (g->isVisibleTo(screen) && columns <= 15 && g->model()->rowCount() && g->horizontalScrollBar()->isVisible())
                    wrong << QStringLiteral("a grid of %1 columns scrolls sideways").arg(columns);
            }
        // Every amount shows two decimals and every figure lines up on the right.
        if (rows == FitData::Everyday && workArea == kWorkArea) wrong += figuresShownOtherwise(screen);
        EXPECT_TRUE(w.isVisible()) << qPrintable(key);
        EXPECT_TRUE(wrong.isEmpty()) << qPrintable(key) << " " << qPrintable(screen->windowTitle()) << ":\n  "
                                     << qPrintable(wrong.mid(0, 8).join(QStringLiteral("\n  ")));
        w.host()->closeOthers(ScreenHost::CloseKind::All);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++seen;
    }
    if (only.isEmpty()) EXPECT_GT(seen, 40);
    else EXPECT_EQ(seen, only.size());
    EXPECT_TRUE(dialogs.isEmpty()) << qPrintable(dialogs.join(QStringLiteral("\n")));
}

TEST_F(ScreensFitTest, EveryScreenAndItsOpeningDialogsFitTheWorkArea)
{
    everyScreenFits(FitData::None);
}

TEST_F(ScreensFitTest, ScreensFitWithWideRowsAndTotalsListed)
{
    fill(server(), FitData::Wide);
    everyScreenFits(FitData::Wide);
}

TEST_F(ScreensFitTest, EverydayRowsShowWithoutScrollingSideways)
{
    fill(server(), FitData::Everyday);
    everyScreenFits(FitData::Everyday);
    everyScreenFits(FitData::Everyday, {}, kWideArea);
}

// Settled bills as the counter leaves them: the lists of bills to reprint or
// repay show every column, the last (手工单号) too, beside the navigation bar.
TEST_F(ScreensFitTest, SettledBillListsShowEveryColumn)
{
    db::Query(server(), QStringLiteral("insert into qddwb(dwbh, dwmc, zkd) values('001', '城东推拿养生会所', 10)")).exec();
    const char *methods[] = {"签单", "欠款结帐", "现金结帐"};
    for (int i = 0; i < 3; ++i) {
        db::Query q(server(), QStringLiteral(
            "insert into ftxhhzb(fjh, fjmc, zdlsh, sgdh, rs, djsj, djrq, xsje, zkhje, zhsxsje, btje, cbje, qtje, zjje, "
            "sgsryhje, fpje, jzfs, jzsj, reallsh, khkh) values('A01', '一号推拿房', :n, 'SG20261215-01', 2, :t, :d, "
            ":a, :a, :a, 0, :a, 0, 0, 0, 0, :m, :t, :n, '001')"));
        q.bind("n", QStringLiteral("XH20261215000%1").arg(i))
            .bind("t", QDateTime(QDate::currentDate(), QTime(14, 3, 22)))
            .bind("d", QDate::currentDate())
            .bind("a", *Money::parse(QStringLiteral("1288.5")))
            .bind("m", QString::fromUtf8(methods[i]))
            .exec();
    }
    const QStringList lists{QStringLiteral("TFormzdbdy"), QStringLiteral("TFormqdbj"), QStringLiteral("TFormqkbj")};
    everyScreenFits(FitData::Everyday, lists);
    everyScreenFits(FitData::Everyday, lists, kWideArea);
}

namespace {

// The controls of `form` that Tab reaches, in Tab order: the parts of a
// control (a combo's box, a list's cells) and what another window holds are
// not counted.
QList<QWidget *> tabChain(QWidget *form)
{
    QList<QWidget *> out;
    for (QWidget *w = form->nextInFocusChain(); w && w != form; w = w->nextInFocusChain()) {
        if (!form->isAncestorOf(w) || w->window() != form->window() || !w->isVisible() || !w->isEnabled()
            || !(w->focusPolicy() & Qt::TabFocus) || w->focusProxy())
            continue;
        bool part = false;
        for (QWidget *p = w->parentWidget(); p && p != form && !part; p = p->parentWidget())
            part = qobject_cast<QComboBox *>(p) || qobject_cast<QAbstractSpinBox *>(p) || qobject_cast<QAbstractItemView *>(p);
        if (!part) out << w;
    }
    return out;
}

// The Tab steps of `form` against its reading order: top to bottom, left to
// right within a row. A step up is a step into a column further right (the
// buttons beside a form); any other step up, or a step left within a row, is
// out of order.
QStringList tabOutOfOrder(QWidget *form)
{
    const auto name = [](const QWidget *w) {
        const QString text = w->property("text").toString();
        return QString::fromLatin1(w->metaObject()->className()) + (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
    };
    const QList<QWidget *> chain = tabChain(form);
    QStringList out;
    for (qsizetype i = 1; i < chain.size(); ++i) {
        const QRect a = roomOf(chain[i - 1]), b = roomOf(chain[i]);
        const int overlap = std::min(a.bottom(), b.bottom()) - std::max(a.top(), b.top());
        const bool sameRow = overlap >= std::min(a.height(), b.height()) / 2;
        const bool inOrder = sameRow ? b.center().x() > a.center().x()
                                     : b.center().y() > a.center().y() || b.left() >= a.right() - 2;
        if (!inOrder) out << QStringLiteral("%1 → %2").arg(name(chain[i - 1]), name(chain[i]));
    }
    return out;
}

// Runs `check` on every registered screen once its 查询 ran, and on every
// dialog it runs on opening or on that 查询.
void forEveryScreenAndDialog(const std::function<void(const QString &, QWidget *)> &check)
{
    PromptScope prompt;
    setDialogRunner([&check](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        check(d.windowTitle(), &d);
        d.hide();
        return int(QDialog::Rejected);
    });
    registerAllScreens();
    MainWindow w;
    grantEveryItem(w);
    w.setLoginHandler([](MainWindow &) { Session::current().LoginSucceeded = true; });
    DataGrid::keepEveryGridSized(*qApp);
    TextFit::keepPickListsInRoom(*qApp);
    w.resize(kWorkArea);
    Settings::instance().ShowHiddenFunctions = true;
    w.showHiddenFunctions(true);
    w.show();
    QCoreApplication::processEvents();
    int seen = 0;
    for (const QString &key : ScreenRegistry::names()) {
        w.openScreen(key, key, ScreenHost::CloseKind::All);
        WorkScreen *screen = w.host()->find(key);
        if (!screen) continue;
        QCoreApplication::processEvents();
        const QPointer<WorkScreen> alive(screen);
        query(screen);
        if (!alive) continue;
        check(key + QStringLiteral(" ") + screen->windowTitle(), screen);
        w.host()->closeOthers(ScreenHost::CloseKind::All);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ++seen;
    }
    EXPECT_GT(seen, 40);
}

} // namespace

// Tab goes through every screen and dialog in the order it reads, but for the
// few named here.
TEST_F(ScreensFitTest, TabFollowsTheReadingOrderOfEveryScreenAndDialog)
{
    // 其它参数设置 is a board of separate boxes: Tab finishes a box (its list,
    // 新增, 删除, 保存) before it goes on to the next box of the board.
    // 电子病历信息 takes its particulars in the paper record's order, which
    // Enter walks (日期, 卡号, 姓名 … 邮政编码); the 选择 and >>> beside them
    // come after that order.
    const QStringList exceptions{QStringLiteral("s_qtcs"), QStringLiteral("电子病历信息")};
    fill(server(), FitData::Everyday);
    QStringList wrong;
    forEveryScreenAndDialog([&](const QString &name, QWidget *form) {
        if (exceptions.contains(name.section(u' ', 0, 0))) return;
        const QStringList steps = tabOutOfOrder(form);
        if (!steps.isEmpty()) wrong << name + QStringLiteral(":\n    ") + steps.join(QStringLiteral("\n    "));
    });
    // The editors the screens open on a command, each on its own.
    const std::function<QDialog *()> editors[] = {
        [] { return new StockDocEditor(StockDocKind::In); },
        [] { return new StockDocEditor(StockDocKind::Out); },
        [] { return new LineEditDialog; },
        [] { return new OpeningStockDialog; },
        [] { return new LimitsEntryDialog; },
        [] { return new GoodsEditorDialog; },
        [] { return new SupplierEditorDialog; },
        [] { return new AppointmentEditorDialog; },
        [] { return new TechnicianEditorDialog; },
        [] { return new AddChargeLineDialog(QStringLiteral("总店"), nullptr); },
        [] { return new PackageEditorDialog; },
        [] { return new CashierDiscountDialog; },
        [] { return new BasicParametersDialog; },
        [] { return new MedicalRecordEditor; },
    };
    for (const auto &make : editors) {
        std::unique_ptr<QDialog> d(make());
        d->show();
        QCoreApplication::processEvents();
        if (exceptions.contains(d->windowTitle())) continue;
        if (const QStringList steps = tabOutOfOrder(d.get()); !steps.isEmpty())
            wrong << d->windowTitle() + QStringLiteral(":\n    ") + steps.join(QStringLiteral("\n    "));
    }
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(QStringLiteral("\n")));
}

namespace {

// What is wrong with F1 pressed in `form`: no help shown, or not the form's
// own topic where it has one.
QStringList helpMissing(const QString &name, QWidget *form)
{
    if (Help::browser()) Help::browser()->window()->close();
    QWidget *at = form->isAncestorOf(QApplication::focusWidget()) ? QApplication::focusWidget() : form;
    QTest::keyClick(at, Qt::Key_F1);
    const int topic = Help::topicAt(form);
    if (!Help::browser() || !Help::browser()->window()->isVisible()) return {name + QStringLiteral(": no help")};
    if (topic && !Help::browser()->toPlainText().contains(Help::title(topic)))
        return {name + QStringLiteral(": not at its topic %1").arg(topic)};
    return {};
}

} // namespace

// F1 in every screen and dialog shows the help, at the screen's own topic
// where it has one.
TEST_F(ScreensFitTest, F1ShowsHelpInEveryScreenAndDialog)
{
    QStringList wrong;
    forEveryScreenAndDialog([&](const QString &name, QWidget *form) { wrong << helpMissing(name, form); });
    if (Help::browser()) Help::browser()->window()->close();
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(QStringLiteral("\n")));
}

// The front desk's dialogs that open only on a chosen table or bill: 开台 on
// a free table and 录入消费数据 on an occupied one from the table board, and
// 消费结帐 on the table the cashier chose. Tab follows their reading order and
// F1 shows their help.
TEST_F(ScreensFitTest, TabAndF1InTheDialogsOfAChosenTableOrBill)
{
    db::Query(server(), QStringLiteral("insert into ftlxb(ftlx) values('大厅')")).exec();
    db::Query(server(), QStringLiteral("insert into ftb(xh, fjh, fjmc, fjzt, ftlx, edrs, zdlsh, sgdh, xhrs, fwy, rq, djsj) values"
                                       "(1, 'A1', 'A1 大厅', '空闲', '大厅', 8, '', '', 0, '', :d, :t),"
                                       "(2, 'A2', 'A2 大厅', '占用', '大厅', 8, 'ZDA2', 'SA2', 2, '小王', :d, :t)"))
        .bind("d", QDate::currentDate())
        .bind("t", QDateTime(QDate::currentDate(), QTime(12, 0)))
        .exec();
    db::Query(server(), QStringLiteral("insert into ftxhmxlsb(xh, fjh, fjmc, zdlsh, reallsh, sgdh, rs, djsj, djrq, czy, xmmc, xmmcbz, "
                                       "pyjsm, sl, yfhdj, xsje, zkd, zkhje, zkdj, fwy, dyf, dw, dl, xl) values(1, 'A2', 'A2 大厅', "
                                       "'ZDA2', 'ZDA2', 'SA2', 2, :t, :d, 'kvq', '全身推拿', '全身推拿', 'QSTN', 1, :p, :p, 10, :p, :p, "
                                       "'小王', '否', '次', '厨部', '推拿')"))
        .bind("d", QDate::currentDate())
        .bind("t", QDateTime(QDate::currentDate(), QTime(12, 5)))
        .bind("p", *Money::parse(QStringLiteral("128")))
        .exec();

    PromptScope prompt;
    QStringList seen, wrong;
    setDialogRunner([&](QDialog &d) {
        d.show();
        QCoreApplication::processEvents();
        seen << d.windowTitle();
        const auto check = [&](const QString &name) {
            if (const QStringList steps = tabOutOfOrder(&d); !steps.isEmpty())
                wrong << name + QStringLiteral(":\n    ") + steps.join(QStringLiteral("\n    "));
            wrong << helpMissing(name, &d);
        };
        check(d.windowTitle());
        // Each kind of method shows boxes of its own; the invoice amount and
        // the rate (shown once 手动折扣 took its password) are shown too.
        if (auto *c = qobject_cast<ConfirmCheckoutDialog *>(&d)) {
            c->invoiceCheck()->setChecked(true);
            c->rateBox()->show();
            c->rateHint()->show();
            for (const int method : {PaymentMethod::Cash, PaymentMethod::StoredValueCard, PaymentMethod::OtherCard,
                                     PaymentMethod::CashAndVoucher, PaymentMethod::CreditAccount}) {
                c->selectMethod(method);
                QCoreApplication::processEvents();
                check(d.windowTitle() + QStringLiteral(" ") + c->methodBox()->currentText());
            }
        }
        d.hide();
        return int(QDialog::Rejected);
    });
    registerAllScreens();
    MainWindow w;
    grantEveryItem(w);
    w.setLoginHandler([](MainWindow &) { Session::current().LoginSucceeded = true; });
    DataGrid::keepEveryGridSized(*qApp);
    TextFit::keepPickListsInRoom(*qApp);
    w.resize(kWorkArea);
    w.show();
    QCoreApplication::processEvents();

    w.openScreen(QStringLiteral("TFormftgl"), QStringLiteral("TFormftgl"), ScreenHost::CloseKind::All);
    auto *board = qobject_cast<TableBoardScreen *>(w.host()->find(QStringLiteral("TFormftgl")));
    ASSERT_TRUE(board);
    board->RefreshBoard();
    QCoreApplication::processEvents();
    for (const char *fjh : {"A1", "A2"})
        for (int i = 0; i < board->tileCount(); ++i)
            if (board->shownTiles()[i].fjh == QLatin1String(fjh)) board->doubleClickTile(i);
    w.host()->closeOthers(ScreenHost::CloseKind::All);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    w.openScreen(QStringLiteral("TFormsygl"), QStringLiteral("TFormsygl"), ScreenHost::CloseKind::All);
    auto *cashier = qobject_cast<FrontCashierScreen *>(w.host()->find(QStringLiteral("TFormsygl")));
    ASSERT_TRUE(cashier);
    QCoreApplication::processEvents();
    cashier->numberBox()->setText(QStringLiteral("A2"));
    cashier->chooseByNumber();
    cashier->checkout();
    if (Help::browser()) Help::browser()->window()->close();

    EXPECT_EQ(seen, (QStringList{QStringLiteral("开台管理"), QStringLiteral("录入消费数据"), QStringLiteral("消费结帐")}));
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.join(QStringLiteral("\n")));
}

// Every grid of every screen and dialog, through both grid exports, makes a
// sheet whose every cell holds what the grid shows: amounts to the fen, unit
// prices with the decimals they keep, on either engine.
TEST_F(ScreensFitTest, EveryGridExportsItsCellsAsShown)
{
    struct Road {
        const char *name;
        void (*run)(QTableView *);
        bool packed; // hidden columns leave no sheet column
    };
    const Road roads[] = {
        {"ExportGridViaExcel", [](QTableView *g) { ExportGridViaExcel(g); }, true},
        {"ExportGridToXls", ExportGridToXls, false},
    };
    fill(server(), FitData::PastTheFen);
    DesktopScope desktop;
    QTemporaryDir dir;
    int files = 0, grids = 0;
    QStringList wrong;
    forEveryScreenAndDialog([&](const QString &name, QWidget *form) {
        for (QTableView *grid : form->findChildren<QTableView *>()) {
            if (!grid->isVisibleTo(form) || !grid->model() || grid->model()->rowCount() == 0) continue;
            ++grids;
            for (const Road &road : roads) {
                const QString file = dir.filePath(QStringLiteral("%1.xls").arg(++files));
                auto &prompt = dynamic_cast<ScriptedPrompt &>(Prompt::get());
                prompt.files.push_back(file);
                road.run(grid);
                prompt.files.clear();
                const QString where = QStringLiteral("%1 (%2)").arg(name, QString::fromLatin1(road.name));
                XlsReader xls;
                xls.open(file);
                const int rows = grid->model()->rowCount();
                if (xls.rowCount() != rows + 1) {
                    wrong << where + QStringLiteral(": %1 rows for %2").arg(xls.rowCount() - 1).arg(rows);
                    continue;
                }
                const QHeaderView *header = grid->horizontalHeader();
                for (int visual = 0, sheet = 0; visual < header->count(); ++visual) {
                    const int column = header->logicalIndex(visual);
                    if (grid->isColumnHidden(column)) continue;
                    const int at = road.packed ? sheet++ : visual;
                    for (int r = 0; r < rows; ++r)
                        if (const QString shown = shownText(grid, r, column), cell = xls.cell(at, r + 1);
                            !cellAsShown(cell, shown))
                            wrong << where + QStringLiteral(" %1 row %2: shown %3, sheet %4")
                                                 .arg(grid->model()->headerData(column, Qt::Horizontal).toString())
                                                 .arg(r)
                                                 .arg(shown, cell);
                }
            }
        }
    });
    EXPECT_GT(grids, 20);
    EXPECT_TRUE(wrong.isEmpty()) << qPrintable(wrong.mid(0, 40).join(QStringLiteral("\n")));
}

// The sheets written from a screen's own rows rather than from its grid hold,
// column for column, what the grid shows.
TEST_F(ScreensFitTest, EveryTextSheetHoldsWhatItsGridShows)
{
    struct Sheet {
        QString screen, button;
        QList<std::pair<int, int>> gridToSheet;
    };
    const QList<Sheet> sheets{
        {QStringLiteral("s_fkcx"), QStringLiteral("导出会员"), {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
        {QStringLiteral("TFormxmcx"), QStringLiteral("导出Excel"), {{0, 0}, {1, 1}, {5, 5}, {6, 6}, {10, 9}, {11, 10}}},
        {QStringLiteral("s_xfjfsc"), QStringLiteral("导出Excel"), {{0, 2}, {1, 0}, {2, 1}, {3, 3}}},
    };
    fill(server(), FitData::PastTheFen);
    QTemporaryDir dir;
    QStringList done;
    forEveryScreenAndDialog([&](const QString &name, QWidget *form) {
        for (const Sheet &sheet : sheets) {
            if (name.section(u' ', 0, 0) != sheet.screen) continue;
            auto *grid = form->findChild<QTableWidget *>();
            QPushButton *button = nullptr;
            for (QPushButton *b : form->findChildren<QPushButton *>())
                if (b->text() == sheet.button) button = b;
            ASSERT_TRUE(grid && button) << qPrintable(name);
            ASSERT_GT(grid->rowCount(), 0) << qPrintable(name);
            const QString file = dir.filePath(sheet.screen);
            dynamic_cast<ScriptedPrompt &>(Prompt::get()).files.push_back(file);
            button->click();
            SCOPED_TRACE(name.toStdString());
            expectSheetAsShown(file + QStringLiteral(".xls"), grid, sheet.gridToSheet);
            done << sheet.screen;
        }
    });
    EXPECT_EQ(done.size(), sheets.size()) << qPrintable(done.join(u' '));
}
