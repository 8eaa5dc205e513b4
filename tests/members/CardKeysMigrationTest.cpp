// A database written before history rows recorded their card takes the keys
// its rows tell, and no key where they do not: a row of a day on which its
// number passed from one card to another, or written before another card
// left the number, is neither card's; a photo or an appointment, which keeps
// no time of its writing, is a card's when no other card held its number, and
// a photo also when the card holding its number now was issued under it.
#include "support/DbFixture.h"

#include "clinic/ChargeLookup.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"

#include <QDate>
#include <QDateTime>
#include <QTime>
#include <optional>

using db::Query;

namespace {

using CardKeysMigration = DbTest;

// The migrations that gave photos and appointments their card's key, and all
// that came after them.
const QStringList PhotoAndAppointmentKeys{"members-009-photo-card-keys",
                                          "clinic-staff-002-appointment-card-keys",
                                          "members-012-photo-keys-on-insert",
                                          "members-013-photos-of-numbers-issued-again",
                                          "clinic-staff-003-appointment-keys-on-insert",
                                          "clinic-staff-004-appointments-of-numbers-issued-again"};

// The number of the card whose key the row found by `column` = `value`
// records: none without a key, empty for a card no longer stored.
std::optional<QString> cardOf(db::Database &db, const QString &table, const QString &column, const QString &value)
{
    Query q(db, QStringLiteral("select h.fkbiid, f.khkh from %1 h left join fkb f on f.iid = h.fkbiid where h.%2 = :v")
                    .arg(table, column));
    q.bind(QStringLiteral("v"), value).exec();
    if (!q.next()) return QStringLiteral("(no row)");
    if (q.isNull(0)) return std::nullopt;
    return q.text(1);
}

QStringList appointmentNumbers(const Rows &rows)
{
    QStringList out;
    for (const Row &r : rows) out << r.value(QStringLiteral("djh"));
    return out;
}

TEST_F(CardKeysMigration, ARowTheStoredDataCannotAttributeGetsNoKey)
{
    db::Database old(QStringLiteral("older"));
    TestEngine::openOlderServer(old, folder->file(QStringLiteral("older")),
                                {"members-007-history-card-keys", "clinic-records-002-picture-card-keys",
                                 "clinic-charge-005-card-keys", "members-009-photo-card-keys",
                                 "clinic-staff-002-appointment-card-keys", "members-012-photo-keys-on-insert",
                                 "members-013-photos-of-numbers-issued-again",
                                 "clinic-staff-003-appointment-keys-on-insert",
                                 "clinic-staff-004-appointments-of-numbers-issued-again"});
    auto run = [&](const QString &sql) { Query(old, sql).exec(); };

    // 王五's L1, lost, moved to L2 and on to L3 in the morning of 1 March; L1
    // issued to 新人 that afternoon. 赵六 returned R5 on 10 February; 王六's
    // lost W6 moved onto R5 on 15 February. K1 has had one holder.
    run(QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq, dbkrq) values"
                       "('K1', '甲', '金卡', '2026-01-01 10:00:00', '2026-01-01'),"
                       "('L3', '王五', '金卡', '2026-01-05 09:00:00', '2026-01-05'),"
                       "('L1', '新人', '金卡', '2026-03-01 15:00:00', '2026-03-01'),"
                       "('R5', '王六', '金卡', '2026-01-02 09:00:00', '2026-01-02')"));
    run(QStringLiteral("insert into gzkgs(ybh, xbh, hkrq, bkrq) values"
                       "('L1', 'L2', '2026-03-01 10:00:00', '2026-01-05 09:00:00'),"
                       "('L2', 'L3', '2026-03-01 11:00:00', '2026-01-05 09:00:00'),"
                       "('W6', 'R5', '2026-02-15 12:00:00', '2026-01-02 09:00:00')"));
    run(QStringLiteral("insert into tkb(khkh, khmc, tkrq) values('R5', '赵六', '2026-02-10')"));
    struct Row {
        const char *table, *number;
        const char *when; // null: the table has no time
        const char *card; // whose key the row takes; null: none
    };
    const Row rows[] = {
        {"jfdhmxb", "L1", "2026-02-20", "L3"},
        {"jfdhmxb", "L1", "2026-03-01", nullptr}, // 王五's before the move, or 新人's
        {"jfdhmxb", "L1", "2026-03-02", "L1"},
        {"jfdhmxb", "L2", "2026-03-01", "L3"},    // only 王五 held L2
        {"y_zltpb", "L1", "2026-03-01", nullptr},
        {"y_dzblb", "L1", "2026-03-01 00:00:00", nullptr},
        {"xhpzh", "L1", "2026-03-01 09:30:00", "L3"},
        {"xhpzh", "L1", "2026-03-01 10:30:00", nullptr}, // after the move, before the issue
        {"xhpzh", "L1", "2026-03-01 16:00:00", "L1"},
        {"jfdhmxb", "W6", "2026-02-01", "R5"},
        {"jfdhmxb", "R5", "2026-02-01", nullptr}, // 赵六's
        {"jfdhmxb", "R5", "2026-02-12", nullptr}, // the number free
        {"jfdhmxb", "R5", "2026-02-15", "R5"},
        {"xhpzh", "W6", "2026-02-01 10:00:00", "R5"},
        {"xhpzh", "R5", "2026-02-01 10:00:00", nullptr},
        {"xhpzh", "R5", "2026-02-16 10:00:00", "R5"},
        // A photo or an appointment has no time of its writing: it is the
        // card's when no other card held its number. An issue removed the
        // photos under its number; a reissue onto R5 left 赵六's there.
        {"x_tpb", "K1", nullptr, "K1"},
        {"x_tpb", "R5", nullptr, nullptr},
        {"x_tpb", "W6", nullptr, "R5"},
        {"x_tpb", "L1", nullptr, "L1"},
        {"x_tpb", "L2", nullptr, "L3"},
        {"x_tpb", "0000", nullptr, nullptr}, // the walk-in card is no member's
        {"x_yyb", "K1", nullptr, "K1"},
        {"x_yyb", "R5", nullptr, nullptr},
        {"x_yyb", "W6", nullptr, "R5"},
        {"x_yyb", "L1", nullptr, nullptr},
    };
    int n = 0;
    for (const Row &r : rows) {
        const QString t = QString::fromLatin1(r.table);
        QString sql;
        if (t == u"xhpzh") sql = QStringLiteral("insert into xhpzh(xhpzh, khkh, xhrq, klx) values(:n, :k, :w, '金卡')");
        else if (t == u"y_dzblb") sql = QStringLiteral("insert into y_dzblb(djh, kh, kbrq) values(:n, :k, :w)");
        else if (t == u"jfdhmxb") sql = QStringLiteral("insert into jfdhmxb(khmc, khkh, rq) values(:n, :k, :w)");
        else if (t == u"x_tpb") sql = QStringLiteral("insert into x_tpb(khxm, khkh) values(:n, :k)");
        else if (t == u"x_yyb") sql = QStringLiteral("insert into x_yyb(djh, khkh) values(:n, :k)");
        else sql = QStringLiteral("insert into %1(khmc, khkh, drq) values(:n, :k, :w)").arg(t);
        Query q(old, sql);
        q.bind(QStringLiteral("n"), QStringLiteral("row%1").arg(n++)).bind(QStringLiteral("k"), QString::fromLatin1(r.number));
        const QString when = QString::fromLatin1(r.when);
        if (when.size() > 10)
            q.bind(QStringLiteral("w"), QDateTime::fromString(when, QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        else if (!when.isEmpty())
            q.bind(QStringLiteral("w"), QDate::fromString(when, Qt::ISODate));
        q.exec();
    }

    db::migrate(old, db::registeredMigrations(db::Side::Server));
    n = 0;
    for (const Row &r : rows) {
        const QString t = QString::fromLatin1(r.table);
        const QString name = QStringLiteral("row%1").arg(n++);
        const QString by = t == u"xhpzh"     ? QStringLiteral("xhpzh")
                           : t == u"y_dzblb" || t == u"x_yyb" ? QStringLiteral("djh")
                           : t == u"x_tpb"   ? QStringLiteral("khxm")
                                             : QStringLiteral("khmc");
        Query q(old, QStringLiteral("select h.fkbiid, f.khkh from %1 h left join fkb f on f.iid = h.fkbiid where h.%2 = :n")
                         .arg(t, by));
        q.bind(QStringLiteral("n"), name).exec();
        ASSERT_TRUE(q.next()) << name.toStdString();
        const std::string what = std::string(r.table) + ' ' + r.number + ' ' + (r.when ? r.when : "");
        EXPECT_EQ(q.isNull(0), r.card == nullptr) << what;
        if (r.card) EXPECT_EQ(q.text(1), QString::fromLatin1(r.card)) << what;
    }
    TestEngine::dispose(old);
}

// Before the upgrade no photo or appointment kept its card's key. 张三's N1
// was returned and issued to 李四 the same day: 李四's photo is his (the issue
// removed the photos under the number), and so are the appointments booked
// after that day; one booked before or on it is no one's. 王六's lost W7 was
// moved onto 赵六's returned N2, where 赵六's photo was left: the photo is no
// one's, the appointment booked after the move 王六's. 周八's E1 was issued
// on a business day before the issue time its edit typed: a day between is
// not yet his. N3 is free; the walk-in card is no member's.
TEST_F(CardKeysMigration, ANumberIssuedAgainGivesItsHolderHisPhotoAndLaterAppointments)
{
    db::Database old(QStringLiteral("older"));
    TestEngine::openOlderServer(old, folder->file(QStringLiteral("older")), PhotoAndAppointmentKeys);
    auto run = [&](const QString &sql) { Query(old, sql).exec(); };
    run(QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq, dbkrq) values"
                       "('N1', '李四', '金卡', '2026-02-10 15:00:00', '2026-02-10'),"
                       "('N2', '王六', '金卡', '2026-01-02 09:00:00', '2026-01-02'),"
                       "('E1', '周八', '金卡', '2026-03-05 10:00:00', '2026-02-20')"));
    run(QStringLiteral("insert into gzkgs(ybh, xbh, hkrq, bkrq) values('W7', 'N2', '2026-02-15 12:00:00', '2026-01-02 09:00:00')"));
    run(QStringLiteral("insert into tkb(khkh, khmc, tkrq) values('N1', '张三', '2026-02-10'), ('N2', '赵六', '2026-02-01'),"
                       "('N3', '孙七', '2026-03-01'), ('E1', '吴九', '2026-02-18')"));
    struct Row {
        const char *number;
        const char *djh; // null: a photo
        const char *card; // whose key the row takes; null: none
    };
    const Row rows[] = {
        {"N1", nullptr, "N1"},
        {"N1", "YY2602010100001", nullptr}, // 张三's
        {"N1", "YY2602100100001", nullptr}, // the day the number changed hands
        {"N1", "YY2602110100001", "N1"},
        {"N1", "YY2613010100001", nullptr}, // no day in its number
        {"N1", "YY2602290100001", nullptr}, // no such day
        {"N1", "YY2604310100001", nullptr},
        {"N1", "YY2604300100001", "N1"},
        {"N1", "YY2802290100001", "N1"},    // a leap year's
        {"N1", "YY26a2120100001", nullptr},
        {"N1", "YY26021", nullptr},
        {"N1", "yy2602120100001", nullptr}, // not the program's letters
        {"N1", " YY2602120100002", "N1"},
        {"N1", "手写预约1", nullptr},
        {"N2", nullptr, nullptr},
        {"N2", "YY2602140100001", nullptr},
        {"N2", "YY2602150100001", nullptr},
        {"N2", "YY2602160100001", "N2"},
        {"E1", nullptr, "E1"},
        {"E1", "YY2603040100001", nullptr},
        {"E1", "YY2603060100001", "E1"},
        {"N3", nullptr, nullptr},
        {"N3", "YY2603020100001", nullptr},
        {"0000", nullptr, nullptr},
        {"0000", "YY2603020100002", nullptr},
    };
    int n = 0;
    for (const Row &r : rows) {
        // As the earlier version wrote them.
        if (r.djh)
            Query(old, QStringLiteral("insert into x_yyb(djh, khkh, khmc) values(:d, :k, '客')"))
                .bind(QStringLiteral("d"), QString::fromUtf8(r.djh))
                .bind(QStringLiteral("k"), QString::fromLatin1(r.number))
                .exec();
        else
            Query(old, QStringLiteral("insert into x_tpb(khkh, khxm, tp) values(:k, :m, :tp)"))
                .bind(QStringLiteral("k"), QString::fromLatin1(r.number))
                .bind(QStringLiteral("m"), QStringLiteral("photo%1").arg(n++))
                .bind(QStringLiteral("tp"), QByteArray(r.number))
                .exec();
    }

    db::migrate(old, db::registeredMigrations(db::Side::Server));
    n = 0;
    for (const Row &r : rows) {
        const std::optional<QString> card =
            r.djh ? cardOf(old, QStringLiteral("x_yyb"), QStringLiteral("djh"), QString::fromUtf8(r.djh))
                  : cardOf(old, QStringLiteral("x_tpb"), QStringLiteral("khxm"), QStringLiteral("photo%1").arg(n++));
        const std::string what = std::string(r.number) + ' ' + (r.djh ? r.djh : "photo");
        EXPECT_EQ(card.has_value(), r.card != nullptr) << what;
        if (r.card && card) EXPECT_EQ(*card, QString::fromLatin1(r.card)) << what;
    }
    // What the counter shows for the holders.
    EXPECT_EQ(ChargeLookup::photo(old, QStringLiteral("N1")), QByteArray("N1"));
    EXPECT_TRUE(ChargeLookup::photo(old, QStringLiteral("N2")).isEmpty());
    QStringList open = appointmentNumbers(ChargeLookup::openAppointments(old, QStringLiteral("N1")).rows);
    open.sort();
    EXPECT_EQ(open, (QStringList{QStringLiteral(" YY2602120100002"), QStringLiteral("YY2602110100001"),
                                 QStringLiteral("YY2604300100001"), QStringLiteral("YY2802290100001")}));
    TestEngine::dispose(old);
}

// A database that already kept the keys, where a workstation of the earlier
// version stored photos without one: 王七's lost V1 was moved onto M1, which
// no card had held, so the photo under M1 is his; 王六's W7 was moved onto
// 赵六's returned N2, where the photo may be 赵六's.
TEST_F(CardKeysMigration, APhotoStoredWithoutAKeyIsAReissuedCardsWhereNoOtherHeldTheNumber)
{
    db::Database old(QStringLiteral("older"));
    TestEngine::openOlderServer(old, folder->file(QStringLiteral("older")),
                                PhotoAndAppointmentKeys.mid(PhotoAndAppointmentKeys.indexOf("members-012-photo-keys-on-insert")));
    auto run = [&](const QString &sql) { Query(old, sql).exec(); };
    run(QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq, dbkrq) values"
                       "('M1', '王七', '金卡', '2026-01-03 09:00:00', '2026-01-03'),"
                       "('N2', '王六', '金卡', '2026-01-02 09:00:00', '2026-01-02')"));
    run(QStringLiteral("insert into gzkgs(ybh, xbh, hkrq, bkrq) values('V1', 'M1', '2026-02-15 12:00:00', '2026-01-03 09:00:00'),"
                       "('W7', 'N2', '2026-02-15 12:00:00', '2026-01-02 09:00:00')"));
    run(QStringLiteral("insert into tkb(khkh, khmc, tkrq) values('N2', '赵六', '2026-02-01')"));
    run(QStringLiteral("insert into x_tpb(khkh, khxm, tp) values('M1', 'M1', 'M1'), ('N2', 'N2', 'N2')"));

    db::migrate(old, db::registeredMigrations(db::Side::Server));
    EXPECT_EQ(cardOf(old, QStringLiteral("x_tpb"), QStringLiteral("khxm"), QStringLiteral("M1")), QStringLiteral("M1"));
    EXPECT_EQ(cardOf(old, QStringLiteral("x_tpb"), QStringLiteral("khxm"), QStringLiteral("N2")), std::nullopt);
    TestEngine::dispose(old);
}

// A workstation of the earlier version, connected through the upgrade, stores
// photos and books appointments without a card key: each takes the key of the
// card holding its number as it is written, and the new program shows it for
// that card. A row without a member card keeps none; one written with a key
// keeps its own.
TEST_F(CardKeysMigration, AnOlderWorkstationsRowsAfterTheUpgradeTakeTheirCardsKey)
{
    db::Database old(QStringLiteral("older"));
    TestEngine::openOlderServer(old, folder->file(QStringLiteral("older")), PhotoAndAppointmentKeys);
    Query(old, QStringLiteral("insert into fkb(khkh, khmc, klx, bkrq, dbkrq) values"
                              "('K1', '甲', '金卡', '2026-01-01 10:00:00', '2026-01-01'),"
                              "('N1', '李四', '金卡', '2026-02-10 15:00:00', '2026-02-10')"))
        .exec();
    Query(old, QStringLiteral("insert into tkb(khkh, khmc, tkrq) values('N1', '张三', '2026-02-10')")).exec();

    db::Database older(QStringLiteral("older-workstation"));
    older.open(old.params());
    const QDate today = QDate::currentDate();
    // The earlier version's statements, run on its connection before the upgrade too.
    auto book = [&](const QString &number, const QString &djh) {
        Query q(older, QStringLiteral("insert into x_yyb(djh, khkh, khmc, tell, addr, xb, fylx, yysj, drq, jsbh, jsxm, "
                                      "czy, sfjs, fdmc) values(:djh, :khkh, :khmc, :tell, :addr, :xb, :fylx, :yysj, "
                                      ":drq, :jsbh, :jsxm, :czy, :sfjs, :fdmc)"));
        for (const char *c : {"khmc", "tell", "addr", "xb", "fylx", "jsbh", "jsxm", "czy", "fdmc"})
            q.bind(QString::fromLatin1(c), QStringLiteral("x"));
        q.bind(QStringLiteral("djh"), djh)
            .bind(QStringLiteral("khkh"), number)
            .bind(QStringLiteral("yysj"), QDateTime(today, QTime(10, 0)))
            .bind(QStringLiteral("drq"), today)
            .bind(QStringLiteral("sfjs"), QStringLiteral("否"))
            .exec();
    };
    auto photo = [&](const QString &number) {
        Query(older, QStringLiteral("delete from x_tpb where khkh = :khkh")).bind(QStringLiteral("khkh"), number).exec();
        Query(older, QStringLiteral("insert into x_tpb(khkh, khxm, tp) values(:khkh, :khxm, :tp)"))
            .bind(QStringLiteral("khkh"), number)
            .bind(QStringLiteral("khxm"), number)
            .bind(QStringLiteral("tp"), number.toUtf8())
            .exec();
    };
    book(QStringLiteral("K1"), QStringLiteral("YY-before"));
    photo(QStringLiteral("K1"));

    db::migrate(old, db::registeredMigrations(db::Side::Server));
    Query(old, QStringLiteral("delete from x_yyb")).exec();

    struct Case {
        const char *number;
        const char *card; // whose key its rows take; null: none
    };
    const Case cases[] = {
        {"K1", "K1"},
        {"n1", "N1"}, // a number is told whatever its case
        {"0000", nullptr},
        {"Z9", nullptr},
    };
    for (const Case &c : cases) {
        const QString number = QString::fromLatin1(c.number);
        book(number, QStringLiteral("YY-") + number);
        photo(number);
        const std::optional<QString> booking =
            cardOf(old, QStringLiteral("x_yyb"), QStringLiteral("djh"), QStringLiteral("YY-") + number);
        const std::optional<QString> stored = cardOf(old, QStringLiteral("x_tpb"), QStringLiteral("khxm"), number);
        EXPECT_EQ(booking.has_value(), c.card != nullptr) << c.number;
        EXPECT_EQ(stored.has_value(), c.card != nullptr) << c.number;
        if (c.card && booking && stored) {
            EXPECT_EQ(*booking, QString::fromLatin1(c.card)) << c.number;
            EXPECT_EQ(*stored, QString::fromLatin1(c.card)) << c.number;
        }
        // The counter offers each booking under its number, the holder's or not.
        EXPECT_EQ(ChargeLookup::openAppointmentsOn(old, number, today), 1) << c.number;
    }
    EXPECT_EQ(ChargeLookup::photo(old, QStringLiteral("N1")), QByteArray("n1"));
    EXPECT_EQ(ChargeLookup::photo(old, QStringLiteral("K1")), QByteArray("K1"));

    // 张三's own appointment, written with his key, stays his.
    Query(old, QStringLiteral("insert into x_yyb(djh, khkh, fkbiid) values('YY-his', 'N1', 999999)")).exec();
    {
        Query key(old, QStringLiteral("select fkbiid from x_yyb where djh = 'YY-his'"));
        key.exec();
        ASSERT_TRUE(key.next());
        EXPECT_EQ(key.integer(0), 999999);
    }
    older.close();
    TestEngine::dispose(old);
}

}
