/*
 * Sends key presses to real dialogs and screens and checks where the focus lands and which buttons
 * are clicked. Most tests are tables of cases: each builds a form and supplies functions that find
 * its widgets, and one loop shows the form, presses the keys and compares. The window must be
 * active before the focus can be trusted, so activate() comes first. Three rules run through the
 * tests: Enter in an editor's box moves on or stays but presses nothing, Enter on a focused button
 * presses it, and Enter in a pick list chooses the highlighted row.
 */
#include "admin/ui/OperatorDialogs.h"
#include "clinic/ui/AddChargeLineDialog.h"
#include "clinic/ui/AppointmentScreens.h"
#include "clinic/ui/StaffPickers.h"
#include "clinic/ui/TechnicianScreens.h"
#include "clinic/ui/TemplateEditorDialog.h"
#include "clinic/ui/TreatmentItemScreen.h"
#include "clinic/ui/VisitRecordsDialog.h"
#include "core/db/Query.h"
#include "core/ui/DataGrid.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/PickRowDialog.h"
#include "frontdesk/ui/PackageEditorDialog.h"
#include "inventory/ui/GoodsPickerDialog.h"
#include "inventory/ui/GoodsSearchDialog.h"
#include "inventory/ui/LineEditDialog.h"
#include "inventory/ui/StockDocEditor.h"
#include "inventory/ui/StockDocListScreen.h"
#include "inventory/ui/StockInLineQueryScreen.h"
#include "clinic/ui/TreatmentChargeScreen.h"
#include "settlement/ui/ReopenBillScreen.h"
#include "core/ui/FocusButton.h"
#include "inventory/ui/StockLimitsDialog.h"
#include "inventory/ui/StockListScreen.h"
#include "inventory/ui/StockPickerDialog.h"
#include "inventory/ui/SupplierPickerDialog.h"
#include "admin/ui/OtherParametersScreen.h"
#include "core/ui/DateBox.h"
#include "members/ui/CardIssueScreen.h"
#include "members/ui/CardLossScreen.h"
#include "members/ui/CardReissueScreen.h"
#include "members/ui/MemberTypesScreen.h"
#include "members/ui/PickListDialog.h"
#include "members/ui/TopUpQueryScreen.h"
#include "members/ui/TopUpScreen.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QAbstractSpinBox>
#include <QCheckBox>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QSqlField>
#include <QSqlRecord>
#include <QTableWidget>
#include <QPlainTextEdit>
#include <QSignalSpy>
#include <QTimeEdit>
#include <QTest>
#include <functional>
#include <memory>

namespace {

// Keeps the keyboard helpers together with the message prompt, which stays in place for the whole
// test and records what the forms report.
class EnterKeysTest : public DbTest {
protected:
    // Focus is reported for the active window alone, so a form has to be shown, made active and
    // waited for before keys are sent. A failed wait returns from this helper but does not by
    // itself end the test that called it.
    static void activate(QWidget *w)
    {
        w->show();
        QApplication::setActiveWindow(w);
        ASSERT_TRUE(QTest::qWaitForWindowActive(w));
    }
    // Focuses the box and presses the main Enter key in it. It says nothing about where the focus
    // goes, which the caller checks.
    static void enterIn(QWidget *box)
    {
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Return);
    }
    PromptScope prompt;
};

// The boxes a user types into, in focus order; a combo's own box counts as the combo.
QList<QWidget *> typingBoxes(QWidget *form)
{
    QList<QWidget *> out;
    QWidget *w = form;
    // The focus chain is a ring, so the walk starts at the form and stops when it gets back there.
    do {
        w = w->nextInFocusChain();
        // In a do-while loop, continue goes on to the condition, so the walk still ends when the
        // form itself is the widget skipped.
        if (!w->isVisibleTo(form) || !w->isEnabled() || !(w->focusPolicy() & Qt::TabFocus)) continue;
        if (auto *e = qobject_cast<QLineEdit *>(w)) {
            // The line edit inside a combo or a spin box is passed over because the outer widget
            // is listed itself. Without this, one box would count twice. Read-only boxes take no
            // typing and are left out.
            if (e->isReadOnly() || qobject_cast<QComboBox *>(e->parentWidget())
                || qobject_cast<QAbstractSpinBox *>(e->parentWidget()))
                continue;
            out << w;
        } else if (qobject_cast<QComboBox *>(w) || qobject_cast<QAbstractSpinBox *>(w)) {
            out << w;
        }
    } while (w != form);
    return out;
}

} // namespace

// Each box of each dialog is tried in turn while any click on any button of that dialog is
// counted.
TEST_F(EnterKeysTest, EnterInABoxNeverPressesAButton)
{
    struct Case {
        const char *name;
        std::function<QDialog *()> make;
        bool movesOn; // otherwise Enter leaves the focus where it is
    };
    // Two behaviours are mixed on purpose: most of these dialogs pass the focus on, and four of
    // them leave it in the box.
    const Case cases[] = {
        {"technician editor", [] { return new TechnicianEditorDialog; }, true},
        {"appointment editor", [] { return new AppointmentEditorDialog; }, true},
        {"stock-in editor", [] { return new StockDocEditor(StockDocKind::In); }, false},
        {"catalogue modify dialog", [] { return new TreatmentItemDialog(TreatmentItemDialog::Mode::Modify); }, false},
        {"opening-stock box", [] { return new OpeningStockDialog; }, true},
        {"line-edit dialog", [] { return new LineEditDialog; }, false},
        {"package editor", [] { return new PackageEditorDialog; }, true},
        {"template editor", [] { return new TemplateEditorDialog; }, true},
        {"stock-limits entry", [] { return new LimitsEntryDialog; }, true},
        {"goods search", [] { return new GoodsSearchDialog(QStringLiteral("商品名称")); }, true},
        {"operator rename", [] { return new RenameOperatorDialog(QStringLiteral("张三")); }, true},
        {"visit records", [] { return new VisitRecordsDialog(QString(), {}); }, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> d(c.make());
        activate(d.get());
        int pressed = 0;
        QStringList pressedCaptions;
        // Watches each button the dialog has, not just the likely ones. The captions are kept so
        // that a failure names the button that was pressed. The dialog is the context object, so
        // the connections end with it.
        for (QPushButton *b : d->findChildren<QPushButton *>())
            QObject::connect(b, &QPushButton::clicked, d.get(), [&, b] {
                ++pressed;
                pressedCaptions << b->text();
            });
        const QList<QWidget *> boxes = typingBoxes(d.get());
        // A dialog in which no box was found would pass the loop below without testing anything.
        ASSERT_FALSE(boxes.isEmpty());
        for (QWidget *box : boxes) {
            SCOPED_TRACE(box->metaObject()->className());
            if (auto *e = qobject_cast<QLineEdit *>(box)) e->setText(QStringLiteral("12"));
            // Read back after setting, so the comparison uses what the box really holds should it
            // not take "12" as given.
            const QString before = qobject_cast<QLineEdit *>(box) ? qobject_cast<QLineEdit *>(box)->text() : QString();
            enterIn(box);
            EXPECT_EQ(pressed, 0) << pressedCaptions.join(QLatin1Char(',')).toStdString();
            // Both checks are needed: Rejected is 0 as well, so the result alone would not reveal
            // a dialog that was cancelled.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->result(), 0);
            if (auto *e = qobject_cast<QLineEdit *>(box)) {
                EXPECT_EQ(e->text(), before);
            }
            if (c.movesOn) {
                // What matters here is that the focus left the box. The exact order is checked for
                // several editors further down.
                EXPECT_NE(QApplication::focusWidget(), box);
            } else {
                EXPECT_EQ(QApplication::focusWidget(), box);
            }
        }
        // No button is ever the dialog's default.
        for (QPushButton *b : d->findChildren<QPushButton *>()) EXPECT_FALSE(b->isDefault() || b->autoDefault());
    }
}

TEST_F(EnterKeysTest, AnEnterChainEndingOnAButtonPressesIt)
{
    {
        TopUpScreen s;
        activate(&s);
        QSignalSpy topUp(s.topUpButton(), &QPushButton::clicked);
        // Sets the text directly, so the Enter that follows is the first key the box receives.
        s.creditedBox()->setText(QStringLiteral("100"));
        enterIn(s.creditedBox());
        EXPECT_EQ(QApplication::focusWidget(), s.topUpButton());
        // The first Enter just moves to the button and the second, sent to the button, presses it.
        // One key must not do both, or a top-up could start while the amount is being typed.
        EXPECT_EQ(topUp.count(), 0);
        QTest::keyClick(s.topUpButton(), Qt::Key_Return);
        EXPECT_EQ(topUp.count(), 1);
    }
    {
        CardIssueScreen s;
        activate(&s);
        QSignalSpy issue(s.issueButton(), &QPushButton::clicked);
        s.issueButton()->setFocus();
        // Qt tells the two Enter keys apart: Key_Enter is the one on the number pad and Key_Return
        // the main one. Both have to press the button.
        QTest::keyClick(s.issueButton(), Qt::Key_Enter);
        EXPECT_EQ(issue.count(), 1);
    }
}

TEST_F(EnterKeysTest, EnterOnTheButtonAtTheEndOfAScreensChainPressesItAndItShowsTheFocus)
{
    // The functions take the common base class and cast to the screen that the same case made, so
    // a case must not mix screens.
    struct Case {
        const char *name;
        std::function<WorkScreen *()> make;
        std::function<QLineEdit *(WorkScreen *)> lastBox;
        std::function<QPushButton *(WorkScreen *)> button;
    };
    const Case cases[] = {
        {"card reissue", [] { return new CardReissueScreen; },
         [](WorkScreen *s) { return static_cast<CardReissueScreen *>(s)->newBox(); },
         [](WorkScreen *s) { return static_cast<CardReissueScreen *>(s)->okButton(); }},
        {"top-up query", [] { return new TopUpQueryScreen; },
         [](WorkScreen *s) { return static_cast<TopUpQueryScreen *>(s)->to->edit(); },
         [](WorkScreen *s) { return static_cast<TopUpQueryScreen *>(s)->findButton; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<WorkScreen> s(c.make());
        // The screen belongs to the unique_ptr. If closing it also deleted it, it would be
        // destroyed twice.
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        activate(s.get());
        QPushButton *button = c.button(s.get());
        // Pressing must not reach the database: only the click is counted.
        QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
        // Attached after the disconnect, which drops each connection of the signal and would
        // silence the spy too.
        QSignalSpy pressed(button, &QPushButton::clicked);
        enterIn(c.lastBox(s.get()));
        // The rest depends on the button having the focus, so the test stops here if Enter went
        // elsewhere.
        ASSERT_EQ(QApplication::focusWidget(), button);
        EXPECT_EQ(pressed.count(), 0);
        EXPECT_TRUE(s->testAttribute(Qt::WA_KeyboardFocusChange)); // the style draws the focus frame
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(pressed.count(), 1);
        QTest::keyClick(button, Qt::Key_Enter);
        // The spy counts on from the first press, so 2 means that each of the two keys clicked
        // once.
        EXPECT_EQ(pressed.count(), 2);
    }
}

TEST_F(EnterKeysTest, PrintHeaderBoxesTakeTypingInTurnAlongEnter)
{
    OtherParametersScreen s;
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    activate(&s);
    // Listed in the order Enter should follow: company, remark, margin, address, phone.
    const QList<QLineEdit *> boxes{s.companyBox(), s.remarkBox(), s.marginBox(), s.addressBox(), s.phoneBox()};
    // Emptied first, so that the texts compared at the end are made of the typed characters alone.
    for (QLineEdit *b : boxes) b->clear();
    s.companyBox()->setFocus();
    const QStringList typed{QStringLiteral("clinic"), QStringLiteral("note"), QStringLiteral("3"),
                            QStringLiteral("road"), QStringLiteral("5")};
    for (int i = 0; i < boxes.size(); ++i) {
        ASSERT_EQ(QApplication::focusWidget(), boxes[i]) << i;
        // Types into whatever has the focus and not into a named box, as a user would. If Enter
        // skipped a box, the text would land in the wrong place.
        QTest::keyClicks(QApplication::focusWidget(), typed[i]);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // Compared after the whole walk, so a box that was changed by a later step is noticed as well.
    for (int i = 0; i < boxes.size(); ++i) EXPECT_EQ(boxes[i]->text(), typed[i]) << i;
}

TEST_F(EnterKeysTest, MovingOnSkipsHiddenAndDisabledControlsAndLeavesOwnHandlersAlone)
{
    // Five bare line edits, created in the order of the focus chain, try the general helper
    // without any screen of the program around it.
    QWidget form;
    auto *first = new QLineEdit(&form);
    auto *hidden = new QLineEdit(&form);
    auto *disabled = new QLineEdit(&form);
    auto *own = new QLineEdit(&form);
    auto *last = new QLineEdit(&form);
    hidden->hide();
    disabled->setEnabled(false);
    int ownPressed = 0;
    // A box with its own Enter handler, which the helper has to respect. The counter shows that
    // the handler ran exactly once.
    QObject::connect(own, &QLineEdit::returnPressed, &form, [&] { ++ownPressed; });
    setUpEnterKeys(&form);
    activate(&form);

    enterIn(first);
    // From the first box the focus passes over the hidden and the disabled one and lands on the
    // fourth.
    EXPECT_EQ(QApplication::focusWidget(), own);
    enterIn(own);
    EXPECT_EQ(ownPressed, 1);
    EXPECT_EQ(QApplication::focusWidget(), own); // its handler decides
    enterIn(last);
    // After the last box the walk starts again at the first.
    EXPECT_EQ(QApplication::focusWidget(), first);
}

// The pickers hold different kinds of row, so each case says how to build the dialog, find its
// buttons and grid, and read the chosen row as text.
TEST_F(EnterKeysTest, EveryPickListChoosesTheHighlightedRowOnEnter)
{
    // A record with just the column that the row picker shows.
    const auto staff = [](const char *code) {
        QSqlRecord r;
        r.append(QSqlField(QStringLiteral("fwrbh"), QMetaType(QMetaType::QString)));
        r.setValue(0, QString::fromLatin1(code));
        return r;
    };
    const auto stock = [](const char *code) {
        StockRow r;
        r.spbh = QString::fromLatin1(code);
        return r;
    };
    const auto goods = [](qint64 iid, const char *code) {
        GoodsRecord r;
        r.iid = iid;
        r.spbh = QString::fromLatin1(code);
        return r;
    };
    const auto supplier = [](qint64 iid, const char *code) {
        Supplier r;
        r.iid = iid;
        r.gysbh = QString::fromLatin1(code);
        return r;
    };
    // Used by both the member picker and the appointment picker, since khkh identifies the chosen
    // row in each.
    const Rows cards{Row{{QStringLiteral("khkh"), QStringLiteral("K1")}, {QStringLiteral("khmc"), QStringLiteral("甲")}},
                     Row{{QStringLiteral("khkh"), QStringLiteral("K2")}, {QStringLiteral("khmc"), QStringLiteral("乙")}}};
    struct Case {
        const char *name;
        const char *second; // the second row, as the caller reads it
        std::function<QDialog *()> make;
        std::function<QPushButton *(QDialog *)> choose;
        std::function<QTableWidget *(QDialog *)> grid;
        std::function<QString(QDialog *)> chosen;
        // Null where the list has no search of its own.
        std::function<QLineEdit *(QDialog *)> searchBox;
        std::function<QPushButton *(QDialog *)> searchButton;
    };
    // The row picker reports a position and not a record, so its second row is "1". The others
    // give the code of the row. The goods picker is handed a function that supplies its list,
    // where the rest are handed the rows themselves.
    const Case cases[] = {
        {"row picker", "1", [&] { return new PickRowDialog({staff("01"), staff("02")}, {{"fwrbh", 120, "编号"}}); },
         [](QDialog *d) { return static_cast<PickRowDialog *>(d)->chooseButton(); },
         [](QDialog *d) { return static_cast<PickRowDialog *>(d)->grid(); },
         [](QDialog *d) { return QString::number(static_cast<PickRowDialog *>(d)->currentRow()); }, nullptr, nullptr},
        {"member picker", "K2", [&] { return new PickListDialog(PickListDialog::members(), PickLists::Page(cards)); },
         [](QDialog *d) { return static_cast<PickListDialog *>(d)->okButton(); },
         [](QDialog *d) { return static_cast<PickListDialog *>(d)->grid(); },
         [](QDialog *d) { return static_cast<PickListDialog *>(d)->chosen()->value(QStringLiteral("khkh")); },
         [](QDialog *d) { return static_cast<PickListDialog *>(d)->searchBox(); },
         [](QDialog *d) { return static_cast<PickListDialog *>(d)->searchButton(); }},
        {"stock picker of the charge line", "G2",
         [&] { return new StockPickerDialog({stock("G1"), stock("G2")}); },
         [](QDialog *d) { return static_cast<StockPickerDialog *>(d)->okButton(); },
         [](QDialog *d) { return static_cast<StockPickerDialog *>(d)->grid(); },
         [](QDialog *d) { return static_cast<StockPickerDialog *>(d)->current()->spbh; },
         [](QDialog *d) { return static_cast<StockPickerDialog *>(d)->searchBox(); },
         [](QDialog *d) { return static_cast<StockPickerDialog *>(d)->searchButton(); }},
        {"goods picker", "G2",
         [&] { return new GoodsPickerDialog([&] { return QList<GoodsRecord>{goods(1, "G1"), goods(2, "G2")}; }); },
         [](QDialog *d) { return static_cast<GoodsPickerDialog *>(d)->chooseButton(); },
         [](QDialog *d) { return static_cast<GoodsPickerDialog *>(d)->grid(); },
         [](QDialog *d) { return static_cast<GoodsPickerDialog *>(d)->current()->spbh; },
         [](QDialog *d) { return static_cast<GoodsPickerDialog *>(d)->searchBox(); },
         [](QDialog *d) { return static_cast<GoodsPickerDialog *>(d)->searchButton(); }},
        {"supplier picker", "S2",
         [&] { return new SupplierPickerDialog({supplier(1, "S1"), supplier(2, "S2")}); },
         [](QDialog *d) { return static_cast<SupplierPickerDialog *>(d)->chooseButton(); },
         [](QDialog *d) { return static_cast<SupplierPickerDialog *>(d)->grid(); },
         [](QDialog *d) { return static_cast<SupplierPickerDialog *>(d)->current()->gysbh; },
         [](QDialog *d) { return static_cast<SupplierPickerDialog *>(d)->searchBox(); },
         [](QDialog *d) { return static_cast<SupplierPickerDialog *>(d)->searchButton(); }},
        {"appointment picker", "K2", [&] { return new AppointmentPickerDialog(cards); },
         [](QDialog *d) { return static_cast<AppointmentPickerDialog *>(d)->okButton(); },
         [](QDialog *d) { return static_cast<AppointmentPickerDialog *>(d)->grid(); },
         [](QDialog *d) { return static_cast<AppointmentPickerDialog *>(d)->chosen()->value(QStringLiteral("khkh")); },
         [](QDialog *d) { return static_cast<AppointmentPickerDialog *>(d)->searchBox(); },
         [](QDialog *d) { return static_cast<AppointmentPickerDialog *>(d)->searchButton(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QDialog> d(c.make());
        activate(d.get());
        QPushButton *choose = c.choose(d.get());
        // The choose button is the one default, whatever has the focus when shown.
        for (QPushButton *b : d->findChildren<QPushButton *>())
            EXPECT_EQ(b->isDefault(), b == choose) << b->text().toStdString();

        // An empty function counts as false, so a picker without a search of its own skips this
        // part.
        if (c.searchBox) {
            // Enter in the search box searches; the list stays open.
            QPushButton *search = c.searchButton(d.get());
            // The real search is disconnected so that it cannot replace the rows the grid check
            // needs. The spy comes after it, because disconnecting would remove the spy as well.
            QObject::disconnect(search, &QPushButton::clicked, nullptr, nullptr);
            QSignalSpy searched(search, &QPushButton::clicked);
            c.searchBox(d.get())->setText(QStringLiteral("G"));
            enterIn(c.searchBox(d.get()));
            EXPECT_EQ(searched.count(), 1);
            // Enter reaches the search button here and not the default choose button, so the
            // dialog is still open and has no result.
            EXPECT_TRUE(d->isVisible());
            EXPECT_EQ(d->result(), 0);
        }

        QTableWidget *grid = c.grid(d.get());
        // The second row is selected and not the first, so a picker that simply returned its first
        // row would fail.
        grid->setCurrentCell(1, 0);
        enterIn(grid);
        EXPECT_EQ(d->result(), QDialog::Accepted);
        // The accepted dialog is hidden but still owned by the test, so its choice can be read
        // afterwards.
        EXPECT_EQ(c.chosen(d.get()), QString::fromLatin1(c.second));
    }
}

// Every ">>>" shown beside its box is reached by Tab from the box, and Enter
// on it runs its look-up.
TEST_F(EnterKeysTest, TabFromABoxReachesItsLookUpAndEnterRunsIt)
{
    // The cases cover dialogs and screens, so they are held as plain QWidget pointers and each
    // function casts back to the type its own case made.
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        std::function<QLineEdit *(QWidget *)> box;
        std::function<QPushButton *(QWidget *)> button;
    };
    const Case cases[] = {
        {"technician of the treatment counter", [] { return new TreatmentChargeScreen; },
         [](QWidget *s) { return static_cast<TreatmentChargeScreen *>(s)->technicianNumberBox(); },
         [](QWidget *s) { return static_cast<TreatmentChargeScreen *>(s)->technicianButton(); }},
        {"supplier of the stock-in editor", [] { return new StockDocEditor(StockDocKind::In); },
         [](QWidget *s) { return static_cast<StockDocEditor *>(s)->partnerCode; },
         [](QWidget *s) { return static_cast<StockDocEditor *>(s)->partnerButton; }},
        {"goods of the stock-out editor", [] { return new StockDocEditor(StockDocKind::Out); },
         [](QWidget *s) { return static_cast<StockDocEditor *>(s)->goodsCode; },
         [](QWidget *s) { return static_cast<StockDocEditor *>(s)->goodsButton; }},
        {"supplier of the stock-in list", [] { return new StockDocListScreen(StockDocKind::In); },
         [](QWidget *s) { return static_cast<StockDocListScreen *>(s)->partner; },
         [](QWidget *s) { return static_cast<StockDocListScreen *>(s)->partnerButton; }},
        {"goods of the stock list", [] { return new StockListScreen; },
         [](QWidget *s) { return static_cast<StockListScreen *>(s)->goods; },
         [](QWidget *s) { return static_cast<StockListScreen *>(s)->goodsButton; }},
        {"supplier of the stock-in lines", [] { return new StockInLineQueryScreen; },
         [](QWidget *s) { return static_cast<StockInLineQueryScreen *>(s)->supplier; },
         [](QWidget *s) { return static_cast<StockInLineQueryScreen *>(s)->supplierButton; }},
        {"bill to reopen", [] { return new ReopenBillScreen; },
         [](QWidget *s) { return static_cast<ReopenBillScreen *>(s)->numberBox(); },
         [](QWidget *s) { return static_cast<ReopenBillScreen *>(s)->pickButton(); }},
        {"card to top up", [] { return new TopUpScreen; },
         [](QWidget *s) { return static_cast<TopUpScreen *>(s)->cardBox(); },
         [](QWidget *s) { return static_cast<TopUpScreen *>(s)->lookUpButton(); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> s(c.make());
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        activate(s.get());
        QLineEdit *box = c.box(s.get());
        QPushButton *button = c.button(s.get());
        // The button must be recognised as a look-up button, the kind of button this rule is
        // about.
        EXPECT_TRUE(isLookUpButton(button));
        box->setFocus();
        // The button has to be showing while its box has the focus, or Tab could not reach it.
        ASSERT_TRUE(button->isVisible());
        QTest::keyClick(box, Qt::Key_Tab);
        ASSERT_EQ(QApplication::focusWidget(), button);
        // Leaving the box must not take the button away. The wait gives a delayed hide time to
        // happen before the button is checked again.
        QTest::qWait(250);
        EXPECT_TRUE(button->isVisible());
        // Only the press is counted: the look-up itself would reach the database.
        if (!QByteArray(c.name).startsWith("technician")) QObject::disconnect(button, &QPushButton::clicked, nullptr, nullptr);
        // The technician case keeps its real handler, so its look-up does run on this press, and
        // the prompt takes any message it shows.
        QSignalSpy pressed(button, &QPushButton::clicked);
        prompt->shown.clear();
        QTest::keyClick(button, Qt::Key_Return);
        EXPECT_EQ(pressed.count(), 1);
    }
}

// The technician look-up runs from the keyboard alone: no technician found is
// said so, and one found fills the number and the name.
TEST_F(EnterKeysTest, TheTechnicianLookUpRunsFromTheKeyboard)
{
    TreatmentChargeScreen s;
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    activate(&s);
    // No technician 07 has been entered yet, so the first look-up finds nothing and says so.
    s.technicianNumberBox()->setText(QStringLiteral("07"));
    s.technicianNumberBox()->setFocus();
    QTest::keyClick(s.technicianNumberBox(), Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), s.technicianButton());
    QTest::keyClick(s.technicianButton(), Qt::Key_Return);
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有查询到您需要的记录"));
    // Inserted between the two presses, so the same button first fails and then succeeds with
    // nothing else changed.
    db::Query(server(), QStringLiteral("insert into x_jsb(jsbh, jsxm) values('07', '王技师')")).exec();
    // Sent to the focused widget and not to the button by name: the focus must still be on the
    // button after the message for the second look-up to run. Space presses a focused button just
    // as Enter does here.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    // The name is filled in by the look-up, as the test typed nothing but the number.
    EXPECT_EQ(s.technicianNameBox()->text(), QStringLiteral("王技师"));
}

// A grid with rows keeps neither Tab nor Shift+Tab: both go on to the buttons
// around 会员类型设置's grid, from a cell being typed into as well.
TEST_F(EnterKeysTest, TabAndShiftTabLeaveAGridWithRows)
{
    DataGrid::keepEveryGridSized(*qApp);
    MemberTypesScreen s;
    s.setAttribute(Qt::WA_DeleteOnClose, false);
    activate(&s);
    QTableWidget *grid = s.grid();
    // An empty grid would prove nothing about leaving its cells, so the test stops if there are no
    // rows.
    ASSERT_GT(grid->rowCount(), 0);
    // While a cell is being edited the focus is on an editor inside the grid, so a child of the
    // grid counts as being in it.
    const auto inGrid = [grid] { return QApplication::focusWidget() == grid || grid->isAncestorOf(QApplication::focusWidget()); };
    // Four rounds: Tab and Shift+Tab, each from a selected cell and from an open cell editor.
    for (bool typing : {false, true})
        for (Qt::Key key : {Qt::Key_Tab, Qt::Key_Backtab}) {
            SCOPED_TRACE(typing ? "typing" : "on a cell");
            grid->setFocus(Qt::TabFocusReason);
            grid->setCurrentCell(0, 1);
            if (typing) grid->editItem(grid->item(0, 1));
            ASSERT_TRUE(inGrid());
            // Qt reports Shift+Tab as the key Backtab with the Shift modifier. The key goes to the
            // focused widget, which is the cell editor while typing.
            QTest::keyClick(QApplication::focusWidget(), key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier);
            EXPECT_FALSE(inGrid()) << key;
            // Leaving the grid is not enough, since the focus has to arrive on a button. If
            // nothing had the focus, the cast would give null and fail as well.
            EXPECT_TRUE(qobject_cast<QPushButton *>(QApplication::focusWidget())) << key;
        }
}

// Enter where a form gives it no meaning of its own moves on: 新增消费 from
// 项目编号 to its look-up and from 优惠后金额 to 保存, 卡挂失 from 客户名称
// to 确定, and a tick box (消费结帐's 客户要发票开) to the box after it.
TEST_F(EnterKeysTest, EnterMovesOnWhereItDidNothing)
{
    AddChargeLineDialog line(QStringLiteral("分店1"), nullptr);
    activate(&line);
    enterIn(line.codeBox());
    // The look-up button is the next stop after the code, and Enter moves there without pressing
    // it.
    EXPECT_EQ(QApplication::focusWidget(), line.lookUpButton());
    line.netBox()->setText(QStringLiteral("5"));
    enterIn(line.netBox());
    EXPECT_EQ(QApplication::focusWidget(), line.saveButton());
    // Each form is hidden before the next is shown, so that just one window competes for the
    // focus.
    line.hide();

    CardLossScreen loss(false);
    loss.setAttribute(Qt::WA_DeleteOnClose, false);
    activate(&loss);
    enterIn(loss.nameBox());
    EXPECT_EQ(QApplication::focusWidget(), loss.okButton());
    loss.hide();

    QWidget form;
    auto *tick = new QCheckBox(QStringLiteral("客户要发票开"), &form);
    auto *amount = new QLineEdit(&form);
    // The form has no layout, so the box is moved below the tick box instead of lying on top of
    // it.
    amount->move(0, 30);
    setUpEnterKeys(&form);
    activate(&form);
    enterIn(tick);
    EXPECT_EQ(QApplication::focusWidget(), amount);
    // Enter moves on from a tick box and must not tick it on the way.
    EXPECT_FALSE(tick->isChecked());
}

// Enter walks each editor's boxes in order and ends on its action, and what
// was typed on the way stays: a look-up run again would set it back. Where
// Enter has no meaning of its own (the stock-in editor, the line dialog) it
// stays in the box and leaves its text alone.
TEST_F(EnterKeysTest, EnterWalksEachEditorToItsActionKeepingWhatWasTyped)
{
    // The stored goods, card and technician have names that differ from what the steps type. K1 is
    // stored as 甲 while the appointment case types "Zhang", and 07 is stored as 王技师 while it types
    // "Wang". A look-up that ran again later would put the stored name back and be caught.
    db::Query(server(), QStringLiteral("insert into dd_spmcb(spbh, spmc, xhgg, dw, jhdj, xsdj, pyzjh, sfkc, fdmc) "
                                       "values('G01', '艾条', '10g', '盒', 20, 35, 'at', '是', '总店')"))
        .exec();
    db::Query(server(), QStringLiteral("insert into fkb(khkh, khmc) values('K1', '甲')")).exec();
    db::Query(server(), QStringLiteral("insert into x_jsb(jsbh, jsxm) values('07', '王技师')")).exec();
    using Box = std::function<QWidget *(QWidget *)>;
    // Turns a pointer to one of the editor's line edits into a Box function. The widget is found
    // when the step runs, because the form does not exist yet while the table is being built.
    const auto doc = [](QLineEdit *StockDocEditor::*m) -> Box {
        return [m](QWidget *w) { return static_cast<StockDocEditor *>(w)->*m; };
    };
    const auto opening = [](QLineEdit *OpeningStockDialog::*m) -> Box {
        return [m](QWidget *w) { return static_cast<OpeningStockDialog *>(w)->*m; };
    };
    // Wraps any function that returns a widget pointer of some kind, so that the various return
    // types fit the one Box type.
    const auto of = [](auto get) -> Box {
        return [get](QWidget *w) -> QWidget * { return get(w); };
    };
    // This editor's fields are asked for by column name, and the flag says whether the column is a
    // combo or a line edit.
    const auto tech = [](const char *column, bool combo = false) -> Box {
        return [column, combo](QWidget *w) -> QWidget * {
            auto *d = static_cast<TechnicianEditorDialog *>(w);
            return combo ? static_cast<QWidget *>(d->combo(QString::fromLatin1(column))) : d->edit(QString::fromLatin1(column));
        };
    };
    // One stop of the walk. It may also be a button, as with the look-ups of the appointment
    // editor, in which case nothing is typed and Enter presses it before the walk goes on.
    struct Step {
        Box box;
        const char *typed; // nothing typed when empty
    };
    // The end is the widget that should hold the focus after the last Enter. Where Enter stays
    // put, it is the same box as the single step.
    struct Case {
        const char *name;
        std::function<QWidget *()> make;
        QList<Step> steps;
        Box end;
    };
    using Appt = AppointmentEditorDialog;
    using Line = AddChargeLineDialog;
    // Does the same for accessor methods, calling them on the form once it exists.
    const auto appt = [](auto get) -> Box { return [get](QWidget *w) -> QWidget * { return (static_cast<Appt *>(w)->*get)(); }; };
    const auto line = [](auto get) -> Box { return [get](QWidget *w) -> QWidget * { return (static_cast<Line *>(w)->*get)(); }; };
    const Case cases[] = {
        {"stock-out editor",
         [] {
             auto *e = new StockDocEditor(StockDocKind::Out);
             // The stock-out editor is initialised by hand here, before the walk begins.
             e->ini();
             return e;
         },
         {{doc(&StockDocEditor::partnerCode), "C01"}, {doc(&StockDocEditor::partnerName), "Zhou"},
          {doc(&StockDocEditor::contact), "Li"}, {doc(&StockDocEditor::phone), "138"},
          {doc(&StockDocEditor::address), "East"}, {doc(&StockDocEditor::remark), "rush"},
          {doc(&StockDocEditor::goodsCode), "G01"}, {doc(&StockDocEditor::quantity), "3"},
          {doc(&StockDocEditor::price), ""}, {doc(&StockDocEditor::amount), ""}, {doc(&StockDocEditor::lineRemark), "box"}},
         of([](QWidget *w) { return static_cast<StockDocEditor *>(w)->addLineButton; })},
        {"stock-in editor", [] { return new StockDocEditor(StockDocKind::In); },
         {{doc(&StockDocEditor::goodsCode), "G01"}}, doc(&StockDocEditor::goodsCode)},
        {"line dialog", [] { return new LineEditDialog; },
         {{of([](QWidget *w) { return static_cast<LineEditDialog *>(w)->quantity; }), "2"}},
         of([](QWidget *w) { return static_cast<LineEditDialog *>(w)->quantity; })},
        {"appointment editor", [] { return new Appt; },
         {{appt(&Appt::cardBox), "K1"}, {appt(&Appt::cardButton), ""}, {appt(&Appt::nameBox), "Zhang"},
          {appt(&Appt::phoneBox), "138"},
          {appt(&Appt::sexBox), ""}, {appt(&Appt::addressBox), "East"},
          {of([](QWidget *w) { return static_cast<Appt *>(w)->dayBox()->edit(); }), ""}, {appt(&Appt::timeBox), ""},
          {appt(&Appt::technicianNumberBox), "07"}, {appt(&Appt::technicianButton), ""},
          {appt(&Appt::technicianNameBox), "Wang"},
          {appt(&Appt::finishedBox), ""}, {appt(&Appt::branchBox), ""}},
         appt(&Appt::saveButton)},
        {"technician editor", [] { return new TechnicianEditorDialog; },
         {{tech("jsbh"), "07"}, {tech("jsxm"), "Wang"}, {tech("xb", true), ""}, {tech("nl"), "30"}, {tech("tell"), "138"},
          {tech("addr"), "East"}, {tech("byxx"), "TCM"}, {tech("xl", true), ""}, {tech("zy", true), ""},
          {tech("xgah"), "books"}, {tech("jb", true), ""}, {tech("zw", true), ""}, {tech("zs"), "A1"},
          {tech("fdmc", true), ""},
          {of([](QWidget *w) { return static_cast<TechnicianEditorDialog *>(w)->joinedBox()->edit(); }), ""}},
         // The memo takes Enter as a new line of its text.
         of([](QWidget *w) { return static_cast<TechnicianEditorDialog *>(w)->remarksBox(); })},
        {"package editor", [] { return new PackageEditorDialog; },
         {{of([](QWidget *w) { return static_cast<PackageEditorDialog *>(w)->nameBox(); }), "P1"},
          {of([](QWidget *w) { return static_cast<PackageEditorDialog *>(w)->searchBox(); }), ""}},
         of([](QWidget *w) -> QWidget * {
             // The button is found by its caption. If no button has that text, null is returned
             // and the comparison with the focused widget fails.
             for (QPushButton *b : w->findChildren<QPushButton *>())
                 if (b->text() == QStringLiteral("设置>>>")) return b;
             return nullptr;
         })},
        {"opening-stock dialog", [] { return new OpeningStockDialog; },
         {{opening(&OpeningStockDialog::code), "G01"}, {opening(&OpeningStockDialog::name), ""},
          {opening(&OpeningStockDialog::spec), ""}, {opening(&OpeningStockDialog::unit), ""},
          {opening(&OpeningStockDialog::branch), ""}, {opening(&OpeningStockDialog::quantity), "5"}},
         of([](QWidget *w) { return static_cast<OpeningStockDialog *>(w)->saveButton; })},
        {"charge line", [] { return new Line(QStringLiteral("总店"), nullptr); },
         {{line(&Line::priceBox), "10"}, {line(&Line::quantityBox), "2"}, {line(&Line::grossBox), ""},
          {line(&Line::netBox), "18"}},
         line(&Line::saveButton)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<QWidget> form(c.make());
        activate(form.get());
        // Keeps each box with the text typed into it, so that the comparison can wait until the
        // walk is over.
        QList<std::pair<QWidget *, QString>> typed;
        // Just the first box is focused by the test. From there on Enter alone has to carry the
        // focus.
        c.steps.first().box(form.get())->setFocus();
        for (int i = 0; i < c.steps.size(); ++i) {
            QWidget *box = c.steps[i].box(form.get());
            // Checked before typing, so a wrong turn stops the test at the step where it happened
            // instead of spoiling the texts that follow.
            ASSERT_EQ(QApplication::focusWidget(), box)
                << "step " << i << ", at " << QApplication::focusWidget()->metaObject()->className();
            if (const QString text = QString::fromUtf8(c.steps[i].typed); !text.isEmpty()) {
                // Selects what the box already holds, so that the typed keys replace it and are
                // not added to it.
                if (auto *e = qobject_cast<QLineEdit *>(box)) e->selectAll();
                QTest::keyClicks(box, text);
                typed.append({box, text});
            }
            // Goes to whatever has the focus after typing, so the walk follows the form's real
            // state.
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        }
        EXPECT_EQ(QApplication::focusWidget(), c.end(form.get()));
        // Compared at the end and not after each step, because a later look-up or calculation
        // could still overwrite an earlier box. Steps without text are not in this list, so values
        // the form fills in itself are free to differ.
        for (const auto &[box, text] : typed)
            EXPECT_EQ(qobject_cast<QLineEdit *>(box)->text(), text) << box->metaObject()->className();
        // The form is still open, so no Enter on the way closed it by accepting or cancelling.
        EXPECT_TRUE(form->isVisible());
    }
}
