// What every charge, top-up and settlement changes (a balance, points, cash
// paid, stock, a table's state, the bill's work rows) is in no index: each
// such update then costs no index entry, and on PostgreSQL it is written
// beside the row on its own page.
#include "CheckoutFixture.h"

#include "ClinicWork.h"
#include "clinic/TreatmentCharge.h"
#include "core/db/Query.h"
#include "members/TopUp.h"
#include "settlement/PaymentMethod.h"
#include "support/Literals.h"

#include <QRegularExpression>

using db::Query;

namespace {

using Values = QList<QPair<QString, QVariant>>;

// "update t set a = …, b = …, … where …": the table and the columns set.
QPair<QString, QStringList> updateOf(const QString &sql)
{
    static const QRegularExpression head(QStringLiteral("^\\s*update\\s+(\\w+)\\s+set\\s+"),
                                         QRegularExpression::CaseInsensitiveOption);
    const auto m = head.match(sql);
    if (!m.hasMatch()) return {};
    QStringList columns;
    int depth = 0;
    bool name = true;
    QString word;
    for (qsizetype i = m.capturedEnd(); i < sql.size(); ++i) {
        const QChar c = sql[i];
        if (c == u'(') ++depth;
        else if (c == u')') --depth;
        else if (depth == 0 && c == u',') name = true;
        if (depth > 0 || !name) continue;
        if (c.isLetterOrNumber() || c == u'_') word += c;
        else if (!word.isEmpty()) {
            if (word.compare(QStringLiteral("where"), Qt::CaseInsensitive) == 0) break;
            columns << word.toLower();
            word.clear();
            name = false;
        }
    }
    return {m.captured(1).toLower(), columns};
}

// The definition of every index of the table, as the engine keeps it.
QStringList indexesOf(db::Database &db, const QString &table)
{
    const bool sqlite = db.engine() == db::Engine::SQLite;
    Query q(db, sqlite ? QStringLiteral("select coalesce(sql, name) from sqlite_master where type = 'index' and "
                                        "lower(tbl_name) = :t")
                       : QStringLiteral("select indexdef from pg_indexes where schemaname = current_schema() and "
                                        "tablename = :t"));
    q.bind(QStringLiteral("t"), table).exec();
    QStringList out;
    while (q.next()) out << q.text(0);
    return out;
}

class IndexedWritesTest : public CheckoutTest {};

TEST_F(IndexedWritesTest, AChargeATopUpAndASettlementSetNoIndexedColumn)
{
    item({.name = "茶", .price = "20", .points = true, .stock = true});
    memberType(u("金卡"), 10, 10);
    card(QStringLiteral("S1"), u("金卡"), "1000");

    QList<QString> updates;
    db::Query::setObserver([&](db::Database &on, const QString &sql, const Values &) {
        if (&on == &server() && sql.trimmed().startsWith(QStringLiteral("update"), Qt::CaseInsensitive)) updates << sql;
    });
    // A charge of a card, of a line of goods in stock.
    ClinicWork::typeChargeLines(local(), 0, 10);
    db::Query(local(), QStringLiteral("update xhmxlsb set sfkc = :y")).bind(QStringLiteral("y"), u("是")).exec();
    ChargeForm charge;
    charge.card = QStringLiteral("S1");
    charge.lookedUp = CardHistory::ofNumber(server(), charge.card);
    charge.discount = QStringLiteral("10");
    charge.memberType = u("金卡");
    charge.branch = ClinicData::branch(0);
    charge.technicianNumber = QStringLiteral("J01");
    const ChargePlan plan = TreatmentCharge::prepareSave(server(), local(), charge);
    TreatmentCharge::save(server(), local(), plan, charge, ChargeContext::current());
    // A top-up of the card.
    TopUp t(server());
    ASSERT_TRUE(t.topUp(ClinicWork::topUpForm(t.lookUp(QStringLiteral("S1")), QStringLiteral("500"))).ok);
    // A table settled by the card.
    chooseTable(QStringLiteral("A1"), QStringLiteral("XH-A1"));
    line(QStringLiteral("A1"), u("茶"), 2);
    CheckoutForm f = form(PaymentMethod::StoredValueCard);
    f.card = QStringLiteral("S1");
    f.cardLookedUp = CardHistory::ofNumber(server(), f.card);
    settle(f);
    db::Query::setObserver(nullptr);

    QSet<QString> tables;
    for (const QString &sql : updates) {
        const auto [table, columns] = updateOf(sql);
        ASSERT_FALSE(columns.isEmpty()) << sql.toStdString();
        tables << table;
        for (const QString &index : indexesOf(server(), table))
            for (const QString &c : columns)
                EXPECT_FALSE(index.contains(QRegularExpression(QStringLiteral("\\b%1\\b").arg(c),
                                                               QRegularExpression::CaseInsensitiveOption)))
                    << c.toStdString() << " of " << sql.simplified().toStdString() << "\n  is in " << index.toStdString();
    }
    // The card, the stock of both kinds and the settled table and work rows were written.
    for (const char *t : {"fkb", "dd_kcb", "cpkcb", "ftb", "ftjzmxlsb"}) EXPECT_TRUE(tables.contains(QLatin1String(t))) << t;
}

} // namespace
