#include "core/CommonRoutines.h"
#include "core/db/Query.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/FocusButton.h"
#include "core/ui/RefusedBox.h"
#include "core/ui/ScreenHost.h"
#include "core/ui/Translations.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QApplication>
#include <QClipboard>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QComboBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QMessageBox>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QToolBox>
#include <QToolButton>
#include <QCheckBox>
#include <QTest>
#include <gtest/gtest.h>

namespace {

class Board : public WorkScreen {
public:
    Board() : WorkScreen(QStringLiteral("前台管理")) {}
    bool isTableBoard() const override { return true; }
};

void type(QWidget *w, const QString &text)
{
    for (QChar c : text) {
        QKeyEvent k(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w, &k);
    }
}

} // namespace

TEST(CommonUi, NumericKeyFilterDropsOtherKeysWithABeep)
{
    PromptScope prompt;
    QChar key(u'a');
    EXPECT_FALSE(FilterNumericKey(key));
    EXPECT_TRUE(key.isNull());
    EXPECT_EQ(prompt->beeps, 1);

    QLineEdit box;
    installNumericKeyFilter(&box);
    type(&box, QStringLiteral("1.2.3 x--"));
    EXPECT_EQ(box.text(), QStringLiteral("1.2.3--"));
    EXPECT_EQ(prompt->beeps, 3);

    // Tab still moves on to the next box: it is no typed key.
    QWidget form;
    auto *amount = new QLineEdit(&form);
    auto *next = new QLineEdit(&form);
    installNumericKeyFilter(amount);
    form.show();
    QApplication::setActiveWindow(&form);
    amount->setFocus();
    for (auto [key, text] : {std::pair{Qt::Key_Tab, QStringLiteral("\t")}, std::pair{Qt::Key_Backtab, QString()}}) {
        QKeyEvent k(QEvent::KeyPress, key, key == Qt::Key_Backtab ? Qt::ShiftModifier : Qt::NoModifier, text);
        QApplication::sendEvent(QApplication::focusWidget(), &k);
        EXPECT_EQ(QApplication::focusWidget(), key == Qt::Key_Tab ? next : amount);
    }
    EXPECT_EQ(prompt->beeps, 3);

    // Enter reaches the form's Enter-moves-next, without a beep.
    installEnterMovesNext(&form);
    amount->setFocus();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QApplication::sendEvent(amount, &enter);
    EXPECT_EQ(QApplication::focusWidget(), next);
    EXPECT_EQ(prompt->beeps, 3);

    // An editable combo's own box moves on as the combo does.
    QWidget dialog;
    auto *reason = new QComboBox(&dialog);
    reason->setEditable(true);
    auto *after = new QLineEdit(&dialog);
    installEnterMovesNext(&dialog);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    reason->setFocus();
    QApplication::sendEvent(QApplication::focusWidget(), &enter);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

// The box's own commands pass a character filter as in any other box: Ctrl+A
// selects, so a digit typed next replaces the rate "15"; a paste stays the
// filter's to refuse. The keys come as X sends them, with their control character.
TEST(CommonUi, KeyFiltersLeaveTheBoxItsOwnCommands)
{
    PromptScope prompt;
    QApplication::clipboard()->setText(QStringLiteral("x"));
    const struct {
        const char *what;
        Qt::Key key;
        char16_t text;
        const char *after; // the box's text once "9" is typed
        int beeps;
    } cases[] = {
        {"select all", Qt::Key_A, 0x01, "9", 0},
        {"copy", Qt::Key_C, 0x03, "159", 0},
        {"paste", Qt::Key_V, 0x16, "159", 1},
    };
    for (const auto &c : cases) {
        QLineEdit box(QStringLiteral("15"));
        installNumericKeyFilter(&box);
        box.end(false);
        const int before = prompt->beeps;
        QKeyEvent k(QEvent::KeyPress, c.key, Qt::ControlModifier, QString(QChar(c.text)));
        QApplication::sendEvent(&box, &k);
        type(&box, QStringLiteral("9"));
        EXPECT_EQ(box.text(), QString::fromUtf8(c.after)) << c.what;
        EXPECT_EQ(prompt->beeps - before, c.beeps) << c.what;
    }
}

TEST(CommonUi, ShowInfoIsAPlainInformationBox)
{
    PromptScope prompt;
    ShowInfo(QStringLiteral("充值成功！"));
    ASSERT_EQ(prompt->shown.size(), 1);
    EXPECT_EQ(prompt->shown[0].title, QStringLiteral("提示"));
    EXPECT_EQ(prompt->shown[0].text, QStringLiteral("充值成功！"));
}

TEST(CommonUi, ClosingOtherFormsSparesTheTableBoardOnlyWhenAsked)
{
    QMdiArea area;
    ScreenHost host(&area);
    host.open(QStringLiteral("board"), ScreenHost::CloseKind::All, [] { return new Board; });
    host.open(QStringLiteral("query"), ScreenHost::CloseKind::KeepTableBoard,
              [] { return new PlaceholderScreen(QStringLiteral("余额查询")); });
    ASSERT_EQ(host.openScreens().size(), 2);
    CloseOtherFormsExceptTableBoard();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_EQ(host.openScreens().size(), 1);
    EXPECT_TRUE(host.openScreens().first()->isTableBoard());
    CloseOtherForms();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(host.openScreens().isEmpty());
}

// A screen that closes itself leaves the host through the sub-window's
// destroyed signal, when the sub-window is a plain QObject already (the
// sanitizer build stops on any cast back to a sub-window there).
TEST(CommonUi, AScreenThatClosesItselfIsForgottenAndOpensAnew)
{
    QMdiArea area;
    ScreenHost host(&area);
    const auto factory = [] { return new PlaceholderScreen(QStringLiteral("余额查询")); };
    host.open(QStringLiteral("query"), ScreenHost::CloseKind::All, factory);
    ASSERT_EQ(area.subWindowList().size(), 1);
    area.subWindowList().first()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(host.find(QStringLiteral("query")), nullptr);
    WorkScreen *second = host.open(QStringLiteral("query"), ScreenHost::CloseKind::All, factory);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(host.find(QStringLiteral("query")), second);
    delete area.subWindowList().first();
    EXPECT_EQ(host.find(QStringLiteral("query")), nullptr);
    EXPECT_TRUE(host.openScreens().isEmpty());
}

class Reconnect : public DbTest {};

TEST_F(Reconnect, ReopensTheServerLikeTheLoginAndSwallowsErrors)
{
    server().close();
    ReconnectServer();
    ASSERT_TRUE(server().isOpen());
    db::Query q(server(), QStringLiteral("select 1 as one"));
    EXPECT_EQ(db::scalarInt(q.exec()), 1);

    // A server that is gone: nothing is thrown, the connection stays closed.
    const db::ConnectParams original = server().params();
    db::ConnectParams gone = original;
    gone.engine = db::Engine::PostgreSQL;
    gone.host = QStringLiteral("127.0.0.1");
    gone.port = 1;
    gone.connectTimeoutSec = 1;
    EXPECT_THROW(data->connectServer(gone), std::exception);
    EXPECT_NO_THROW(ReconnectServer());
    EXPECT_FALSE(server().isOpen());
    data->connectServer(original);
}

// Standard buttons read in Chinese whatever the workstation's locale.
TEST(Translations, StandardButtonsReadInChinese)
{
    ASSERT_TRUE(installChineseTranslations());
    QMessageBox box;
    box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
    EXPECT_EQ(box.button(QMessageBox::Ok)->text(), QStringLiteral("确定"));
    EXPECT_EQ(box.button(QMessageBox::Cancel)->text(), QStringLiteral("取消"));
}

// A box holding a number has it selected when the focus comes in, by a click
// too, so a typed digit replaces a default "1" instead of making it "12"; a
// box of words, a cell editor and a click into a box already focused keep
// the caret where it falls.
TEST(CommonUi, ANumberInABoxIsReplacedByWhatIsTyped)
{
    selectNumbersOnFocus();
    enum How { Click, Keyboard, ClickAgain };
    const struct {
        const char *what, *text;
        How how;
        bool selected;
    } cases[] = {
        {"a default quantity clicked", "1", Click, true},
        {"a price reached from another box", "168.5", Keyboard, true},
        {"a word clicked", "推拿", Click, false},
        {"a number clicked again", "1", ClickAgain, false},
    };
    for (const auto &c : cases) {
        QWidget form;
        auto *other = new QLineEdit(&form);
        auto *box = new QLineEdit(QString::fromUtf8(c.text), &form);
        box->move(0, 40);
        form.show();
        form.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
        other->setFocus();
        if (c.how == Keyboard) box->setFocus(Qt::OtherFocusReason);
        else QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        if (c.how == ClickAgain) QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(4, box->height() / 2));
        ASSERT_TRUE(box->hasFocus()) << c.what;
        EXPECT_EQ(box->hasSelectedText(), c.selected) << c.what;
        QTest::keyClicks(box, QStringLiteral("2"));
        EXPECT_EQ(box->text() == QStringLiteral("2"), c.selected) << c.what << " " << box->text().toStdString();
    }
}

namespace {

void activate(QWidget *w)
{
    w->show();
    QApplication::setActiveWindow(w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(w));
}

// Past the delay with which a look-up button hides.
void waitForHiding()
{
    QTest::qWait(250);
}

} // namespace

// Tab from the box reaches its ">>>", made after the next box as screens make
// them; Enter and Space on it press it, and it stays out while it has the
// focus. Enter in the box moves on past it; the focus leaving for another box
// hides it.
TEST(CommonUi, ALookUpButtonIsReachedByTabAndPressedByEnterOrSpace)
{
    QWidget form;
    auto *box = new QLineEdit(&form);
    auto *next = new QLineEdit(&form);
    auto *lookUp = new QPushButton(QStringLiteral(">>>"), &form);
    lookUp->move(0, 60);
    next->move(0, 30);
    showWhileFocused(box, lookUp);
    setUpEnterKeys(&form);
    QSignalSpy pressed(lookUp, &QPushButton::clicked);
    EXPECT_TRUE(lookUp->isHidden());
    activate(&form);

    box->setFocus();
    EXPECT_TRUE(lookUp->isVisible());
    QTest::keyClick(box, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), lookUp);
    waitForHiding();
    EXPECT_TRUE(lookUp->isVisible());
    QTest::keyClick(lookUp, Qt::Key_Return);
    QTest::keyClick(lookUp, Qt::Key_Space);
    EXPECT_EQ(pressed.count(), 2);
    // On from the button to where Tab went from the box before.
    QTest::keyClick(lookUp, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), next);
    waitForHiding();
    EXPECT_TRUE(lookUp->isHidden());

    // Enter goes from box to box; the button beside is no stop.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Return);
    EXPECT_EQ(QApplication::focusWidget(), next);
    waitForHiding();
    EXPECT_TRUE(lookUp->isHidden());
    EXPECT_EQ(pressed.count(), 2);

    // The date box's picker button is one of them.
    QWidget dates;
    auto *date = new DateBox(&dates);
    auto *after = new QLineEdit(&dates);
    after->move(0, 40);
    activate(&dates);
    date->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_TRUE(isLookUpButton(QApplication::focusWidget()));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), after);
}

// A look-up button's room is kept whether it shows or not: the boxes right of
// it stay where they are as the focus comes and goes. A date picked moves on
// to the next box, and the first box's button hides as the focus left it.
TEST(CommonUi, ALookUpButtonsRoomIsKeptAndItHidesAfterAPick)
{
    QWidget form;
    auto *line = new QHBoxLayout(&form);
    auto *box = new QLineEdit(&form);
    auto *lookUp = new QPushButton(QStringLiteral(">>>"), &form);
    auto *from = new DateBox(&form);
    auto *to = new DateBox(&form);
    for (QWidget *w : {static_cast<QWidget *>(box), static_cast<QWidget *>(lookUp), static_cast<QWidget *>(from),
                       static_cast<QWidget *>(to)})
        line->addWidget(w);
    line->addStretch();
    showWhileFocused(box, lookUp);
    form.resize(1024, 60);
    activate(&form);
    const auto settle = [] {
        for (int i = 0; i < 3; ++i) QApplication::processEvents();
    };
    settle();
    const int right = from->x();
    box->setFocus();
    settle();
    ASSERT_TRUE(lookUp->isVisible());
    EXPECT_EQ(from->x(), right);
    to->setFocus();
    waitForHiding();
    settle();
    EXPECT_TRUE(lookUp->isHidden());
    EXPECT_EQ(from->x(), right);

    // The picker is a window of its own: the focus leaves the form and comes back.
    DateBox::setPicker([](QWidget *, const QDate &) {
        QWidget picker;
        activate(&picker);
        return QDate(2026, 12, 1);
    });
    QObject::connect(from, &DateBox::picked, to, [to] { to->edit()->setFocus(); });
    from->setFocus();
    QWidget *pickButton = QApplication::focusWidget()->nextInFocusChain();
    ASSERT_TRUE(isLookUpButton(pickButton));
    pickButton->setFocus();
    QTest::keyClick(pickButton, Qt::Key_Space);
    EXPECT_EQ(from->date(), QDate(2026, 12, 1));
    activate(&form);
    EXPECT_EQ(QApplication::focusWidget(), to->edit());
    waitForHiding();
    EXPECT_TRUE(pickButton->isHidden());
    DateBox::setPicker(nullptr);
}

// A refusal for one box shows its message and leaves the focus in that box,
// bringing up the tab page it is on; without a box the focus stays.
TEST(CommonUi, ARefusalForOneBoxLeavesTheFocusInIt)
{
    PromptScope prompt;
    QTabWidget form;
    auto *first = new QWidget;
    auto *second = new QWidget;
    auto *typed = new QLineEdit(first);
    auto *branch = new QComboBox(second);
    form.addTab(first, QStringLiteral("一"));
    form.addTab(second, QStringLiteral("二"));
    activate(&form);
    const struct {
        const char *text;
        QWidget *box;
        QWidget *focused; // afterwards
    } cases[] = {
        {"分店名称不能为所有", branch, branch},
        {"卡号不能为空", typed, typed},
        {"数据操作失败", nullptr, typed},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.text);
        typed->setFocus();
        refuseAt(&form, c.box, QString::fromUtf8(c.text));
        EXPECT_EQ(prompt->lastMessage(), QString::fromUtf8(c.text));
        EXPECT_EQ(prompt->shown.last().title, QStringLiteral("提示"));
        EXPECT_EQ(QApplication::focusWidget(), c.focused);
        form.setCurrentIndex(0);
    }
}

// Enter on a focused button of any kind presses it, as Space does; a tick or
// a choice is left to Space.
TEST(CommonUi, EnterOnAFocusedButtonPressesIt)
{
    installButtonEnterKeys();
    QWidget form;
    auto *push = new QPushButton(QStringLiteral("确定"), &form);
    auto *tool = new QToolButton(&form);
    tool->setFocusPolicy(Qt::StrongFocus);
    auto *tick = new QCheckBox(&form);
    auto *groups = new QToolBox(&form);
    groups->addItem(new QWidget, QStringLiteral("前台管理"));
    groups->addItem(new QWidget, QStringLiteral("会员卡管理"));
    QAbstractButton *caption = nullptr;
    for (QAbstractButton *b : groups->findChildren<QAbstractButton *>())
        if (b->inherits("QToolBoxButton") && b->text() == QStringLiteral("会员卡管理")) caption = b;
    ASSERT_TRUE(caption);
    caption->setFocusPolicy(Qt::StrongFocus);
    activate(&form);
    for (QAbstractButton *b : {static_cast<QAbstractButton *>(push), static_cast<QAbstractButton *>(tool), caption}) {
        SCOPED_TRACE(b->metaObject()->className());
        QSignalSpy pressed(b, &QAbstractButton::clicked);
        b->setFocus();
        QTest::keyClick(b, Qt::Key_Return);
        QTest::keyClick(b, Qt::Key_Enter);
        EXPECT_EQ(pressed.count(), 2);
    }
    EXPECT_EQ(groups->currentIndex(), 1);
    tick->setFocus();
    QTest::keyClick(tick, Qt::Key_Return);
    EXPECT_FALSE(tick->isChecked());
}

// Enter on a list whose double click acts does it on the current entry; on a
// list without one it does nothing.
TEST(CommonUi, EnterOnAListDoesWhatItsDoubleClickDoes)
{
    QListWidget list;
    list.addItems({QStringLiteral("A1"), QStringLiteral("A2")});
    enterActsAsDoubleClick(&list);
    QStringList opened;
    QObject::connect(&list, &QListWidget::itemDoubleClicked, &list, [&](QListWidgetItem *i) { opened << i->text(); });
    activate(&list);
    list.setFocus();
    list.setCurrentRow(-1);
    QTest::keyClick(&list, Qt::Key_Return);
    EXPECT_TRUE(opened.isEmpty());
    list.setCurrentRow(1);
    QTest::keyClick(&list, Qt::Key_Return);
    list.setCurrentRow(0);
    QTest::keyClick(&list, Qt::Key_Enter);
    EXPECT_EQ(opened, (QStringList{QStringLiteral("A2"), QStringLiteral("A1")}));
}
