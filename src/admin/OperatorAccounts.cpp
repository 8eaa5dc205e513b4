/*
 * Keeps the login accounts of table userk: lists them, checks and writes an edited row, deletes
 * it, and changes passwords and display names. A save takes two calls. checkSave judges the typed
 * fields and whether the id is free, then store takes the password, looks at the code again and
 * writes. Passwords reach the table only as the hash from storedPassword, in store and
 * changePassword alike. A returned OperatorRefusal means the action was not done; nullopt means it
 * was, or, from checkSave, that the save may go on.
 */
#include "admin/OperatorAccounts.h"

#include "admin/Login.h"
#include "core/PasswordHash.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

using db::Query;

namespace {
const QString kSuperUser = QStringLiteral("超级用户不能修改！");

// Compares with the ASCII digits because QChar's own digit test also accepts digits of other
// scripts. "007" passes; "7", "0007" and "00a" do not.
bool isThreeDigits(const QString &id)
{
    if (id.size() != 3) return false;
    for (QChar c : id)
        if (c < u'0' || c > u'9') return false;
    return true;
}

// Binds the code as given, so the caller trims it first, as store does.
bool exists(db::Database &db, const QString &code)
{
    Query q(db, QStringLiteral("select count(*) from userk where dm = :dm"));
    q.bind(QStringLiteral("dm"), code).exec();
    return db::scalarInt(q) > 0;
}
} // namespace

// An empty refusal text from Login means the password is acceptable. Callers that get nullopt ask
// passwordRefusal again for the words to show.
std::optional<QString> OperatorAccounts::storedPassword(const QString &password)
{
    if (!Login::passwordRefusal(password).isEmpty()) return std::nullopt;
    return PasswordHash::hash(password);
}

// Blanks and letter case are ignored, so " Admin " is the protected account while "admin2" is an
// ordinary one.
bool OperatorAccounts::isAdminCode(const QString &code)
{
    return code.trimmed().compare(QLatin1String("admin"), Qt::CaseInsensitive) == 0;
}

QList<OperatorRow> OperatorAccounts::list(db::Database &db)
{
    QList<OperatorRow> out;
    // Three-digit ids sort alike as text and as numbers: "007" comes before "012".
    Query q(db, QStringLiteral("select dm, loginuser, userid, fdmc from userk order by userid, dm"));
    q.exec();
    // The values fill OperatorRow by position and all are QString, so a changed field order would
    // still compile and mix up the columns.
    while (q.next())
        out << OperatorRow{q.text(QStringLiteral("dm")), q.text(QStringLiteral("loginuser")),
                           q.text(QStringLiteral("userid")), q.text(QStringLiteral("fdmc"))};
    return out;
}

QStringList OperatorAccounts::branches(db::Database &db)
{
    QStringList out;
    Query q(db, QStringLiteral("select fdmc from x_fdmcb order by ") + db.dialect().orderByText(QStringLiteral("fdmc")));
    q.exec();
    while (q.next()) out << q.text(QStringLiteral("fdmc"));
    return out;
}

// Only reads. The first failed check wins, and its Box says where the operator has to correct the
// entry.
std::optional<OperatorRefusal> OperatorAccounts::checkSave(db::Database &db, const OperatorRow &row,
                                                           const QString &originalCode)
{
    using Box = OperatorRefusal::Box;
    if (row.dm.trimmed().isEmpty()) return OperatorRefusal{QStringLiteral("请输入用户代号!"), Box::Code};
    if (row.loginuser.trimmed().isEmpty()) return OperatorRefusal{QStringLiteral("请输入用户姓名!"), Box::Name};
    // store trims the id the same way, so the text tested here is the text written: " 012 " is
    // checked and stored as "012".
    const QString id = row.userid.trimmed();
    if (id.isEmpty()) return OperatorRefusal{QStringLiteral("请输入用户ID号!"), Box::Id};
    // The id is the operator part of every document number: three digits.
    if (!isThreeDigits(id)) return OperatorRefusal{QStringLiteral("输入用户ID号长度应为3位!"), Box::Id};
    // The admin account may change its letter case, "admin" to "ADMIN", but not become another
    // code such as "boss".
    if (!originalCode.isEmpty() && isAdminCode(originalCode) && !isAdminCode(row.dm))
        return OperatorRefusal{kSuperUser, Box::Code};

    // Two operators sharing an id would make their document numbers collide.
    const bool isNew = originalCode.trimmed().isEmpty();
    // An edited row must not collide with itself: if only the edited operator holds 012, the count
    // without his row is 0 and he may keep it. A new operator has no row to leave out, so :dm
    // exists, and is bound, only for an edit.
    Query q(db, isNew ? QStringLiteral("select count(*) from userk where userid = :id")
                      : QStringLiteral("select count(*) from userk where userid = :id and dm <> :dm"));
    q.bind(QStringLiteral("id"), id);
    if (!isNew) q.bind(QStringLiteral("dm"), originalCode.trimmed());
    q.exec();
    if (db::scalarInt(q) > 0) return OperatorRefusal{QStringLiteral("用户ID不能重复！"), Box::None};
    return std::nullopt;
}

// Adds a row when the original code is blank, otherwise edits the row stored under that code.
// Rights rows are rewritten on any difference in the code, even one of letter case only.
std::optional<OperatorRefusal> OperatorAccounts::store(db::Database &db, const OperatorRow &row,
                                                       const QString &originalCode,
                                                       const std::optional<QString> &password)
{
    const OperatorRefusal duplicate{QStringLiteral("用户重复，请重新输入!"), OperatorRefusal::Box::None};
    const QString code = row.dm.trimmed();
    const QString original = originalCode.trimmed();
    const bool isNew = original.isEmpty();
    // Thrown ahead of the try block, so the catch below cannot turn it into the duplicate refusal.
    if (isNew && !password) throw db::DbError(QStringLiteral("新用户必须设置密码"));
    // pd is empty in two cases, no password given or a password refused; the next line tells them
    // apart by looking at password itself.
    const std::optional<QString> pd = password ? storedPassword(*password) : std::nullopt;
    if (password && !pd) return OperatorRefusal{Login::passwordRefusal(*password), OperatorRefusal::Box::None};

    // Each refusal from here on returns before the commit. The lookup is skipped when an edit
    // changes only letter case, "wang" to "Wang", because the row it found could be the edited one
    // itself.
    db::Transaction t(db);
    // The code is the table's key; a taken one (in any letter case) is refused.
    if ((isNew || code.compare(original, Qt::CaseInsensitive) != 0) && exists(db, code)) return duplicate;
    try {
        if (isNew) {
            Query(db, QStringLiteral("insert into userk(dm, loginuser, pd, userid, fdmc) values(:dm, :n, :pd, :id, :f)"))
                .bind(QStringLiteral("dm"), code)
                .bind(QStringLiteral("n"), row.loginuser.trimmed())
                .bind(QStringLiteral("pd"), *pd)
                .bind(QStringLiteral("id"), row.userid.trimmed())
                .bind(QStringLiteral("f"), row.fdmc.trimmed())
                .exec();
        } else {
            // Leaves pd out, so an edit without a password keeps the stored hash. The row is found
            // by its old code, as dm may change in this same statement.
            Query q(db, QStringLiteral("update userk set dm = :dm, loginuser = :n, userid = :id, fdmc = :f where dm = :old"));
            q.bind(QStringLiteral("dm"), code)
                .bind(QStringLiteral("n"), row.loginuser.trimmed())
                .bind(QStringLiteral("id"), row.userid.trimmed())
                .bind(QStringLiteral("f"), row.fdmc.trimmed())
                .bind(QStringLiteral("old"), original)
                .exec();
            if (q.rowsAffected() < 1) return duplicate;
            // Has to look for the new code: the update above has already replaced the old one.
            if (pd)
                Query(db, QStringLiteral("update userk set pd = :pd where dm = :dm"))
                    .bind(QStringLiteral("pd"), *pd)
                    .bind(QStringLiteral("dm"), code)
                    .exec();
            // Rights refer to the code: they follow a retyped code.
            if (code != original)
                Query(db, QStringLiteral("update yhqxb set loginuser = :dm where loginuser = :old"))
                    .bind(QStringLiteral("dm"), code)
                    .bind(QStringLiteral("old"), original)
                    .exec();
        }
    } catch (const db::DbError &) {
        // A DbError from any statement in the block, such as a clash on the key, comes back as
        // this one refusal.
        return duplicate;
    }
    t.commit();
    // Comes after the commit, so Login hears only of a password that is already stored.
    if (password && isAdminCode(code)) Login::noteAdminPassword(*password);
    return std::nullopt;
}

int OperatorAccounts::count(db::Database &db)
{
    Query q(db, QStringLiteral("select count(*) from userk"));
    q.exec();
    return int(db::scalarInt(q));
}

std::optional<OperatorRefusal> OperatorAccounts::remove(db::Database &db, const QString &code)
{
    if (isAdminCode(code)) return OperatorRefusal{QStringLiteral("超级用户，不能删除!"), OperatorRefusal::Box::None};
    // Counts the whole table, whatever the code: with two accounts one may go, with one left none
    // may.
    if (count(db) == 1) return OperatorRefusal{QStringLiteral("系统至少要有一条用户登录记录!"), OperatorRefusal::Box::None};
    db::Transaction t(db);
    // Rights and account go in one transaction, so no rights stay behind for a code that a new
    // operator might later be given.
    Query(db, QStringLiteral("delete from yhqxb where loginuser = :dm")).bind(QStringLiteral("dm"), code.trimmed()).exec();
    Query(db, QStringLiteral("delete from userk where dm = :dm")).bind(QStringLiteral("dm"), code.trimmed()).exec();
    t.commit();
    return std::nullopt;
}

std::optional<OperatorRefusal> OperatorAccounts::changePassword(db::Database &db, const QString &code,
                                                                const QString &oldPassword, const QString &newPassword)
{
    // The new password is judged before the old one is verified, so an unacceptable new one is
    // reported even if the old one is wrong too.
    const std::optional<QString> pd = storedPassword(newPassword);
    if (!pd) return OperatorRefusal{Login::passwordRefusal(newPassword), OperatorRefusal::Box::None};
    Query q(db, QStringLiteral("select pd from userk where dm = :dm"));
    q.bind(QStringLiteral("dm"), code.trimmed()).exec();
    // An unknown code and a wrong password give the same message. The row is tested first, so pd
    // is read only when there is one.
    if (!q.next() || !PasswordHash::verify(oldPassword, q.text(QStringLiteral("pd"))))
        return OperatorRefusal{QStringLiteral("原密码输入不对！"), OperatorRefusal::Box::None};
    Query(db, QStringLiteral("update userk set pd = :pd where dm = :dm"))
        .bind(QStringLiteral("pd"), *pd)
        .bind(QStringLiteral("dm"), code.trimmed())
        .exec();
    if (isAdminCode(code)) Login::noteAdminPassword(newPassword);
    return std::nullopt;
}

// Changes the display name only; rights hang on the code and need no update.
void OperatorAccounts::rename(db::Database &db, const QString &code, const QString &newName)
{
    Query(db, QStringLiteral("update userk set loginuser = :n where dm = :dm"))
        .bind(QStringLiteral("n"), newName)
        .bind(QStringLiteral("dm"), code.trimmed())
        .exec();
}
