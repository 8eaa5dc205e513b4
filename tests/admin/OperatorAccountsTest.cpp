/*
 * Runs the operator account rules against a test database: the checks before a save, storing new
 * and edited operators, removal and password changes. The fixture adds zhang (id 002, password 22)
 * beside the admin row that is already there, so the counts start from two. A refusal comes back
 * as an optional holding a message and an input box, and an empty optional means the call went
 * through. The helpers read userk and yhqxb directly, so a stored result is checked in the tables
 * and not only through the class that wrote it.
 */
#include "OperatorFixture.h"
#include "admin/OperatorAccounts.h"
#include "core/PasswordHash.h"
#include "core/db/Query.h"
#include "support/DbFixture.h"

using db::Query;

namespace {

class OperatorAccountsTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        addOperator(server(), QStringLiteral("zhang"), QStringLiteral("张三"), QStringLiteral("002"), QStringLiteral("22"));
    }
    // Gives the stored hash, or a null string when no row has the code, so an empty result also
    // serves as proof that a refused operator was not added.
    QString pd(const QString &code)
    {
        Query q(server(), QStringLiteral("select pd from userk where dm = :dm"));
        q.bind(QStringLiteral("dm"), code).exec();
        return q.next() ? q.text(QStringLiteral("pd")) : QString();
    }
    // In yhqxb the loginuser column holds the operator's code, while in userk the column of that
    // name holds the display name.
    int rights(const QString &code)
    {
        Query q(server(), QStringLiteral("select count(*) from yhqxb where loginuser = :u"));
        q.bind(QStringLiteral("u"), code).exec();
        return int(db::scalarInt(q));
    }
};

// Branch is fixed at 所有; a test that needs another one sets fdmc afterwards.
OperatorRow row(const char *dm, const char *name, const char *id)
{
    return {QString::fromUtf8(dm), QString::fromUtf8(name), QString::fromUtf8(id), QStringLiteral("所有")};
}

TEST_F(OperatorAccountsTest, SaveChecksInOrder)
{
    // A name of one space counts as empty. "0.3" is three characters long and still gets the
    // length message, so the length alone does not decide it. The ADMIN row shows that the
    // operator being edited is matched to admin in any case.
    struct Case {
        OperatorRow row;
        // Code of the operator being edited, or empty for a new one.
        const char *original;
        const char *message; // empty: accepted
        OperatorRefusal::Box box;
    } cases[] = {
        {row("", "李", "003"), "", "请输入用户代号!", OperatorRefusal::Box::Code},
        {row("li", " ", "003"), "", "请输入用户姓名!", OperatorRefusal::Box::Name},
        {row("li", "李", ""), "", "请输入用户ID号!", OperatorRefusal::Box::Id},
        {row("li", "李", "03"), "", "输入用户ID号长度应为3位!", OperatorRefusal::Box::Id},
        {row("li", "李", "0.3"), "", "输入用户ID号长度应为3位!", OperatorRefusal::Box::Id},
        {row("li", "李", "002"), "", "用户ID不能重复！", OperatorRefusal::Box::None},
        // An edit may not take another operator's id either, but keeps its own.
        {row("zhang", "张三", "001"), "zhang", "用户ID不能重复！", OperatorRefusal::Box::None},
        {row("zhang", "张三", "002"), "zhang", "", OperatorRefusal::Box::None},
        {row("root", "管理员", "001"), "ADMIN", "超级用户不能修改！", OperatorRefusal::Box::Code},
        {row("li", "李", "003"), "", "", OperatorRefusal::Box::None},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.row.dm.toStdString() + "/" + c.row.userid.toStdString());
        const auto r = OperatorAccounts::checkSave(server(), c.row, QString::fromUtf8(c.original));
        // Accepted cases stop here, because there is no refusal to read a message from.
        if (!*c.message) {
            EXPECT_FALSE(r.has_value());
            continue;
        }
        // This has to be an ASSERT: the next lines dereference r, which is undefined on an empty
        // optional.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->message, QString::fromUtf8(c.message));
        EXPECT_EQ(r->box, c.box);
    }
}

TEST_F(OperatorAccountsTest, NewOperatorIsStoredHashedAndDuplicateCodeRefusedInAnyCase)
{
    // The null original code marks a new operator; an edit passes the code it started from.
    ASSERT_FALSE(OperatorAccounts::store(server(), row("li", "李四", "003"), QString(), QStringLiteral("1234")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("1234"), pd(QStringLiteral("li"))));
    EXPECT_NE(pd(QStringLiteral("li")), QStringLiteral("1234"));

    // "LI" collides with the li stored above and "Admin" with the existing admin row. Id 004 is
    // free, so only the code can cause the refusal.
    for (const char *taken : {"LI", "Admin"}) {
        const auto r = OperatorAccounts::store(server(), row(taken, "王", "004"), QString(), QStringLiteral("1"));
        ASSERT_TRUE(r.has_value()) << taken;
        EXPECT_EQ(r->message, QStringLiteral("用户重复，请重新输入!"));
    }
    // admin, zhang and li; neither refused row was added.
    EXPECT_EQ(OperatorAccounts::count(server()), 3);
}

TEST_F(OperatorAccountsTest, EditKeepsOrReplacesThePasswordAndCarriesRights)
{
    // One right under the old code, so that the edit can be seen to move it: afterwards zhang2 has
    // 1 and zhang has 0.
    Query(server(), QStringLiteral("insert into yhqxb(loginuser, funcename, funccname) values('zhang', 's_cprk', '产品入库')"))
        .exec();
    OperatorRow edited = row("zhang2", "张三丰", "009");
    edited.fdmc = QStringLiteral("东店");
    // Code, name, id and branch change in a single store. A nullopt password keeps the old one, so
    // 22 must still verify under the new code.
    ASSERT_FALSE(OperatorAccounts::store(server(), edited, QStringLiteral("zhang"), std::nullopt));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("22"), pd(QStringLiteral("zhang2"))));
    EXPECT_EQ(rights(QStringLiteral("zhang2")), 1);
    EXPECT_EQ(rights(QStringLiteral("zhang")), 0);
    const auto list = OperatorAccounts::list(server());
    // Guards the list[1] reads below.
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].dm, QStringLiteral("zhang2"));
    EXPECT_EQ(list[1].loginuser, QStringLiteral("张三丰"));
    EXPECT_EQ(list[1].userid, QStringLiteral("009"));
    EXPECT_EQ(list[1].fdmc, QStringLiteral("东店"));

    // The original code is now zhang2, since the first edit renamed the row. Only the password
    // differs this time, and the row's own code and id do not count as duplicates.
    ASSERT_FALSE(OperatorAccounts::store(server(), edited, QStringLiteral("zhang2"), QStringLiteral("777")));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("777"), pd(QStringLiteral("zhang2"))));
    // Retyping a code onto another operator's is refused, nothing changes.
    const auto r = OperatorAccounts::store(server(), row("ADMIN", "x", "009"), QStringLiteral("zhang2"), std::nullopt);
    // Id 009 already belongs to zhang2, so the refusal comes from the code ADMIN and not from the
    // id.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(OperatorAccounts::count(server()), 2);
}

TEST_F(OperatorAccountsTest, DeleteProtectsAdminAndTheLastOperatorAndTakesRights)
{
    Query(server(), QStringLiteral("insert into yhqxb(loginuser, funcename, funccname) values('zhang', 's_cprk', '产品入库')"))
        .exec();
    // The last spelling has spaces around it: the code is recognised as admin whatever its case or
    // padding.
    for (const char *admin : {"admin", "ADMIN", " Admin "}) {
        const auto r = OperatorAccounts::remove(server(), QString::fromUtf8(admin));
        ASSERT_TRUE(r.has_value()) << admin;
        EXPECT_EQ(r->message, QStringLiteral("超级用户，不能删除!"));
    }
    // Two operators exist at this point, so the last-operator rule does not apply and the removal
    // goes through, taking the right inserted above with it.
    EXPECT_FALSE(OperatorAccounts::remove(server(), QStringLiteral("zhang")));
    EXPECT_EQ(rights(QStringLiteral("zhang")), 0);
    EXPECT_EQ(OperatorAccounts::count(server()), 1);

    // A lone non-admin operator stays too.
    Query(server(), QStringLiteral("update userk set dm = 'solo'")).exec();
    // The update above needs no where clause because admin is the only row left. Renaming it takes
    // the admin rule out of play, so the refusal can only come from the rule about the last
    // operator.
    const auto r = OperatorAccounts::remove(server(), QStringLiteral("solo"));
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->message, QStringLiteral("系统至少要有一条用户登录记录!"));
}

TEST_F(OperatorAccountsTest, PasswordChangeVerifiesTheOldPassword)
{
    // Flattens the optional into a string, where empty means the change was accepted.
    const auto change = [this](const char *code, const char *oldPassword, const char *newPassword) {
        const auto r = OperatorAccounts::changePassword(server(), QString::fromUtf8(code), QString::fromUtf8(oldPassword),
                                                        QString::fromUtf8(newPassword));
        return r ? r->message : QString();
    };
    const QString wrongOld = QStringLiteral("原密码输入不对！");
    EXPECT_EQ(change("zhang", "21", "5"), wrongOld);
    // An unknown code gets the same message as a wrong password, so the answer does not tell the
    // two apart.
    EXPECT_EQ(change("nobody", "22", "5"), wrongOld);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("22"), pd(QStringLiteral("zhang"))));
    // The code is matched in any case, and the new password lands on the row stored as zhang.
    EXPECT_EQ(change("ZHANG", "22", "5"), QString());
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("5"), pd(QStringLiteral("zhang"))));
    // Admin's own password can change, by whoever knows it.
    EXPECT_EQ(change("admin", "1", "9"), QString());

    // Takes the code and the new display name; the code itself stays.
    OperatorAccounts::rename(server(), QStringLiteral("admin"), QStringLiteral("老板"));
    EXPECT_EQ(OperatorAccounts::list(server())[0].loginuser, QStringLiteral("老板"));
}

// The login takes a whole number only: a password it would refuse, however it
// reached the account (a pasted text, a caller of its own), is never stored,
// on any road that sets one: a new operator, an edit, a change.
TEST_F(OperatorAccountsTest, APasswordTheLoginWouldRefuseIsNeverStored)
{
    // Writes the hash straight to the table, past the rules under test, to put an account back to
    // its starting password.
    const auto setPd = [this](const QString &code, const QString &password) {
        Query(server(), QStringLiteral("update userk set pd = :pd where dm = :dm"))
            .bind(QStringLiteral("pd"), PasswordHash::hash(password))
            .bind(QStringLiteral("dm"), code)
            .exec();
    };
    const auto said = [](const std::optional<OperatorRefusal> &r) { return r ? r->message : QString(); };
    // The limits are those of a 32-bit int: 2147483647 is taken and 2147483648 refused. A leading
    // zero or minus sign is accepted, while a leading space, a decimal point and full-width digits
    // are not.
    const struct {
        const char *password;
        bool taken;
    } cases[] = {
        {"无权限", false},     {"12a", false}, {"", false},     {" 5", false},        {"1.5", false},
        {"2147483648", false}, {"１２", false}, {"0123", true}, {"-5", true},         {"2147483647", true},
    };
    int n = 0;
    for (const auto &c : cases) {
        const QString password = QString::fromUtf8(c.password);
        const QString says = c.taken ? QString() : QStringLiteral("密码必须为数字值！");
        SCOPED_TRACE(c.password);
        // The shared rule is asked directly first, then through each of the three calls that set a
        // password.
        EXPECT_EQ(OperatorAccounts::storedPassword(password).has_value(), c.taken);

        // Counts refused cases too, so each case gets its own code and id: op1 with 101 up to op10
        // with 110. The ids stay three digits long and clear of 001 and 002, so no other check can
        // refuse the row.
        ++n;
        const OperatorRow added{QStringLiteral("op%1").arg(n), QStringLiteral("新"), QString::number(100 + n),
                                QStringLiteral("所有")};
        EXPECT_EQ(said(OperatorAccounts::store(server(), added, QString(), password)), says);
        // A refused password must leave no new operator behind, not one with an empty password.
        EXPECT_EQ(pd(added.dm).isEmpty(), !c.taken);
        if (c.taken) EXPECT_TRUE(PasswordHash::verify(password, pd(added.dm)));

        EXPECT_EQ(said(OperatorAccounts::store(server(), row("zhang", "张三", "002"), QStringLiteral("zhang"), password)),
                  says);
        // After a refusal the old 22 must still verify. That holds only because the next line
        // restores it after each case.
        EXPECT_TRUE(PasswordHash::verify(c.taken ? password : QStringLiteral("22"), pd(QStringLiteral("zhang"))));
        setPd(QStringLiteral("zhang"), QStringLiteral("22"));

        EXPECT_EQ(said(OperatorAccounts::changePassword(server(), QStringLiteral("admin"), QStringLiteral("1"), password)),
                  says);
        EXPECT_TRUE(PasswordHash::verify(c.taken ? password : QStringLiteral("1"), pd(QStringLiteral("admin"))));
        // The next case gives "1" as the old password again. Without this reset, the cases after
        // an accepted "0123" would fail with the wrong-password message instead.
        setPd(QStringLiteral("admin"), QStringLiteral("1"));
    }
}

} // namespace
