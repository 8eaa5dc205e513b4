#include "members/MembersSchema.h"

#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/PrefixMatch.h"
#include "core/db/Query.h"
#include "core/db/Schema.h"
#include "members/CardHistory.h"
#include "members/MemberTypes.h"

#include <QPair>

using namespace db;

namespace {

QList<db::Column> texts(std::initializer_list<const char *> names)
{
    QList<db::Column> cols;
    for (const char *n : names) cols << text(QString::fromLatin1(n));
    return cols;
}

void index(Database &db, const char *table, std::initializer_list<const char *> cols, bool unique = false)
{
    QStringList c;
    for (const char *n : cols) c << QString::fromLatin1(n);
    createIndex(db, QString::fromLatin1(table), c, unique);
}

void cards(Database &db)
{
    QList<db::Column> fkb{id("iid"), text("khkh").required(), text("khmc"), text("sfzh"), text("tell"), timestamp("bkrq"),
                      money("cvalue").def("0"), exactText("mm"), money("ye").def("0"), date("dbkrq"), text("jsr"),
                      text("csrq"), real("kzk").def("10"), text("fd"), text("kbz"), text("bzsm"), text("klx"),
                      text("ygxm"), money("ygtcje").def("0")};
    fkb << texts({"xb", "nl", "zy", "jg", "hyzk", "whcd", "sfzhr", "yzbm", "gzdw", "dzblbh", "addr"});
    fkb << text("sfcsk").def("'否'") << timestamp("yxrq") << date("srcx") << real("kdhzjf").def("0");
    createTable(db, Table{QStringLiteral("fkb"), fkb});
    index(db, "fkb", {"khkh"}, true);
    index(db, "fkb", {"tell"});
    index(db, "fkb", {"khmc"});
    index(db, "fkb", {"klx"});
    index(db, "fkb", {"dzblbh"});
    index(db, "fkb", {"bkrq"});
    index(db, "fkb", {"dbkrq"});
    index(db, "fkb", {"srcx"});

    createTable(db, Table{QStringLiteral("gsb"), {id("iid"), text("khkh"), text("sfzh"), text("gsflag").def("'N'")}});
    index(db, "gsb", {"khkh"});

    createTable(db, Table{QStringLiteral("bkpzh"), {id("iid"), text("khkh"), timestamp("bkrq"), text("khmc"), text("jbr"),
                                                    money("cvalue").def("0"), money("ye").def("0")}});
    index(db, "bkpzh", {"khkh"});

    createTable(db, Table{QStringLiteral("fyjfb"), {id("iid"), text("khkh"), text("khmc"), real("kdhjf").def("0")}});
    index(db, "fyjfb", {"khkh"});

    createTable(db, Table{QStringLiteral("x_tpb"), {id("iid"), text("khkh"), text("khxm"), blob("tp")}});
    index(db, "x_tpb", {"khkh"});

    createTable(db, Table{QStringLiteral("ygtcb"),
                          {id("iid"), text("pyjsm"), text("ygxm"), text("xmmc"), text("xmmcbz"), real("sl").def("0"),
                           money("dwtcje").def("0"), money("ztcje").def("0"), date("rq"), text("zdlsh"),
                           money("xmdj").def("0")}});
    index(db, "ygtcb", {"rq"});
    index(db, "ygtcb", {"xmmcbz"});
    index(db, "ygtcb", {"zdlsh"});

    createTable(db, Table{QStringLiteral("fyklxb"), {id("iid"), text("Klx").required(), real("Jfl").def("0"),
                                                     real("Zk").def("10"), boolean("Sfymm").defBool(false),
                                                     boolean("sfczk").defBool(true)}});
    index(db, "fyklxb", {"Klx"}, true);

    createTable(db, Table{QStringLiteral("czpzb"),
                          {id("iid"), text("czpzh").required(), text("khkh"), text("khmc"), text("sfzh"),
                           money("yye").def("0"), money("xye").def("0"), timestamp("czrq"), money("czje").def("0"),
                           text("jsr"), date("dczrq"), money("xsje").def("0"), text("fkbz").def("'否'"), text("fd"),
                           text("sfcsk").def("'否'")}});
    // The number identifies one voucher: a second workstation taking the same
    // number must fail and take the next one.
    index(db, "czpzb", {"czpzh"}, true);
    index(db, "czpzb", {"khkh"});
    index(db, "czpzb", {"dczrq"});
    index(db, "czpzb", {"czrq"});

    // The walk-in member type and card.
    Query(db, QStringLiteral("insert into fyklxb(Klx, Jfl, Zk, Sfymm, sfczk) values(:k, 0, 10, :f, :t)"))
        .bind(QStringLiteral("k"), QStringLiteral("无卡会员"))
        .bind(QStringLiteral("f"), false)
        .bind(QStringLiteral("t"), true)
        .exec();
    Query(db, QStringLiteral("insert into fkb(khkh, khmc, klx, kzk, kbz, sfcsk, ye, cvalue, kdhzjf) "
                             "values('0000', :m, :m, 10, :y, :n, 0, 0, 0)"))
        .bind(QStringLiteral("m"), QStringLiteral("无卡会员"))
        .bind(QStringLiteral("y"), QStringLiteral("是"))
        .bind(QStringLiteral("n"), QStringLiteral("否"))
        .exec();
}

void medicalRecords(Database &db)
{
    QList<db::Column> c{id("iid")};
    c << texts({"djh", "dzblbh", "kh", "xm"});
    c << timestamp("kbrq");
    c << texts({"xb", "nl", "csrq", "zy", "jg", "hyzk", "whcd", "sfzh", "addr", "gzdw", "lxdh", "yzbm", "zsx", "zs",
                "xbsx", "xbs", "jwbsx", "jwbs", "tgjcx", "tgjc", "zkjcx", "zkjc", "lcgljcx", "lcgljc", "zyzdx", "zyzd",
                "zylzx", "zylz", "tlx", "tl", "yzqkx", "yzqk", "ysxm", "pyxm"});
    c << real("je").def("0") << text("sjkbh");
    createTable(db, Table{QStringLiteral("y_dzblb"), c});
    index(db, "y_dzblb", {"djh"});
    index(db, "y_dzblb", {"kh"});
    index(db, "y_dzblb", {"lxdh"});
    index(db, "y_dzblb", {"dzblbh"});
    index(db, "y_dzblb", {"xm"});
    index(db, "y_dzblb", {"kbrq"});
}

void cardLifecycle(Database &db)
{
    createTable(db, Table{QStringLiteral("gzkgs"),
                          {id("iid"), text("ybh"), text("xbh"), text("khmc"), text("tell"), exactText("xmm"),
                           money("ye").def("0"), timestamp("hkrq"), timestamp("bkrq"), text("sfzh"),
                           money("cvalue").def("0"), text("bz"), text("jsr"), text("addr")}});
    index(db, "gzkgs", {"ybh"});
    index(db, "gzkgs", {"hkrq"});

    createTable(db, Table{QStringLiteral("tkb"), {id("iid"), text("khkh"), text("khmc"), money("tkje").def("0"),
                                                  date("tkrq"), text("czy"), text("sfcsk")}});
    index(db, "tkb", {"khkh"});

    createTable(db, Table{QStringLiteral("jfdhmxb"),
                          {id("iid"), text("khkh"), text("khmc"), text("addr"), text("tell"), real("bcdhjf").def("0"),
                           real("yjf").def("0"), date("rq"), text("czy"), text("bz"), text("sm"), text("fdmc")}});
    index(db, "jfdhmxb", {"rq"});
    index(db, "jfdhmxb", {"khkh"});
}

// Searched at scale: the card-loss look-up by identity number, the top-up
// query by name.
void searchIndexes(Database &db)
{
    index(db, "fkb", {"sfzh"});
    index(db, "czpzb", {"khmc"});
}

// The pick lists search these by prefix and sort members by card number, both
// on the folded text. SQLite's own indexes already compare it that way.
void foldedSearchKeys(Database &db)
{
    if (db.engine() != Engine::PostgreSQL) return;
    const QList<QPair<const char *, QStringList>> keys{
        {"fkb", {"khkh", "khmc", "tell", "dzblbh"}},
        {"y_dzblb", {"kh", "xm", "lxdh", "dzblbh"}},
    };
    for (const auto &[table, columns] : keys)
        for (const QString &c : columns)
            Query(db, QStringLiteral("create index ix_%1_%2_folded on %1 ((%3))")
                          .arg(QString::fromLatin1(table), c, foldedText(db.dialect(), c)))
                .exec();
}

// The balance and top-up lists are read a page at a time on their order,
// each page walking an index from the last row shown: the card number breaks
// ties. A voucher number begins with its date, so a walk of the numbers
// alone would pass every earlier month: the top-ups are walked day by day.
void listOrders(Database &db)
{
    Query(db, QStringLiteral("drop index ix_fkb_bkrq")).exec();
    index(db, "fkb", {"bkrq", "khkh"});
    Query(db, QStringLiteral("create index ix_fkb_cvalue_khkh on fkb (cvalue desc, khkh)")).exec();
    Query(db, QStringLiteral("create index ix_fkb_ye_khkh on fkb (ye desc, khkh)")).exec();
    const QString code = db.dialect().orderByCode(QStringLiteral("czpzh"));
    Query(db, QStringLiteral("drop index ix_czpzb_dczrq")).exec();
    Query(db, QStringLiteral("create index ix_czpzb_day_code on czpzb (dczrq, %1, iid)")
                  .arg(code == u"czpzh" ? code : u'(' + code + u')'))
        .exec();
}

// A medical record and a redemption record the card they belong to beside
// its number, which a return and a new issue, or a reissue, take from it.
void historyCardKeys(Database &db)
{
    for (const char *t : {"y_dzblb", "jfdhmxb"}) addColumn(db, QString::fromLatin1(t), bigint(CardHistory::keyColumn()));
    // A record's date is typed as a day.
    CardHistory::recordKeys(db, {.table = QStringLiteral("y_dzblb"), .numberColumn = QStringLiteral("kh"),
                                 .when = QStringLiteral("kbrq"), .onDay = true});
    CardHistory::recordKeys(db, {.table = QStringLiteral("jfdhmxb"), .numberColumn = QStringLiteral("khkh"),
                                 .when = QStringLiteral("rq"), .onDay = true});
}

// Every charge, top-up and card settlement changes a card's balance, points
// or cash paid, and none of them is in an index: the balance list reads its
// order once and sorts it. On PostgreSQL such a change is then written beside
// the row on its own page, touching no index of the card, when the page has
// room for it: the pages keep a fifth of their room.
void cardWritesOffIndexes(Database &db)
{
    Query(db, QStringLiteral("drop index ix_fkb_ye_khkh")).exec();
    Query(db, QStringLiteral("drop index ix_fkb_cvalue_khkh")).exec();
    if (db.engine() != Engine::PostgreSQL) return;
    Query(db, QStringLiteral("alter table fkb set (fillfactor = 80)")).exec();
    // The rows there are now move onto pages laid out so.
    Query(db, QStringLiteral("cluster fkb using fkb_pkey")).exec();
}

// A member photo records its card beside the number: it goes with the card
// to a new number, and a number's next holder shows none of it. A photo has
// no time: it takes the key only of the one card that ever held its number.
void photoCardKeys(Database &db)
{
    addColumn(db, QStringLiteral("x_tpb"), bigint(CardHistory::keyColumn()));
    index(db, "x_tpb", {"fkbiid"});
    CardHistory::recordKeys(db, {.table = QStringLiteral("x_tpb"), .numberColumn = QStringLiteral("khkh")});
}

// A top-up carries the key its screen made at the look-up: pressed again
// after its commit's answer was lost, it finds itself stored instead of
// crediting the card twice.
void topUpSaveKeys(Database &db)
{
    addColumn(db, QStringLiteral("czpzb"), exactText(QStringLiteral("savekey")));
    index(db, "czpzb", {"savekey"}, true);
}

// The balance list by issue date puts the cards without a date first on both
// engines: its index keeps them there, so that a page walks it.
void issueDateNullsFirst(Database &db)
{
    const QString first = db.dialect().orderTerm(QStringLiteral("bkrq"), false);
    if (first == u"bkrq") return; // the engine's index keeps them there by itself
    Query(db, QStringLiteral("drop index ix_fkb_bkrq_khkh")).exec();
    Query(db, QStringLiteral("create index ix_fkb_bkrq_khkh on fkb (%1, khkh)").arg(first)).exec();
}

// A workstation of an earlier version stores a photo without its card's key.
void photoKeysOnInsert(Database &db)
{
    CardHistory::keyRowsOnInsert(db, QStringLiteral("x_tpb"), QStringLiteral("khkh"));
}

// A photo under a number that several cards held took no key. An issue
// removed every photo stored under its number, a reissue none: one under a
// number held now is its holder's, unless a reissue moved him onto it after
// another card had left it, whose photo may still be the one stored there.
// Such holders are gathered first, then one statement keys all the photos.
void photosOfNumbersIssuedAgain(Database &db)
{
    createTable(db, Table{QStringLiteral("x_tpb_moved_onto_held"), {text(QStringLiteral("khkh")).key()}});
    // The card came by the last reissue into its number (it stayed there
    // and was not issued under it after), and before it another card had left
    // the number: by a return, or by a reissue away from it.
    Query(db, QStringLiteral("insert into x_tpb_moved_onto_held(khkh) "
                             "select f.khkh from fkb f join (select xbh, max(hkrq) as at from gzkgs group by xbh) l "
                             "on l.xbh = f.khkh "
                             "where coalesce(f.klx, '') <> :w "
                             "and not exists (select 1 from gzkgs o where o.ybh = f.khkh and o.hkrq > l.at) "
                             "and not (f.bkrq is not null and f.bkrq > l.at and not (f.dbkrq is not null and f.dbkrq < %1)) "
                             "and (exists (select 1 from tkb r where r.khkh = f.khkh) "
                             "or exists (select 1 from gzkgs o where o.ybh = f.khkh and o.hkrq < l.at))")
                  .arg(db.dialect().dayOf(QStringLiteral("l.at"))))
        .bind(QStringLiteral("w"), MemberTypes::WalkInMemberType)
        .exec();
    Query(db, QStringLiteral("update x_tpb set fkbiid = (select f.iid from fkb f where f.khkh = x_tpb.khkh "
                             "and coalesce(f.klx, '') <> :w) "
                             "where fkbiid is null and khkh in (select khkh from fkb where coalesce(klx, '') <> :w2) "
                             "and not exists (select 1 from x_tpb_moved_onto_held m where m.khkh = x_tpb.khkh)"))
        .bind(QStringLiteral("w"), MemberTypes::WalkInMemberType)
        .bind(QStringLiteral("w2"), MemberTypes::WalkInMemberType)
        .exec();
    Query(db, QStringLiteral("drop table x_tpb_moved_onto_held")).exec();
}

// An issue record copies its card's issue time, and an edit rewrites both:
// a record is the card's whose issue time it shows, under the number it held
// then. Of a number's records only the newest can be its holder's; a reissue
// tells the card's issue time when it left a number. Another record keeps no
// key: an edit under the number by a later holder wrote its own over it.
void issueRecordKeys(Database &db)
{
    Query held(db, QStringLiteral(
        "update bkpzh set fkbiid = (select f.iid from fkb f where f.khkh = bkpzh.khkh and f.bkrq = bkpzh.bkrq) "
        "where fkbiid is null "
        "and exists (select 1 from fkb f where f.khkh = bkpzh.khkh and f.bkrq = bkpzh.bkrq and coalesce(f.klx, '') <> :w) "
        "and not exists (select 1 from bkpzh b where b.khkh = bkpzh.khkh and b.iid > bkpzh.iid)"));
    held.bind(QStringLiteral("w"), MemberTypes::WalkInMemberType).exec();
    Query moved(db, QStringLiteral("update bkpzh set fkbiid = :k where khkh = :n and bkrq = :b and fkbiid is null"));
    for (const CardHistory::Reissue &r : CardHistory::reissuedCards(db)) {
        if (!r.issued.isValid()) continue;
        moved.bind(QStringLiteral("k"), r.key).bind(QStringLiteral("n"), r.from.trimmed()).bind(QStringLiteral("b"), r.issued);
        moved.exec();
    }
}

// The rows a card's issue and top-ups write record the card beside its
// number, as photos and appointments do: an edit or a return of the number's
// next holder leaves an earlier card's alone. A workstation of an earlier
// version, still running, writes them without the key.
void issueRowsCardKeys(Database &db)
{
    const QList<QPair<QString, QString>> tables{{QStringLiteral("bkpzh"), QStringLiteral("khkh")},
                                                {QStringLiteral("czpzb"), QStringLiteral("khkh")},
                                                {QStringLiteral("ygtcb"), QStringLiteral("xmmcbz")}};
    for (const auto &[table, number] : tables) {
        addColumn(db, table, bigint(CardHistory::keyColumn()));
        CardHistory::keyRowsOnInsert(db, table, number);
    }
    issueRecordKeys(db);
    // Of the top-ups only a card's issue voucher: the edit and the return
    // select it by its card, and no write selects another top-up by its
    // number. Keying every top-up rewrote a million rows, over a minute on
    // PostgreSQL with the table's case-insensitive indexes.
    CardHistory::recordKeys(db, {.table = QStringLiteral("czpzb"), .numberColumn = QStringLiteral("khkh"),
                                 .when = QStringLiteral("czrq"), .only = QStringLiteral("fkbz = '是'")});
    // A commission line is dated by its day.
    CardHistory::recordKeys(db, {.table = QStringLiteral("ygtcb"), .numberColumn = QStringLiteral("xmmcbz"),
                                 .when = QStringLiteral("rq"), .onDay = true});
}

} // namespace

void registerMembersMigrations()
{
    registerMigrations(Side::Server,
                       {{QStringLiteral("members-001-cards"),
                         QStringLiteral("member cards, loss flags, issue records, points, photos, commissions, member "
                                        "types, top-up vouchers; walk-in type and card"),
                         cards},
                        {QStringLiteral("members-002-medical-records"), QStringLiteral("medical records"),
                         medicalRecords},
                        {QStringLiteral("members-003-card-lifecycle"),
                         QStringLiteral("reissues of lost cards, card returns, points redemptions"), cardLifecycle},
                        {QStringLiteral("members-004-search-indexes"),
                         QStringLiteral("indexes on the card identity number and the top-up voucher's member name"),
                         searchIndexes},
                        {QStringLiteral("members-005-folded-search-keys"),
                         QStringLiteral("indexes of the folded text the member and record pick lists search and sort"),
                         foldedSearchKeys},
                        {QStringLiteral("members-006-list-orders"),
                         QStringLiteral("indexes in the orders of the balance and top-up lists, read a page at a time"),
                         listOrders},
                        {QStringLiteral("members-007-history-card-keys"),
                         QStringLiteral("records and redemptions record the key of their card"),
                         historyCardKeys},
                        {QStringLiteral("members-008-card-writes-off-indexes"),
                         QStringLiteral("no index of the card on the balance or the cash paid, which every charge and "
                                        "top-up changes"),
                         cardWritesOffIndexes},
                        {QStringLiteral("members-009-photo-card-keys"),
                         QStringLiteral("member photos record the key of their card"), photoCardKeys},
                        {QStringLiteral("members-010-top-up-save-keys"),
                         QStringLiteral("a top-up records the key of its screen's look-up, unique"), topUpSaveKeys},
                        {QStringLiteral("members-011-issue-date-nulls-first"),
                         QStringLiteral("the index of the balance list by issue date keeps cards without a date first"),
                         issueDateNullsFirst},
                        {QStringLiteral("members-012-photo-keys-on-insert"),
                         QStringLiteral("a photo stored without a card key takes the key of the card holding its number"),
                         photoKeysOnInsert},
                        {QStringLiteral("members-013-photos-of-numbers-issued-again"),
                         QStringLiteral("photos under a number issued again take the key of the card issued under it"),
                         photosOfNumbersIssuedAgain},
                        {QStringLiteral("members-014-issue-rows-card-keys"),
                         QStringLiteral("issue records, top-up vouchers and card-sale commissions record the key of "
                                        "their card"),
                         issueRowsCardKeys}});
}
