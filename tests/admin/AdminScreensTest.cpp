/*
 * Drives the administration screens against a test database: operators, rights, other parameters,
 * backup and the login that follows a grant. The tests call the screens' own methods and buttons,
 * then check the widgets, the last message and the stored rows. Modal dialogs are answered by a
 * function given to setDialogRunner(), which must be in place before the call that opens the
 * dialog. Messages and questions go to the scripted prompt, which records what was shown and hands
 * out prepared answers and file names.
 */
#include "admin/LocalBackup.h"
#include "admin/Login.h"
#include "admin/ui/AdminScreens.h"
#include "admin/ui/BackupScreen.h"
#include "admin/ui/LoginDialog.h"
#include "admin/ui/OperatorDialogs.h"
#include "admin/ui/OperatorScreen.h"
#include "admin/ui/OtherParametersScreen.h"
#include "admin/ui/RightsScreen.h"
#include "app/ui/MainMenu.h"
#include "app/ui/MainWindow.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/ScreenHost.h"
#include "core/ui/ScreenRegistry.h"
#include "support/DbFixture.h"
#include "support/ScriptedPrompt.h"

#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLineEdit>
#include <QMdiArea>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>

using db::Query;

namespace {

// Shared ground of the tests: the database of DbTest, the scripted prompt and helpers for the
// operator password dialog and the operator count.
class AdminScreensTest : public DbTest {
protected:
    // The dialog runner and the login connector are set outside the fixture object, and some hold
    // references to a test's locals or to the fixture. They are removed first, before DbTest takes
    // down the data they use.
    void TearDown() override
    {
        setDialogRunner(nullptr);
        Login::setConnector(nullptr);
        DbTest::TearDown();
    }
    // Answers the operator password dialog with `password` ("" = 取消).
    void passwordAnswer(const QString &password, bool accept = true)
    {
        // The lambda copies its values because it runs later, when a screen opens the dialog. The
        // cast to a reference throws if some other dialog turns up, so a wrong dialog cannot pass
        // unnoticed.
        setDialogRunner([password, accept](QDialog &d) {
            auto &p = dynamic_cast<OperatorPasswordDialog &>(d);
            p.box()->setText(password);
            (accept ? p.okButton() : p.cancelButton())->click();
            return p.result();
        });
    }
    // Counts the stored rows, not the grid's, so a test can tell whether a save really reached the
    // database.
    int operators()
    {
        Query q(server(), QStringLiteral("select count(*) from userk"));
        q.exec();
        return int(db::scalarInt(q));
    }
    PromptScope prompt;
};

// Takes one operator through adding, editing and removal. The steps build on each other: admin is
// row 0 and the only operator at the start, and the "li" saved here becomes row 1.
TEST_F(AdminScreensTest, OperatorGridEditingThroughTheScreen)
{
    OperatorScreen s;
    ASSERT_GE(s.grid()->rowCount(), 1);
    EXPECT_EQ(s.codeBox()->text(), QStringLiteral("admin"));
    EXPECT_TRUE(s.codeBox()->isReadOnly());

    s.addNew();
    s.codeBox()->setText(QStringLiteral("li"));
    s.nameBox()->setText(QStringLiteral("李四"));
    // Two characters where three are required, so the save stops with a message before a password
    // is asked for.
    s.idBox()->setText(QStringLiteral("05"));
    s.save();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("输入用户ID号长度应为3位!"));

    // 取消 in the password dialog cancels the save.
    s.idBox()->setText(QStringLiteral("005"));
    passwordAnswer(QStringLiteral("246"), false);
    s.save();
    // Still just admin: the cancelled password dialog must leave no row behind.
    EXPECT_EQ(operators(), 1);
    passwordAnswer(QStringLiteral("246"));
    s.save();
    ASSERT_EQ(operators(), 2);
    EXPECT_EQ(s.grid()->rowCount(), 2);

    // The admin row refuses 修改 and 删除.
    s.clickRow(0);
    s.edit();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("超级用户不能修改！"));
    s.removeCurrent();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("超级用户不能修改！"));

    // An edit confirmed with an empty password keeps the current one.
    s.clickRow(1);
    s.edit();
    s.nameBox()->setText(QStringLiteral("李四四"));
    // The empty answer is confirmed with 确定, not cancelled. The query below shows both effects:
    // the name has changed, and the stored hash still matches 246.
    passwordAnswer(QString());
    s.save();
    Query q(server(), QStringLiteral("select loginuser, pd from userk where dm = 'li'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text(QStringLiteral("loginuser")), QStringLiteral("李四四"));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("246"), q.text(QStringLiteral("pd"))));

    // Typing admin into the code box makes it read-only at once.
    s.addNew();
    s.codeBox()->setFocus();
    // Upper case on purpose: the code box must recognise admin in any case.
    s.codeBox()->insert(QStringLiteral("ADMIN"));
    EXPECT_TRUE(s.codeBox()->isReadOnly());
    s.cancel();

    s.clickRow(1);
    // The prepared yes answers the delete question, and the count falls from 2 back to 1.
    prompt->answers = {true};
    s.removeCurrent();
    EXPECT_EQ(operators(), 1);
}

// The boxes' context menu 粘贴 passes their key filters: a password the login
// refuses is refused where it is set, and the operator keeps the one he logs
// in with.
TEST_F(AdminScreensTest, APastedPasswordTheLoginRefusesIsNotSet)
{
    const QString refused = QStringLiteral("密码必须为数字值！");
    QGuiApplication::clipboard()->setText(QStringLiteral("无权限"));
    // Checks that the text really arrived in the box. Without this, a paste stopped at the box
    // would make the later refusal prove nothing about the check behind 确定.
    const auto paste = [](QLineEdit *box) {
        box->clear();
        box->paste();
        EXPECT_EQ(box->text(), QStringLiteral("无权限"));
    };
    OperatorScreen s;
    ASSERT_EQ(s.codeBox()->text(), QStringLiteral("admin"));
    setDialogRunner([&](QDialog &d) {
        auto &c = dynamic_cast<ChangePasswordDialog &>(d);
        // The old password is typed correctly, so the refusal can come only from the new one. Both
        // new boxes get the same text, which rules out a mismatch as the reason.
        QTest::keyClicks(c.oldBox(), QStringLiteral("1"));
        paste(c.newBox());
        paste(c.confirmBox());
        c.okButton()->click();
        return c.result();
    });
    s.changePassword();
    EXPECT_EQ(prompt->lastMessage(), refused);
    // The stored hash must still match "1", the password admin had before the attempt.
    Query q(server(), QStringLiteral("select pd from userk where dm = 'admin'"));
    q.exec();
    ASSERT_TRUE(q.next());
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("1"), q.text(QStringLiteral("pd"))));

    s.addNew();
    s.codeBox()->setText(QStringLiteral("li"));
    s.nameBox()->setText(QStringLiteral("李四"));
    s.idBox()->setText(QStringLiteral("005"));
    setDialogRunner([&](QDialog &d) {
        auto &p = dynamic_cast<OperatorPasswordDialog &>(d);
        // The same paste into the dialog for a new operator. The refusal must leave the dialog
        // unaccepted, and the count below shows that no row was written for li.
        paste(p.box());
        p.okButton()->click();
        EXPECT_NE(p.result(), QDialog::Accepted); // it stays open for another
        return p.result();
    });
    s.save();
    EXPECT_EQ(prompt->lastMessage(), refused);
    EXPECT_EQ(operators(), 1);
}

// An operator made and granted through the screens logs in and sees only
// what was granted.
TEST_F(AdminScreensTest, GrantedRightIsEnabledAtTheNextLogin)
{
    {
        // The operator is stored in a block of its own, so the rights screen in the next block is
        // built when li already exists.
        OperatorScreen s;
        s.addNew();
        s.codeBox()->setText(QStringLiteral("li"));
        s.nameBox()->setText(QStringLiteral("李四"));
        s.idBox()->setText(QStringLiteral("005"));
        passwordAnswer(QStringLiteral("246"));
        s.save();
        ASSERT_EQ(operators(), 2);
    }
    {
        RightsScreen r;
        r.codeBox()->setCurrentText(QStringLiteral("li"));
        EXPECT_EQ(r.nameBox()->text(), QStringLiteral("李四"));
        EXPECT_EQ(r.grantedList()->count(), 0);
        // Granting through the command list: its menu and the one command.
        int stock = -1;
        // The row is searched by its caption, so the test does not depend on the menu order. If
        // the caption is missing, the index stays -1 and the assertion stops the test before the
        // row is used.
        for (int i = 0; i < r.menuList()->count(); ++i)
            if (r.menuList()->item(i)->text() == QStringLiteral("库房管理")) stock = i;
        ASSERT_GE(stock, 0);
        r.menuList()->setCurrentRow(stock);
        int query = -1;
        for (int i = 0; i < r.commandList()->count(); ++i)
            if (r.commandList()->item(i)->text() == QStringLiteral("库存查询")) query = i;
        ASSERT_GE(query, 0);
        r.commandList()->setCurrentRow(query);
        // Tells the screen which list the user is in; the grant button is expected to be enabled
        // from there.
        r.enterList(RightsScreen::List::Commands);
        ASSERT_TRUE(r.grantButton()->isEnabled());
        r.grantButton()->click();
        EXPECT_EQ(r.grantedList()->count(), 2);

        // Revoking is refused for admin, and the message names it.
        r.codeBox()->setCurrentText(QStringLiteral("admin"));
        r.enterList(RightsScreen::List::Granted);
        r.revokeAllButton()->click();
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("超级用户不能修改"));
        // With the grant buttons off, a double-click grants nothing.
        r.grantByDoubleClick(RightsScreen::List::Menus);
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("没有选择权限等级，操作无效!"));
    }

    // The login connects through this hook, which leads it to the fixture's own server, where li
    // and the granted right were just stored.
    Login::setConnector([this](const QString &) { data->connectServer(data->server().params()); });
    MainWindow window;
    setDialogRunner([](QDialog &d) {
        auto &login = dynamic_cast<LoginDialog &>(d);
        login.codeBox()->setText(QStringLiteral("li"));
        login.passwordBox()->setText(QStringLiteral("246"));
        login.loginButton()->click();
        return login.result();
    });
    // Called directly instead of waiting for the timer. It brings up the login dialog, which the
    // runner above fills in and confirms.
    window.Timer1Timer();
    ASSERT_TRUE(Session::current().LoginSucceeded);
    // The granted command is enabled, while two that were not granted stay off; the second shows
    // that operator management is closed to li.
    EXPECT_TRUE(window.menu()->isEnabled(QStringLiteral("s_kccx")));
    EXPECT_FALSE(window.menu()->isEnabled(QStringLiteral("s_cprk")));
    EXPECT_FALSE(window.menu()->isEnabled(QStringLiteral("s_czygl")));
    setDialogRunner(nullptr);
    // The login mark is taken back while the window still exists, as it is destroyed only when the
    // test body ends.
    Session::current().LoggedIn = false;
}

// With the hidden functions shown, as the table front desk is, every box
// shows: table setup's "请先在其它参数设置中添加餐台类型" leads somewhere.
TEST_F(AdminScreensTest, OtherParametersShowEveryBoxWithTheHiddenFunctions)
{
    // Set before the screen is built, so the screen starts with the hidden functions on.
    settings->ShowHiddenFunctions = true;
    OtherParametersScreen s;
    // isHidden() is used because the screen itself is not shown: isVisible() would be false for
    // its children, even for those not hidden.
    for (QGroupBox *b : s.findChildren<QGroupBox *>()) EXPECT_FALSE(b->isHidden()) << b->title().toStdString();
    s.nameList(OtherParameters::NameList::TableTypes)->setEditText(QStringLiteral("包厢"));
    s.button(QStringLiteral("餐台类型维护"), QStringLiteral("保存"))->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("数据保存成功！"));
    // Read back from the server, so the check covers the stored list and not just the combo box.
    EXPECT_EQ(OtherParameters::names(server(), OtherParameters::NameList::TableTypes), QStringList{QStringLiteral("包厢")});
}

TEST_F(AdminScreensTest, OtherParametersFormShowsTwoBoxesAndKeepsTheRest)
{
    OtherParametersScreen s;
    // The branch grid stands on its first row: "删除" asks at once.
    s.button(QStringLiteral("分店名称设置"), QStringLiteral("删除"))->click();
    ASSERT_FALSE(prompt->shown.isEmpty());
    EXPECT_EQ(prompt->shown.last().text, QStringLiteral("您确定要删除选择的这条记录吗？"));

    const QStringList shown{QStringLiteral("打印报表抬头信息设置"), QStringLiteral("分店名称设置")};
    // The comparison works both ways: a box outside the list that shows fails the test just as a
    // listed one that is hidden does.
    for (QGroupBox *b : s.findChildren<QGroupBox *>())
        EXPECT_EQ(!b->isHidden(), shown.contains(b->title())) << b->title().toStdString();

    // Print header: an empty margin becomes "1".
    s.companyBox()->setText(QStringLiteral("康复诊所"));
    s.marginBox()->clear();
    s.button(QStringLiteral("打印报表抬头信息设置"), QStringLiteral("保存"))->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("数据保存成功！"));
    EXPECT_EQ(s.marginBox()->text(), QStringLiteral("1"));
    EXPECT_EQ(settings->PrintLeftMargin, QStringLiteral("1"));

    // Branches: added and listed; "所有" stays.
    const int before = s.branchGrid()->rowCount();
    s.branchBox()->setText(QStringLiteral("东店"));
    s.button(QStringLiteral("分店名称设置"), QStringLiteral("保存"))->click();
    ASSERT_EQ(s.branchGrid()->rowCount(), before + 1);
    int all = -1;
    for (int r = 0; r < s.branchGrid()->rowCount(); ++r)
        if (s.branchGrid()->item(r, 0)->text() == QStringLiteral("所有")) all = r;
    ASSERT_GE(all, 0);
    s.branchGrid()->selectRow(all);
    // The question is answered with yes, so it is the protection of the default row, not a
    // cancelled question, that keeps the row.
    prompt->answers = {true};
    s.button(QStringLiteral("分店名称设置"), QStringLiteral("删除"))->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("系统默认记录，不能删除！"));
    EXPECT_EQ(s.branchGrid()->rowCount(), before + 1);

    // A hidden box still works: the table-type list.
    QComboBox *types = s.nameList(OtherParameters::NameList::TableTypes);
    types->setEditText(QStringLiteral("大厅"));
    s.button(QStringLiteral("餐台类型维护"), QStringLiteral("保存"))->click();
    // The same name is saved a second time. The duplicate must be refused, and the list must still
    // hold one entry.
    types->setEditText(QStringLiteral("大厅"));
    s.button(QStringLiteral("餐台类型维护"), QStringLiteral("保存"))->click();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("餐台类型重复！"));
    EXPECT_EQ(types->count(), 1);
}

TEST_F(AdminScreensTest, OnlyAdminSeesTheRestoreControls)
{
    // "Admin" stands for the rule that case does not matter, "li" for an ordinary operator. The
    // code is set before each screen is built, as the controls are checked straight after
    // construction.
    for (const char *code : {"admin", "Admin", "li"}) {
        Session::current().OperatorCode = QString::fromUtf8(code);
        BackupScreen s;
        const bool admin = QString::fromUtf8(code).compare(QStringLiteral("admin"), Qt::CaseInsensitive) == 0;
        EXPECT_EQ(!s.restoreButton()->isHidden(), admin) << code;
        EXPECT_EQ(!s.restoreRadio()->isHidden(), admin) << code;
        EXPECT_EQ(s.folderBox()->text(), LocalBackup::defaultFolder());
    }
    BackupScreen s;
    // The operator is still li from the last round of the loop, so this button is hidden, but code
    // can still check it. In that state backup() must ask for a path instead of writing; with the
    // default folder chosen, it goes through.
    s.restoreRadio()->setChecked(true);
    s.backup();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("请您先选择备份路径！"));
    s.defaultRadio()->setChecked(true);
    s.backup();
    EXPECT_EQ(prompt->lastMessage(), QStringLiteral("数据备份完毕"));
    EXPECT_TRUE(QFileInfo::exists(LocalBackup::backupFileIn(LocalBackup::defaultFolder())));
}

// The restore's chooser names the file to pick and, where the member data is
// this workstation's, that it comes back with it.
TEST_F(AdminScreensTest, RestoreChooserNamesTheFilesItRestores)
{
    Session::current().OperatorCode = QStringLiteral("admin");
    BackupScreen s;
    s.restoreRadio()->setChecked(true);
    const QString picked = LocalBackup::backupFileIn(LocalBackup::defaultFolder());
    // Queued as the chooser's answer, so chooseSource() gets this path without opening a real file
    // dialog.
    prompt->files.push_back(picked);
    s.chooseSource();
    ASSERT_FALSE(prompt->shown.isEmpty());
    const auto &chooser = prompt->shown.back();
    EXPECT_EQ(chooser.kind, QStringLiteral("open"));
    EXPECT_TRUE(chooser.title.contains(QStringLiteral("pdxvo.db"))) << chooser.title.toStdString();
    // Comparing two truth values tests both engines with one line: the member file must be named
    // when the tests run without PostgreSQL and must be absent from the title when they run on it.
    EXPECT_EQ(chooser.title.contains(QStringLiteral("hqlndb.db")), !TestEngine::postgres()) << chooser.title.toStdString();
    EXPECT_EQ(s.sourceBox()->text(), picked);
}

TEST_F(AdminScreensTest, FolderChooserHandsOverItsFolderOnlyOnConfirm)
{
    Session::current().OperatorCode = QStringLiteral("li");
    BackupScreen s;
    s.chosenRadio()->setChecked(true);
    // The folder is created for real, so that the confirmed case offers one that exists.
    const QString other = folder->file(QStringLiteral("tmp"));
    QDir().mkpath(other);
    // One visit to the chooser: the folder picked, whether it is confirmed, the path the box must
    // hold afterwards and whether the refusal message is expected. Picking tmp and cancelling
    // leaves the default; confirming it changes the box; confirming dat is refused and leaves the
    // default again.
    struct Case {
        QString picked;
        bool confirm;
        QString box;
        bool refused;
    } cases[] = {
        {other, false, LocalBackup::defaultFolder(), false},
        {other, true, other, false},
        // The program's own data folder is no backup folder.
        {folder->file(QStringLiteral("dat")), true, LocalBackup::defaultFolder(), true},
    };
    for (const Case &c : cases) {
        // Box and recorded prompts are reset in each round, so a case cannot pass on what the one
        // before it left behind.
        s.folderBox()->setText(LocalBackup::defaultFolder());
        prompt->shown.clear();
        setDialogRunner([&c](QDialog &d) {
            auto &chooser = dynamic_cast<BackupFolderDialog &>(d);
            chooser.setFolder(c.picked);
            return int(c.confirm ? QDialog::Accepted : QDialog::Rejected);
        });
        s.chooseFolder();
        // Both paths are normalised first, so a doubled or trailing separator does not count as a
        // difference.
        EXPECT_EQ(QDir::cleanPath(s.folderBox()->text()), QDir::cleanPath(c.box)) << c.picked.toStdString();
        EXPECT_EQ(prompt->lastMessage() == QStringLiteral("不是系统备份路径，错误的路径!"), c.refused);
    }
}

TEST_F(AdminScreensTest, EveryRegisteredScreenOpensUnderItsItemName)
{
    registerAdminScreens();
    QMdiArea area;
    ScreenHost host(&area);
    // Counts the dialogs opened on the way. Of the nine items one, N20, brings up a dialog, and
    // the runner cancels it after checking its title.
    int dialogs = 0;
    setDialogRunner([&dialogs](QDialog &d) {
        ++dialogs;
        EXPECT_EQ(d.windowTitle(), QStringLiteral("基础参数设置"));
        return int(QDialog::Rejected);
    });
    // Item names and the window titles expected for them. The names are the registry keys, so a
    // screen registered under another name fails at the lookup below.
    const std::pair<const char *, const char *> items[] = {
        {"s_czygl", "用户管理"},         {"s_sqgl", "用户授权管理"},         {"s_qtcs", "其它参数设置"},
        {"N15", "自定义显示内容"},       {"spSkinSpeedButton10", "辅助参数设置"}, {"s_czrz", "操作员日志查询"},
        {"s_sjbf", "数据备份与恢复"},   {"N20", "基础参数设置"},         {"s_csh", "系统初始化"}};
    for (const auto &[item, title] : items) {
        const auto factory = ScreenRegistry::find(QString::fromLatin1(item));
        ASSERT_TRUE(factory) << item;
        // The screen must come back even for the item whose dialog was cancelled.
        WorkScreen *w = host.open(QString::fromLatin1(item), ScreenHost::CloseKind::All, factory);
        ASSERT_TRUE(w) << item;
        EXPECT_EQ(w->windowTitle(), QString::fromUtf8(title)) << item;
    }
    // Exactly one: a second dialog, or none at all, means that an item opens in another way than
    // expected.
    EXPECT_EQ(dialogs, 1);
}

TEST_F(AdminScreensTest, PasswordDialogTakesDigitsOnlyAndEnterNeedsOne)
{
    // false is the dialog for a new operator, true the one for an edit, where an empty password
    // means no change.
    for (bool keep : {false, true}) {
        OperatorPasswordDialog d(keep);
        QTest::keyClick(d.box(), Qt::Key_A);
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("密码为数字，且最大长度为7位"));
        EXPECT_TRUE(d.box()->text().isEmpty());
        // Return in an empty box must not confirm in either mode; the result stays Rejected, its
        // value in a dialog not yet finished.
        QTest::keyClick(d.box(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Rejected);
        // Confirming an empty box keeps the password of an edit only.
        d.okButton()->click();
        EXPECT_EQ(d.result(), keep ? QDialog::Accepted : QDialog::Rejected);
        // Nine digits are typed and the first seven stay: 123456789 becomes 1234567.
        QTest::keyClicks(d.box(), QStringLiteral("123456789"));
        EXPECT_EQ(d.password(), QStringLiteral("1234567"));
        QTest::keyClick(d.box(), Qt::Key_Return);
        EXPECT_EQ(d.result(), QDialog::Accepted);
    }
}

} // namespace
