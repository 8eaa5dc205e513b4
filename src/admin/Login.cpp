/*
 * Takes an operator through a login: checks the boxes, connects to the server, looks up the code,
 * verifies the password and records the outcome in Session, Settings and the log table. The dialog
 * calls start once when it opens and attempt for each try, because the count of failures lives in
 * Session and adds up between tries. Results go out through the hooks and the returned Result. The
 * static helpers hold the password rule, which applies to typed passwords and to the default admin
 * password alike.
 */
#include "admin/Login.h"

#include "admin/OperatorAccounts.h"
#include "core/DataModule.h"
#include "core/Dates.h"
#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"

#include <QRegularExpression>
#include <QSysInfo>

namespace {

// One connector shared by all Login objects, created on first use and empty until setConnector
// fills it.
Login::Connector &connector()
{
    static Login::Connector c;
    return c;
}

void connectServer(const QString &serverBox)
{
    // A connector replaces DataModule's own connecting, but attempt reads DataModule's server
    // afterwards, so it must leave the database open there.
    if (connector()) connector()(serverBox);
    else DataModule::instance().connectServer(serverBox, Settings::instance());
}

// The admin's own login tells for free; another operator's pays one hash check,
// and only until the change has been seen once.
void checkAdminPassword(db::Database &db, const QString &code, const QString &password)
{
    if (OperatorAccounts::isAdminCode(code)) {
        Login::noteAdminPassword(password);
        return;
    }
    Settings &g = Settings::instance();
    // Once true, the flag spares every later login of other operators the query and the hash
    // check.
    if (g.AdminPasswordChanged) return;
    db::Query q(db, QStringLiteral("select pd from userk where dm=:dm"));
    q.bind(QStringLiteral("dm"), QStringLiteral("admin")).exec();
    // The default still verifying means the password is unchanged, so the result is negated.
    // Without an admin row the flag stays as it was.
    if (q.next()) g.AdminPasswordChanged = !PasswordHash::verify(g.DefaultAdminPassword, q.text(QStringLiteral("pd")));
}

} // namespace

QString Login::adminHint()
{
    // A default no login takes is never offered: the setting is named instead.
    if (const QString problem = defaultPasswordProblem(); !problem.isEmpty()) return problem;
    const Settings &g = Settings::instance();
    if (g.AdminPasswordChanged) return QStringLiteral("系统默认用户：admin");
    return QStringLiteral("系统默认用户：admin    口令：%1").arg(g.DefaultAdminPassword);
}

// Works both ways: setting the default again clears the flag, and adminHint then names the
// password once more. It changes only the field; saving is left to the caller, as attempt does
// further on.
void Login::noteAdminPassword(const QString &password)
{
    Settings &g = Settings::instance();
    g.AdminPasswordChanged = password != g.DefaultAdminPassword;
}

Login::Login(Hooks hooks) : hooks_(std::move(hooks)) {}

void Login::tell(const QString &text) const
{
    // Hooks may be left unset; the message is then dropped.
    if (hooks_.tell) hooks_.tell(text);
}

void Login::setConnector(Connector c)
{
    connector() = std::move(c);
}

// Session is shared by the whole program, so the values of an earlier dialog would otherwise count
// here: two old failures would let the first new one close the dialog.
void Login::start()
{
    Session &s = Session::current();
    s.FailedLoginCount = 0;
    s.LoginSucceeded = false;
    s.LoggedIn = false;
    s.DatabaseConnected = false;
    s.OperatorRowFound = false;
}

// Needs both tests. The pattern refuses what toInt would let through, such as the blank in " 12",
// and toInt refuses what is too large: "2147483647" passes, while "2147483648" has only digits but
// does not fit.
bool Login::isWholeNumber(const QString &text)
{
    static const QRegularExpression digits(QStringLiteral("^[+-]?[0-9]+$"));
    if (!digits.match(text).hasMatch()) return false;
    bool ok = false;
    text.toInt(&ok, 10);
    return ok;
}

QString Login::passwordRefusal(const QString &password)
{
    return isWholeNumber(password) ? QString() : QStringLiteral("密码必须为数字值！");
}

// Puts the default through the same rule as a typed password, so a setting that passes here is one
// the login box accepts, and the message can name the ini file to correct.
QString Login::defaultPasswordProblem()
{
    const Settings &g = Settings::instance();
    const QString refusal = passwordRefusal(g.DefaultAdminPassword);
    if (refusal.isEmpty()) return {};
    return QStringLiteral("设置文件 %1 的 [defaults] 中 admin_password 不能作为登录密码：%2").arg(g.IniFileName, refusal);
}

// The code is compared with yhqxb.loginuser, which holds codes and not display names. Sorting by
// iid returns the rights in the order they were granted.
QStringList Login::grantedFunctions(db::Database &db, const QString &operatorCode)
{
    db::Query q(db, QStringLiteral("select funcename from yhqxb where loginuser=:tjq1 order by iid"));
    q.bind(QStringLiteral("tjq1"), operatorCode).exec();
    QStringList out;
    while (q.next()) out << q.text(QStringLiteral("funcename"));
    return out;
}

QString Login::initialServer()
{
    const QString saved = Settings::instance().ServerName;
    if (!saved.isEmpty()) return saved;
    const QString host = QSysInfo::machineHostName();
    return host.isEmpty() ? QStringLiteral("127.0.0.1") : host;
}

// The steps depend on their order: the boxes are checked before connecting, the connection before
// the lookup, and the operator's row is read before the password. Refused boxes return early, so
// they neither raise the failure count nor save anything.
Login::Result Login::attempt(const QString &code, const QString &password, const QString &serverBox)
{
    Session &s = Session::current();
    if (code.isEmpty() || password.isEmpty()) {
        tell(QStringLiteral("请输和用户名和密码"));
        return {Outcome::EmptyBoxes};
    }
    if (const QString refusal = passwordRefusal(password); !refusal.isEmpty()) {
        tell(refusal);
        return {Outcome::NotNumeric};
    }
    try {
        connectServer(serverBox);
    } catch (const std::exception &e) {
        s.DatabaseConnected = false;
        // A connector may throw any std::exception. One that is not a DbError leaves this null and
        // gets the general connection message.
        const auto *refusal = dynamic_cast<const db::DbError *>(&e);
        // Only a server not reached is a connection fault; a refused password,
        // a database refused, a failed upgrade or a busy one says what it is.
        using Kind = db::DbError::Kind;
        // The user stopped waiting for another workstation's upgrade: the program ends, nothing to tell.
        if (refusal && refusal->kind() == Kind::Left) return {Outcome::ConnectFailed, true};
        // True for faults with a text of their own. CannotConnect and ConnectionLost are told with
        // the general message instead.
        const bool own = refusal && refusal->kind() != Kind::CannotConnect && refusal->kind() != Kind::ConnectionLost;
        tell(own ? refusal->message() : QStringLiteral("sql数据库连接不对！"));
        return {Outcome::ConnectFailed, true};
    }
    s.LoginSucceeded = false;
    s.DatabaseConnected = true;

    db::Database &db = DataModule::instance().server();
    Outcome outcome = Outcome::Succeeded;
    {
        db::Query q(db, QStringLiteral("select dm,loginuser,pd,userid,fdmc from userk where dm=:tj1"));
        // Blanks around a typed code are not part of it.
        q.bind(QStringLiteral("tj1"), code.trimmed()).exec();
        if (!q.next()) {
            outcome = Outcome::UnknownCode;
            tell(QStringLiteral("用户或密码输入不对！"));
        } else {
            // Kept even when the password turns out wrong: the log row and the
            // birthday pass use them.
            s.OperatorRowFound = true;
            s.OperatorName = q.text(QStringLiteral("loginuser"));
            s.OperatorNameForRecords = s.OperatorName;
            Settings::instance().DoctorName = s.OperatorName;
            // Taken from the row, not from the box, so later lookups use the code exactly as
            // stored.
            s.OperatorCode = q.text(QStringLiteral("dm"));
            s.OperatorId = q.text(QStringLiteral("userid"));
            s.OperatorBranch = q.text(QStringLiteral("fdmc"));
            if (!PasswordHash::verify(password, q.text(QStringLiteral("pd")))) {
                outcome = Outcome::WrongPassword;
                tell(QStringLiteral("口令错误!,请核对后重新输入！"));
            }
        }
    }
    const bool succeeded = outcome == Outcome::Succeeded;
    // An unknown code and a wrong password count alike.
    if (!succeeded) ++s.FailedLoginCount;
    // Must come before SaveSettings below, as it may change the AdminPasswordChanged setting.
    if (succeeded) checkAdminPassword(db, code, password);

    Settings &g = Settings::instance();
    // Server and code are kept as typed, after a failed try too, so the next dialog can offer them
    // again.
    g.ServerName = serverBox;
    g.LastLoginCode = code;
    g.SaveSettings();

    if (hooks_.applyRights) hooks_.applyRights(grantedFunctions(db, s.OperatorCode));

    // Closes on success or on the third failure: counts of 1 and 2 keep the dialog open, 3 is
    // above 2. The caller tells the two cases apart by the outcome.
    Result result{outcome, succeeded || s.FailedLoginCount > 2};
    s.LoginSucceeded = succeeded;
    if (hooks_.showOperator) hooks_.showOperator(s.OperatorName, Dates::dateText(QDate::currentDate()));
    s.LoggedIn = true;

    db::Query q3(db, QStringLiteral("select count(*) from test3"));
    q3.exec();
    // Filled only while the table is empty, so a discount password set later is never replaced by
    // the default. Like the operators' passwords it is stored hashed.
    if (db::scalarInt(q3) == 0) {
        db::Query(db, QStringLiteral("insert into test3(ygbh) values(:ygbh)"))
            .bind(QStringLiteral("ygbh"), PasswordHash::hash(g.DefaultDiscountPassword))
            .exec();
    }

    const QString stamp = QStringLiteral("登录时间：") + Dates::clockText(QTime::currentTime());
    // Both time columns start with the login stamp, so xbsj has a value from the moment the row
    // exists.
    db::Query(db, QStringLiteral("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:yhmc,:sbsj,:xbsj,:drq)"))
        .bind(QStringLiteral("yhmc"), s.OperatorName)
        .bind(QStringLiteral("sbsj"), stamp)
        .bind(QStringLiteral("xbsj"), stamp)
        .bind(QStringLiteral("drq"), QDate::currentDate())
        .exec();
    return result;
}
