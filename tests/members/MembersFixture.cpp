/*
 * Sets up the state that the card tests share and gives them short ways to act on it. SetUp puts a
 * business date, an operator and a branch into the process-wide session after the database is
 * ready; tests then add a member type, issue cards of that type and read columns back with
 * one-value queries.
 */
#include "MembersFixture.h"

#include "members/MemberTypes.h"

void MembersTest::SetUp()
{
    DbTest::SetUp();
    Session &s = Session::current();
    s.BusinessDate = QDate(2026, 12, 14);
    s.OperatorId = QStringLiteral("001");
    s.OperatorNameForRecords = QStringLiteral("王芳");
    s.OperatorBranch = QStringLiteral("总店");
    settings->BranchCode = QStringLiteral("01");
}

void MembersTest::addType(const QString &name, bool password, double discount, bool storedValue)
{
    MemberType t;
    t.Klx = name;
    t.Zk = discount;
    t.Sfymm = password;
    ASSERT_FALSE(MemberTypes::save(server(), t).has_value());
    // Runs after save because the flag is set on the id that t holds by then.
    if (!storedValue) MemberTypes::setFlag(server(), t.iid, QStringLiteral("sfczk"), false);
}

CardIssueForm MembersTest::storedValueForm(const QString &card, const QString &amount)
{
    CardIssueForm f;
    f.kind = CardKind::StoredValue;
    f.memberType = QStringLiteral("金卡");
    f.cardNumber = card;
    f.name = QStringLiteral("李雷");
    f.phone = QStringLiteral("13800000001");
    f.cash = amount;
    f.amount = amount;
    f.issueDate = QStringLiteral("2026-12-14 09:30:00");
    f.branch = QStringLiteral("总店");
    return f;
}

void MembersTest::issue(CardIssueForm form, const QString &password)
{
    CardIssue ci(server());
    CardIssue::TypeRule rule;
    const auto refusal = ci.check(form, rule);
    // A failed ASSERT leaves only this helper; the calling test goes on.
    ASSERT_FALSE(refusal.has_value()) << refusal->text.toStdString();
    const auto out = ci.issue(form, rule, password);
    ASSERT_TRUE(out.ok) << out.message.toStdString();
}

void MembersTest::onOtherWorkstation(const std::function<void(db::Database &)> &work)
{
    const QString name = QStringLiteral("other-workstation");
    {
        // The inner scope destroys the connection object first, since Qt wants no user of a
        // connection left when removeDatabase drops its name.
        db::Database other(name);
        other.open(server().params());
        work(other);
    }
    QSqlDatabase::removeDatabase(name);
}

qint64 MembersTest::count(const QString &sql, const QString &card)
{
    db::Query q(server(), sql);
    // Only a null card skips the bind; an empty, non-null one is still bound.
    if (!card.isNull()) q.bind(QStringLiteral("k"), card);
    q.exec();
    return db::scalarInt(q);
}

Money MembersTest::money(const QString &sql, const QString &card)
{
    db::Query q(server(), sql);
    q.bind(QStringLiteral("k"), card).exec();
    return db::scalarMoney(q);
}

QString MembersTest::text(const QString &sql, const QString &card)
{
    db::Query q(server(), sql);
    q.bind(QStringLiteral("k"), card).exec();
    return q.next() ? q.raw().value(0).toString() : QStringLiteral("<none>");
}
