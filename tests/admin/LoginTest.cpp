/*
 * Checks a login from the typed boxes to the closing of the dialog: the password rule, the outcome
 * of each attempt, the log rows, the saved settings, the granted rights and the hint about the
 * admin's password. The fixture puts its own connector into Login, which reconnects to the test
 * database, counts the calls and can be told to fail; tests of the real connection take it out
 * first. Login's hooks write what a user would see into the fixture's fields. The tests compare
 * these with the session, the settings and the tables.
 */
#include "admin/Login.h"
#include "admin/MainMenuItems.h"
#include "admin/OperatorAccounts.h"
#include "admin/ui/LoginDialog.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "support/DbFixture.h"
#include "support/PrivatePgServer.h"
#include "support/ScriptedPrompt.h"

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>

namespace {

// The connector is set on Login itself, not on one login object, so it outlasts a test unless it
// is removed. The hooks made by makeLogin point into this fixture as well, so a login must not
// outlive its test.
class LoginTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // The typed server name is ignored and the parameters of the fixture's own database are
        // used again. Names such as "h" or "db-host" in the tests are therefore never looked up.
        Login::setConnector([this](const QString &) {
            // Counted before the throw, so a connect that fails counts too.
            ++connects;
            if (serverDown) throw db::DbError(db::DbError::Kind::CannotConnect, QStringLiteral("could not connect"));
            data->connectServer(data->server().params());
        });
    }
    void TearDown() override
    {
        // The connector holds this fixture's pointer. It goes before the base class takes the data
        // down, or a later login would call into a fixture that is gone.
        Login::setConnector(nullptr);
        DbTest::TearDown();
    }

    // Gives a started login whose hooks record instead of showing anything. told grows with each
    // message until a test clears it, while granted and shownOperator keep only the last call.
    Login makeLogin()
    {
        Login::Hooks h;
        h.tell = [this](const QString &t) { told << t; };
        h.applyRights = [this](const QStringList &g) { granted = g; ++rightsApplied; };
        h.showOperator = [this](const QString &n, const QString &d) { shownOperator = n + u'|' + d; };
        Login l(std::move(h));
        l.start();
        return l;
    }

    // Gives each log row as name, a bar and the first five characters of sbsj, in the order
    // written. The cut leaves the fixed label 登录时间： and drops the time after it, which no test
    // could foretell. On the way it checks that sbsj and xbsj of a row are still the same.
    QStringList logRows()
    {
        db::Query q(server(), QStringLiteral("select yhmc, sbsj, xbsj from yhczrz order by yhid"));
        q.exec();
        QStringList out;
        while (q.next()) {
            EXPECT_EQ(q.text(QStringLiteral("sbsj")), q.text(QStringLiteral("xbsj")));
            out << q.text(QStringLiteral("yhmc")) + u'|' + q.text(QStringLiteral("sbsj")).left(5);
        }
        return out;
    }

    // For statements that give a single number, such as count(*), read from the member database.
    qint64 count(const QString &sql)
    {
        db::Query q(server(), sql);
        q.exec();
        return db::scalarInt(q);
    }

    // Inside the fixture this hides the free function of the same name. It writes the row
    // directly, with the password hashed because the login verifies against a hash, and adds no
    // rights for the operator.
    void addOperator(const QString &code, const QString &name, const QString &id, const QString &password)
    {
        db::Query(server(), QStringLiteral("insert into userk(dm,loginuser,pd,userid,fdmc) values(:dm,:n,:pd,:id,:fd)"))
            .bind(QStringLiteral("dm"), code)
            .bind(QStringLiteral("n"), name)
            .bind(QStringLiteral("pd"), PasswordHash::hash(password))
            .bind(QStringLiteral("id"), id)
            .bind(QStringLiteral("fd"), QStringLiteral("一分店"))
            .exec();
    }

    // Stays 0 when an attempt stops before the database.
    int connects = 0;
    // Read at each connect, so a test can set it any time before the attempt.
    bool serverDown = false;
    QStringList told;
    QStringList granted;
    // Counts the calls, since an empty granted alone could mean either no rights or no call.
    int rightsApplied = 0;
    QString shownOperator;
};

// Exactly the five characters that logRows keeps of a stamp.
const QString kLoginStamp = QStringLiteral("登录时间：");

} // namespace

TEST(LoginRules, PasswordMustBeAWholeNumber)
{
    // The limits are those of a signed 32-bit number: 2147483647 passes and 2147483648 does not. A
    // sign and leading zeros are allowed, but blanks, a lone sign, hex and full-width digits are
    // not.
    const struct {
        const char *text;
        bool ok;
    } cases[] = {
        {"1", true},          {"0123", true},      {"-5", true},           {"+5", true},
        {"2147483647", true}, {"-2147483648", true}, {"2147483648", false}, {"99999999999999999999", false},
        {"12a", false},       {"1.5", false},      {" 5", false},          {"5 ", false},
        {"", false},          {"-", false},        {"１２", false},        {"0x1A", false},
    };
    for (const auto &c : cases)
        EXPECT_EQ(Login::isWholeNumber(QString::fromUtf8(c.text)), c.ok) << c.text;
}

TEST_F(LoginTest, NewDatabaseCarriesAdminAndTheGrantableMenu)
{
    db::Query a(server(), QStringLiteral("select loginuser, pd, userid, fdmc from userk where dm='admin'"));
    a.exec();
    ASSERT_TRUE(a.next());
    EXPECT_EQ(a.text(QStringLiteral("userid")), QStringLiteral("001"));
    EXPECT_EQ(a.text(QStringLiteral("fdmc")), QStringLiteral("所有"));
    EXPECT_FALSE(a.text(QStringLiteral("loginuser")).isEmpty());
    // A stored hash is verified, not compared as text.
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("1"), a.text(QStringLiteral("pd"))));
    // The name admin fits one operator only.
    EXPECT_FALSE(a.next());

    QStringList tops;
    db::Query f(server(), QStringLiteral("select ownerename from fcd order by iid"));
    f.exec();
    while (f.next()) tops << f.text(QStringLiteral("ownerename"));
    // Read by iid, so this also fixes the order in which the top menus were entered.
    EXPECT_EQ(tops, (QStringList{"m_jcsjgl", "m_ftydgl", "m_qtsygl", "m_fykgl", "m_kcgl", "m_jlcx", "m_xtwh"}));

    QSet<QString> items;
    db::Query s(server(), QStringLiteral("select ownerename, funcename from scd"));
    s.exec();
    // Each grantable command must be a real menu item, under the same parent as in the program's
    // own list. A name changed on one side only fails here.
    while (s.next()) {
        const MainMenuItems::Item *it = MainMenuItems::find(s.text(QStringLiteral("funcename")));
        // Ends the test before the lines below read through a null pointer.
        ASSERT_TRUE(it);
        EXPECT_EQ(it->parent, s.text(QStringLiteral("ownerename")));
        // Separator lines are not something a right can be given for.
        EXPECT_NE(it->kind, MainMenuItems::Kind::Line);
        items << it->name;
    }
    EXPECT_TRUE(items.contains(QStringLiteral("s_qtcy")));
    EXPECT_TRUE(items.contains(QStringLiteral("s_csh")));
    EXPECT_FALSE(items.contains(QStringLiteral("N4"))); // help is never governed

    // admin holds every grantable row, once.
    EXPECT_EQ(count(QStringLiteral("select count(*) from yhqxb where loginuser='admin'")),
              count(QStringLiteral("select count(*) from fcd")) + count(QStringLiteral("select count(*) from scd")));
    // The first check gives admin as many rows as there are menus and commands. This one counts
    // the whole table, so a function entered twice would show as fewer distinct names than rows.
    EXPECT_EQ(count(QStringLiteral("select count(distinct funcename) from yhqxb")),
              count(QStringLiteral("select count(*) from yhqxb")));
}

TEST_F(LoginTest, AdminWithTheDefaultPasswordLogsIn)
{
    // Emptied, so that the code read back from the file further down must come from this attempt.
    settings->LastLoginCode.clear();
    Login login = makeLogin();
    const Login::Result r = login.attempt(QStringLiteral("admin"), QStringLiteral("1"), QStringLiteral("db-host"));
    EXPECT_EQ(r.outcome, Login::Outcome::Succeeded);
    EXPECT_TRUE(r.closeDialog);
    EXPECT_TRUE(told.isEmpty());

    const Session &s = Session::current();
    EXPECT_TRUE(s.LoginSucceeded);
    EXPECT_TRUE(s.LoggedIn);
    EXPECT_TRUE(s.DatabaseConnected);
    EXPECT_TRUE(s.OperatorRowFound);
    EXPECT_EQ(s.OperatorCode, QStringLiteral("admin"));
    EXPECT_EQ(s.OperatorId, QStringLiteral("001"));
    EXPECT_EQ(s.OperatorBranch, QStringLiteral("所有"));
    // After a login the name written into records and the doctor's name in the settings both
    // follow the operator.
    EXPECT_EQ(s.OperatorNameForRecords, s.OperatorName);
    EXPECT_EQ(settings->DoctorName, s.OperatorName);
    EXPECT_EQ(s.FailedLoginCount, 0);

    // The hook got the name and today's date as yyyy-MM-dd, which makeLogin joined with a bar.
    EXPECT_EQ(shownOperator, s.OperatorName + u'|' + QDate::currentDate().toString(QStringLiteral("yyyy-MM-dd")));
    EXPECT_TRUE(granted.contains(QStringLiteral("s_qtcy")));
    EXPECT_TRUE(granted.contains(QStringLiteral("m_xtwh")));

    // The typed server and code are saved to the file at once.
    Settings reread;
    // Read through a second Settings object, because the fixture's own would show the values even
    // if they had never reached the file.
    EXPECT_EQ(reread.ServerName, QStringLiteral("db-host"));
    EXPECT_EQ(reread.LastLoginCode, QStringLiteral("admin"));

    EXPECT_EQ(logRows(), QStringList{s.OperatorName + u'|' + kLoginStamp});
    db::Query d(server(), QStringLiteral("select drq from yhczrz"));
    d.exec();
    ASSERT_TRUE(d.next());
    EXPECT_EQ(d.date(QStringLiteral("drq")), QDate::currentDate());
}

TEST_F(LoginTest, StopsBeforeTheDatabaseCountNothing)
{
    // One login takes all the attempts, so the checks after the loop cover their sum.
    Login login = makeLogin();
    const struct {
        const char *code, *password, *message;
        Login::Outcome outcome;
    } cases[] = {
        {"", "1", "请输和用户名和密码", Login::Outcome::EmptyBoxes},
        {"admin", "", "请输和用户名和密码", Login::Outcome::EmptyBoxes},
        {"admin", "12a", "密码必须为数字值！", Login::Outcome::NotNumeric},
    };
    for (const auto &c : cases) {
        // Cleared for each case, so that the comparison below proves exactly one message for each
        // attempt.
        told.clear();
        const Login::Result r = login.attempt(QString::fromUtf8(c.code), QString::fromUtf8(c.password), "h");
        EXPECT_EQ(r.outcome, c.outcome) << c.password;
        EXPECT_FALSE(r.closeDialog);
        EXPECT_EQ(told, QStringList{QString::fromUtf8(c.message)});
    }
    // Empty boxes and a password that is no number are turned down without a connect. They use up
    // none of the three tries and leave no log row, no rights and no discount password behind.
    EXPECT_EQ(connects, 0);
    EXPECT_EQ(Session::current().FailedLoginCount, 0);
    EXPECT_FALSE(Session::current().LoggedIn);
    EXPECT_EQ(rightsApplied, 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from yhczrz")), 0);
    EXPECT_EQ(count(QStringLiteral("select count(*) from test3")), 0);
}

TEST_F(LoginTest, TwoFailuresThenTheRightPasswordLeaveThreeLogRows)
{
    // The same login runs through all three attempts. The failures reach two, one short of the
    // number that closes the dialog.
    Login login = makeLogin();
    Login::Result r = login.attempt(QStringLiteral("nobody"), QStringLiteral("1"), "h");
    EXPECT_EQ(r.outcome, Login::Outcome::UnknownCode);
    EXPECT_FALSE(r.closeDialog);
    EXPECT_EQ(told.last(), QStringLiteral("用户或密码输入不对！"));
    EXPECT_FALSE(Session::current().OperatorRowFound);
    // LoggedIn tells that the attempt got as far as the database, not that the password was right:
    // it is true here for an unknown code, and false when the server is not reached. Code that
    // needs a proven operator must ask LoginSucceeded.
    EXPECT_TRUE(Session::current().LoggedIn);

    r = login.attempt(QStringLiteral("admin"), QStringLiteral("2"), "h");
    EXPECT_EQ(r.outcome, Login::Outcome::WrongPassword);
    EXPECT_FALSE(r.closeDialog);
    EXPECT_EQ(told.last(), QStringLiteral("口令错误!,请核对后重新输入！"));
    EXPECT_FALSE(Session::current().LoginSucceeded);
    // The code was found this time, so the row counts as found although the password failed.
    EXPECT_TRUE(Session::current().OperatorRowFound);
    const QString admin = Session::current().OperatorName; // kept although the password was wrong

    r = login.attempt(QStringLiteral("admin"), QStringLiteral("1"), "h");
    EXPECT_EQ(r.outcome, Login::Outcome::Succeeded);
    EXPECT_TRUE(r.closeDialog);
    EXPECT_TRUE(Session::current().LoginSucceeded);
    // A success does not set the count back: the two failures before it still stand.
    EXPECT_EQ(Session::current().FailedLoginCount, 2);
    // The unknown code is logged under the name before any login.
    EXPECT_EQ(logRows(), (QStringList{QStringLiteral("kvq|") + kLoginStamp, admin + u'|' + kLoginStamp,
                                      admin + u'|' + kLoginStamp}));
    // The rights hook runs at each attempt that reaches the database, the two failed ones
    // included.
    EXPECT_EQ(rightsApplied, 3);
}

TEST_F(LoginTest, ThirdFailureClosesTheDialogWithoutSuccess)
{
    Login login = makeLogin();
    for (int i = 1; i <= 3; ++i) {
        const Login::Result r = login.attempt(QStringLiteral("admin"), QStringLiteral("7"), "h");
        EXPECT_EQ(r.outcome, Login::Outcome::WrongPassword);
        // False for the first and second wrong password, true for the third.
        EXPECT_EQ(r.closeDialog, i == 3) << i;
    }
    EXPECT_FALSE(Session::current().LoginSucceeded);
    // A closed dialog alone does not tell success from failure: the row was found and LoggedIn is
    // set, and only LoginSucceeded is false.
    EXPECT_TRUE(Session::current().OperatorRowFound);
    EXPECT_TRUE(Session::current().LoggedIn);
    // The third attempt is logged too, before the dialog closes.
    EXPECT_EQ(count(QStringLiteral("select count(*) from yhczrz")), 3);
}

TEST_F(LoginTest, UnreachableServerEndsWithItsMessage)
{
    serverDown = true;
    Login login = makeLogin();
    const Login::Result r = login.attempt(QStringLiteral("admin"), QStringLiteral("1"), "nowhere");
    EXPECT_EQ(r.outcome, Login::Outcome::ConnectFailed);
    // A connection fault ends the dialog at the first attempt, unlike a wrong password, which may
    // be tried again.
    EXPECT_TRUE(r.closeDialog);
    EXPECT_EQ(told, QStringList{QStringLiteral("sql数据库连接不对！")});
    EXPECT_FALSE(Session::current().DatabaseConnected);
    EXPECT_FALSE(Session::current().LoggedIn);
    // A server not reached is no failed login, so the count stays as it was.
    EXPECT_EQ(Session::current().FailedLoginCount, 0);
}

// A database the program must not use (damaged, another program's, no copy
// before an upgrade, an upgrade that failed), or one that was busy or refused
// a statement on the way in, is named with its reason; only a server not
// reached is a connection fault.
TEST_F(LoginTest, ARefusedDatabaseIsToldWithItsOwnMessage)
{
    using Kind = db::DbError::Kind;
    const QString fault = QStringLiteral("sql数据库连接不对！");
    // own is true where the error's own text must reach the user, and false for the two kinds that
    // mean the server was not reached, which get the general message.
    const struct {
        Kind kind;
        bool own;
    } cases[] = {
        {Kind::Damaged, true},        {Kind::Unusable, true}, {Kind::Busy, true},
        {Kind::Duplicate, true},      {Kind::Failed, true},   {Kind::Changed, true},
        {Kind::CannotConnect, false}, {Kind::ConnectionLost, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(int(c.kind));
        // The second text, "x", must never be shown; the third is the one meant for the user. c is
        // held by reference, which works because each round sets a new connector and another
        // replaces the last one right after the loop.
        Login::setConnector([&c](const QString &) { throw db::DbError(c.kind, QStringLiteral("x"), QStringLiteral("文件 a.db 不能用")); });
        told.clear();
        Login login = makeLogin();
        const Login::Result r = login.attempt(QStringLiteral("admin"), QStringLiteral("1"), "h");
        EXPECT_EQ(r.outcome, Login::Outcome::ConnectFailed);
        EXPECT_EQ(told, QStringList{c.own ? QStringLiteral("文件 a.db 不能用") : fault});
    }
    // The user stopped waiting for another workstation's upgrade: the program ends untold.
    Login::setConnector([](const QString &) { throw db::DbError(Kind::Left, QString()); });
    told.clear();
    Login login = makeLogin();
    const Login::Result r = login.attempt(QStringLiteral("admin"), QStringLiteral("1"), "h");
    EXPECT_EQ(r.outcome, Login::Outcome::ConnectFailed);
    // The dialog still closes, and the empty list below shows that nothing was said.
    EXPECT_TRUE(r.closeDialog);
    EXPECT_TRUE(told.isEmpty()) << qPrintable(told.join(u'|'));
}

// On a server set up as the clinic's (password logins over TCP, scram), a
// password or user the server refuses is told as such, not as a fault of the
// network, and the right one still logs in.
TEST_F(LoginTest, ARefusedDatabaseLoginIsToldAsSuch)
{
    // The test starts a PostgreSQL server of its own, so the engine the other tests run on makes
    // no difference to it.
    if (TestEngine::postgres()) GTEST_SKIP() << "the server is the test's own: once is enough";
    const QString right = QStringLiteral("Kq7-right");
    PrivatePgServer pg(QStringLiteral("clerk"), right, QStringLiteral("clinic"));
    if (!pg.running()) GTEST_SKIP() << pg.why().toStdString();
    // No password file of the machine's may answer for an empty password.
    const QByteArray passFile = qgetenv("PGPASSFILE");
    qputenv("PGPASSFILE", folder->file(QStringLiteral("none.pgpass")).toLocal8Bit());
    // Without the fixture's connector the login connects by itself, from the settings changed
    // below.
    Login::setConnector(nullptr);
    settings->database.engine = QStringLiteral("postgresql");
    settings->database.name = QStringLiteral("clinic");

    const QString refused = db::DbError::messageFor(db::DbError::Kind::LoginRefused);
    const QString unreachable = QStringLiteral("sql数据库连接不对！");
    // Wrong password, empty password and unknown user must all give the refusal. Port 1 with the
    // right password must give the network message instead. The good login comes last, so it also
    // shows that the failures before it do not stand in its way.
    const struct {
        const char *user;
        QString password;
        int port;
        QString says;
        Login::Outcome outcome;
    } cases[] = {
        {"clerk", QStringLiteral("Kq7-wrong"), pg.port(), refused, Login::Outcome::ConnectFailed},
        {"clerk", QString(), pg.port(), refused, Login::Outcome::ConnectFailed},
        {"nobody", right, pg.port(), refused, Login::Outcome::ConnectFailed},
        {"clerk", right, 1, unreachable, Login::Outcome::ConnectFailed}, // nothing listens there
        {"clerk", right, pg.port(), QString(), Login::Outcome::Succeeded},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.user) + " " + c.password.toStdString() + " " + std::to_string(c.port));
        settings->database.user = QString::fromUtf8(c.user);
        settings->database.password = c.password;
        settings->database.port = c.port;
        told.clear();
        Login login = makeLogin();
        // Two logins are at work here. The user and password in the settings are for the database
        // server; admin and 1 are the operator inside the clinic database, and they count only
        // once the server has let the program in.
        EXPECT_EQ(login.attempt(QStringLiteral("admin"), QStringLiteral("1"), QStringLiteral("127.0.0.1")).outcome,
                  c.outcome);
        EXPECT_EQ(told, c.says.isEmpty() ? QStringList() : QStringList{c.says});
    }
    // Closed while the private server still runs. pg is destroyed at the end of this body, before
    // the fixture's TearDown, which would otherwise find a connection to a server already gone.
    data->server().close();
    // An unset variable reads as a null array and has to be unset again, since an empty value
    // would be a different state for the tests that follow.
    if (passFile.isNull()) qunsetenv("PGPASSFILE");
    else qputenv("PGPASSFILE", passFile);
}

TEST_F(LoginTest, SqliteIgnoresTheServerBoxAndUsesTheProgramFoldersFile)
{
    if (TestEngine::postgres()) GTEST_SKIP() << "the default engine is SQLite";
    // The real connector is needed here, because the fixture's would never look at the settings.
    Login::setConnector(nullptr);
    Login login = makeLogin();
    EXPECT_EQ(login.attempt(QStringLiteral("admin"), QStringLiteral("1"), QStringLiteral("no-such-host")).outcome,
              Login::Outcome::Succeeded);
    // The file in the program folder is opened although the typed host does not exist: with SQLite
    // the server box has no say in the connection.
    EXPECT_EQ(server().params().sqliteFile, folder->file(QStringLiteral("dat/hqlndb.db")));
    EXPECT_EQ(settings->ServerName, QStringLiteral("no-such-host")); // kept for a later PostgreSQL set-up
}

// A setting the login cannot work with is named, and no database is opened or
// made with it: no SQLite file for a mistyped engine, no default port for one
// that is no number, no admin with a first password the login refuses.
TEST_F(LoginTest, ASettingThatWouldLeadToAnotherDatabaseOrLockTheAdminOutIsNamed)
{
    if (TestEngine::postgres()) GTEST_SKIP() << "the database made here is SQLite's";
    Login::setConnector(nullptr);
    const QString ini = folder->file(QStringLiteral("velmora.ini"));
    const QString file = folder->file(QStringLiteral("dat/hqlndb.db"));
    // Replaces the whole ini file and loads it into the fixture's settings, so nothing of one
    // case's text is left in the file for the next.
    const auto setUp = [&](const QByteArray &text) {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        settings->LoadSettings();
    };
    // The fixture has already made the database. It is closed and its file removed, so that a file
    // found later can only have been made by a login.
    data->server().close();
    ASSERT_TRUE(QFile::remove(file));
    // The first three must stop before any file is made. The last one has to stay last, because it
    // leaves the SQLite file behind, and the cases before it check that there is none. Port 70000
    // is a number but lies above 65535, the highest TCP port.
    const struct {
        const char *settings;
        const char *names;
        bool opens; // the SQLite file the settings name
    } cases[] = {
        {"[database]\nengine=postgres\n", "engine=postgres", false},
        {"[database]\nengine=postgresql\nport=abc\n", "port=abc", false},
        {"[database]\nengine=postgresql\nport=70000\n", "port=70000", false},
        // The port is no SQLite setting.
        {"[database]\nengine=sqlite\nport=abc\n[defaults]\nadmin_password=无权限\n", "admin_password", true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.settings);
        setUp(c.settings);
        told.clear();
        EXPECT_EQ(makeLogin().attempt(QStringLiteral("admin"), QStringLiteral("1"), QStringLiteral("127.0.0.1")).outcome,
                  Login::Outcome::ConnectFailed);
        // Exactly one message, checked with ASSERT because the next lines read told[0].
        ASSERT_EQ(told.size(), 1);
        EXPECT_TRUE(told[0].contains(QString::fromUtf8(c.names))) << told[0].toStdString();
        EXPECT_TRUE(told[0].contains(ini)) << told[0].toStdString();
        EXPECT_FALSE(told[0].contains(QStringLiteral("无权限"))); // a password is not shown
        // Only the last case makes the file. Its engine is valid and its bad port does not matter
        // to SQLite, so the fault is found in the admin password.
        EXPECT_EQ(QFile::exists(file), c.opens);
        // Whether or not a file was made, no connection stays open after the refusal.
        EXPECT_FALSE(data->server().isOpen());
    }
    // Put right, the same folder logs in.
    setUp("[database]\nengine=sqlite\n");
    told.clear();
    // The file left by the last case is still in the folder, and admin gets in with 1: the refused
    // setting has not locked the account.
    EXPECT_EQ(makeLogin().attempt(QStringLiteral("admin"), QStringLiteral("1"), QStringLiteral("h")).outcome,
              Login::Outcome::Succeeded);
    EXPECT_EQ(told, QStringList());
}

// A default admin password the login cannot take is never offered as the
// password to type: the hint names the setting, as the first login does,
// whether or not this workstation saw the admin's password changed.
TEST_F(LoginTest, HintNamesTheSettingWhileTheDefaultPasswordIsNoNumber)
{
    PromptScope prompt;
    // Builds a new dialog for each call, so the text follows the settings as they are at that
    // moment. A dialog without the label gives "(none)", which matches no expected text.
    const auto hint = [] {
        LoginDialog dialog(Login::Hooks{});
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("adminHint"));
        return label ? label->text() : QStringLiteral("(none)");
    };
    // taken follows the rule for typed passwords: 99999999999 is all digits but beyond 2147483647,
    // and "1 2" has a blank in it. -5 is odd as a password, yet the login accepts it.
    const struct {
        const char *setting;
        bool taken;
    } cases[] = {
        {"abc", false}, {"12a", false}, {"", false}, {"99999999999", false}, {"1 2", false},
        {"2468", true}, {"-5", true},
    };
    for (const auto &c : cases) {
        // With a setting that cannot be used, the hint must be the same kind of warning in both
        // states.
        for (const bool changed : {false, true}) {
            SCOPED_TRACE(std::string(c.setting) + (changed ? " changed" : " default"));
            settings->DefaultAdminPassword = QString::fromUtf8(c.setting);
            settings->AdminPasswordChanged = changed;
            const QString h = hint();
            if (c.taken) {
                // For 2468 the hint ends in 口令：2468 while the password is unchanged, and names
                // only the user once it has been changed.
                EXPECT_EQ(h, changed ? QStringLiteral("系统默认用户：admin")
                                     : QStringLiteral("系统默认用户：admin    口令：") + QString::fromUtf8(c.setting));
                continue;
            }
            EXPECT_TRUE(h.contains(QStringLiteral("admin_password"))) << h.toStdString();
            EXPECT_TRUE(h.contains(settings->IniFileName)) << h.toStdString();
            EXPECT_TRUE(h.contains(QStringLiteral("密码必须为数字值"))) << h.toStdString();
            // The label that introduces a password must be missing as well, so that nobody takes
            // the bad setting for one.
            EXPECT_FALSE(h.contains(QStringLiteral("口令："))) << h.toStdString();
        }
    }
}

TEST_F(LoginTest, ManualDiscountPasswordIsCreatedHashedOnce)
{
    Login login = makeLogin();
    // The first login fills the empty test3; the second one finds the row and must not add
    // another.
    login.attempt(QStringLiteral("admin"), QStringLiteral("1"), "h");
    makeLogin().attempt(QStringLiteral("admin"), QStringLiteral("1"), "h");
    db::Query q(server(), QStringLiteral("select ygbh from test3"));
    q.exec();
    ASSERT_TRUE(q.next());
    const QString stored = q.text(QStringLiteral("ygbh"));
    // The plain text must not be in the table; the next line shows that what is stored is a hash
    // of the configured password.
    EXPECT_NE(stored, QStringLiteral("123"));
    EXPECT_TRUE(PasswordHash::verify(settings->DefaultDiscountPassword, stored));
    EXPECT_FALSE(q.next());
}

TEST_F(LoginTest, CodesAreBoundAsTyped)
{
    // The quote in the code would end the string early if the code were pasted into the statement.
    addOperator(QStringLiteral("o'b"), QStringLiteral("小王"), QStringLiteral("002"), QStringLiteral("55"));
    // The first two would change the meaning of a statement built from text. Bound as values they
    // are merely codes nobody has. The blanks around the last one are dropped before the search.
    const struct {
        const char *code, *password;
        Login::Outcome outcome;
    } cases[] = {
        {"x' or '1'='1", "1", Login::Outcome::UnknownCode},
        {"admin'--", "1", Login::Outcome::UnknownCode},
        {"o'b", "55", Login::Outcome::Succeeded},
        {"o'b", "1", Login::Outcome::WrongPassword},
        // Codes compare without regard to case, as names do everywhere.
        {"ADMIN", "1", Login::Outcome::Succeeded},
        {" admin  ", "1", Login::Outcome::Succeeded},
    };
    for (const auto &c : cases) {
        Login login = makeLogin();
        EXPECT_EQ(login.attempt(QString::fromUtf8(c.code), QString::fromUtf8(c.password), "h").outcome, c.outcome)
            << c.code;
    }
    // The stored code is what the session keeps, whatever case was typed.
    EXPECT_EQ(Session::current().OperatorCode, QStringLiteral("admin"));
}

TEST_F(LoginTest, GrantedFunctionsAreTheOperatorsRowsInOrder)
{
    // Entered with s_blxk before m_fykgl, against the alphabet, so that a list sorted by name
    // would fail the comparison below.
    for (const char *f : {"s_blxk", "m_fykgl"})
        db::Query(server(), QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values('clerk',:f,'x')"))
            .bind(QStringLiteral("f"), f)
            .exec();
    EXPECT_EQ(Login::grantedFunctions(server(), QStringLiteral("clerk")), (QStringList{"s_blxk", "m_fykgl"}));
    // An operator without rows gets an empty list, not an error.
    EXPECT_TRUE(Login::grantedFunctions(server(), QStringLiteral("nobody")).isEmpty());
}

TEST_F(LoginTest, DialogClosesOnSuccessAndOnTheThirdFailure)
{
    // Takes the place of the message boxes, which would otherwise wait for a click, and keeps
    // their texts.
    PromptScope prompt;
    settings->ServerName = QStringLiteral("10.0.0.9");
    settings->LastLoginCode = QStringLiteral("admin");
    {
        // With no hooks given the dialog must still work, and its messages reach the prompt.
        LoginDialog dialog(Login::Hooks{});
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("用户登录"));
        EXPECT_EQ(dialog.serverBox()->text(), QStringLiteral("10.0.0.9"));
        EXPECT_EQ(dialog.codeBox()->text(), QStringLiteral("admin"));
        EXPECT_EQ(dialog.passwordBox()->echoMode(), QLineEdit::Password);
        // Neither Rejected (0) nor Accepted (1), so -1 means the dialog has not finished yet.
        int finished = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { finished = r; });

        dialog.passwordBox()->setText(QStringLiteral("12a"));
        // Turned down before the database, so it does not count: three wrong passwords are still
        // needed after it.
        dialog.loginButton()->click();
        EXPECT_EQ(prompt->lastMessage(), QStringLiteral("密码必须为数字值！"));
        for (int i = 0; i < 2; ++i) {
            dialog.passwordBox()->setText(QStringLiteral("9"));
            dialog.loginButton()->click();
        }
        // Still open after two wrong passwords.
        EXPECT_EQ(finished, -1);
        dialog.passwordBox()->setText(QStringLiteral("9"));
        dialog.loginButton()->click();
        EXPECT_EQ(finished, int(QDialog::Rejected));
        // The third wrong password is told like the others before the dialog closes.
        EXPECT_EQ(prompt->messages().count(QStringLiteral("口令错误!,请核对后重新输入！")), 3);
    }
    {
        LoginDialog dialog(Login::Hooks{});
        EXPECT_EQ(Session::current().FailedLoginCount, 0); // a new dialog counts afresh
        int finished = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { finished = r; });
        dialog.passwordBox()->setText(QStringLiteral("1"));
        emit dialog.passwordBox()->returnPressed(); // Enter with both boxes filled logs in
        EXPECT_EQ(finished, int(QDialog::Accepted));
        EXPECT_TRUE(Session::current().LoginSucceeded);
    }
    {
        LoginDialog dialog(Login::Hooks{});
        int finished = -1;
        QObject::connect(&dialog, &QDialog::finished, [&](int r) { finished = r; });
        dialog.quitButton()->click();
        EXPECT_EQ(finished, int(QDialog::Rejected));
        // The dialog before this one ended with a success. Opening a new one has cleared it, so
        // quitting cannot pass for a login.
        EXPECT_FALSE(Session::current().LoginSucceeded);
    }
}

// The hint names the admin's password while it is the default; a change seen on
// this workstation (a password change here, or any login after a change made
// elsewhere) hides it, also for the next run.
TEST_F(LoginTest, HintNamesTheAdminPasswordOnlyWhileItIsTheDefault)
{
    PromptScope prompt;
    // A new dialog for each call, since the test is about what the next person to open it would
    // read.
    auto hint = [] {
        LoginDialog dialog(Login::Hooks{});
        auto *label = dialog.findChild<QLabel *>(QStringLiteral("adminHint"));
        return label ? label->text() : QStringLiteral("(none)");
    };
    const QString named = QStringLiteral("系统默认用户：admin    口令：1");
    const QString unnamed = QStringLiteral("系统默认用户：admin");
    // Writes straight into the table, as a change made at another workstation would look from
    // here: no code of this program sees it happen.
    auto setAdminPassword = [this](const QString &p) {
        db::Query(server(), QStringLiteral("update userk set pd=:pd where dm='admin'"))
            .bind(QStringLiteral("pd"), PasswordHash::hash(p))
            .exec();
    };
    addOperator(QStringLiteral("clerk"), QStringLiteral("前台"), QStringLiteral("002"), QStringLiteral("55"));

    EXPECT_EQ(hint(), named);
    makeLogin().attempt(QStringLiteral("clerk"), QStringLiteral("55"), QStringLiteral("h"));
    // Any operator's successful login checks the admin's password. It is still the default here,
    // so the hint stays.
    EXPECT_EQ(hint(), named);

    // Changed from another workstation: the next login here sees it.
    setAdminPassword(QStringLiteral("2468"));
    EXPECT_EQ(makeLogin().attempt(QStringLiteral("clerk"), QStringLiteral("9"), QStringLiteral("h")).outcome,
              Login::Outcome::WrongPassword);
    EXPECT_EQ(hint(), named); // a failed login checks nothing
    makeLogin().attempt(QStringLiteral("clerk"), QStringLiteral("55"), QStringLiteral("h"));
    // The clerk's login was enough to notice the change; the admin did not have to log in.
    EXPECT_EQ(hint(), unnamed);
    EXPECT_TRUE(Settings().AdminPasswordChanged); // kept for the next run

    // Set back to the default by the admin's own login, then changed on this workstation.
    setAdminPassword(QStringLiteral("1"));
    makeLogin().attempt(QStringLiteral("admin"), QStringLiteral("1"), QStringLiteral("h"));
    // The mark goes both ways: a login that finds the default password again brings the full hint
    // back.
    EXPECT_EQ(hint(), named);
    // A false result is the good one here, and the test goes on only with it.
    ASSERT_FALSE(OperatorAccounts::changePassword(server(), QStringLiteral("admin"), QStringLiteral("1"),
                                                  QStringLiteral("7531")));
    // No login lies between the change and this check, so changing the password must itself mark
    // it as changed.
    EXPECT_EQ(hint(), unnamed);
}
