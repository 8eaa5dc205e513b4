#include "settlement/Reopening.h"

#include "core/Dates.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "core/report/RowSource.h"
#include "members/CardHistory.h"
#include "settlement/CheckoutWork.h"
#include "settlement/PaymentMethod.h"
#include "settlement/SettledBill.h"

#include <QMap>
#include <QSet>

using db::Query;

namespace Reopening {

namespace {

const QString Free = QStringLiteral("空闲");
const QString NotFound = QStringLiteral("没有找到您需要的数据！");

[[noreturn]] void refuse(const QString &message)
{
    throw CheckoutRefused(message);
}

// What the bill took: its lines as charged, to the fen, less the amount given off.
Money received(db::Database &db, const QString &number, const Money &givenOff)
{
    Query q(db, QStringLiteral("select sum(zkhje) from ftxhmxb where reallsh = :n"));
    q.bind(QStringLiteral("n"), number).exec();
    return CheckoutWork::afterDiscount(db::scalarMoney(q), givenOff);
}

// Each table of the bill, still free, takes the bill number and the first
// line's opening values; the guard keeps a table that was opened meanwhile.
void occupyTables(db::Database &db, const db::Transaction &t, const QString &number)
{
    Query first(db, QStringLiteral("select sgdh, fwy, djsj from ftxhmxb where reallsh = :n order by iid limit 1"));
    first.bind(QStringLiteral("n"), number).exec();
    first.next();
    const QString sgdh = first.text(QStringLiteral("sgdh"));
    const QString fwy = first.text(QStringLiteral("fwy"));
    const QDateTime djsj = first.dateTime(QStringLiteral("djsj"));
    Query tables(db, QStringLiteral("select fjh from ftxhmxb where reallsh = :n order by iid"));
    tables.bind(QStringLiteral("n"), number).exec();
    QStringList fjhs;
    while (tables.next())
        if (!fjhs.contains(tables.text(QStringLiteral("fjh")))) fjhs << tables.text(QStringLiteral("fjh"));

    Query state(db, t.lockForUpdate(QStringLiteral("select fjzt from ftb where fjh = :f")));
    Query take(db, QStringLiteral("update ftb set zdlsh = :n, sgdh = :sgdh, fwy = :fwy, djsj = :djsj, xhrs = 0, "
                                  "fjzt = :busy where fjh = :f and fjzt = :free"));
    for (const QString &fjh : fjhs) {
        state.bind(QStringLiteral("f"), fjh).exec();
        const QString refusal = QStringLiteral("此结帐单中的餐台号：") + fjh +
                                QStringLiteral(" 已经在消费或预订了，请结帐后再进行此操作！");
        if (!state.next() || state.text(QStringLiteral("fjzt")) != Free) refuse(refusal);
        take.bind(QStringLiteral("n"), number).bind(QStringLiteral("sgdh"), sgdh);
        take.bind(QStringLiteral("fwy"), fwy).bind(QStringLiteral("djsj"), djsj);
        take.bind(QStringLiteral("busy"), QStringLiteral("占用")).bind(QStringLiteral("f"), fjh);
        take.bind(QStringLiteral("free"), Free).exec();
        if (take.rowsAffected() < 1) refuse(refusal);
    }
}

void openLines(db::Database &db, const QString &number)
{
    QStringList cols = SettledBill::lineColumns();
    cols.removeAll(QStringLiteral("iid"));
    const QString list = cols.join(u',');
    Query(db, QStringLiteral("insert into ftxhmxlsb(") + list + QStringLiteral(") select ") + list +
                  QStringLiteral(" from ftxhmxb where reallsh = :n order by iid"))
        .bind(QStringLiteral("n"), number)
        .exec();
    // Every discount goes: the amount, the rate and the unit price, which the
    // next settlement discounts again from the price.
    Query(db, QStringLiteral("update ftxhmxlsb set zkhje=xsje,zkd=10,zkdj=yfhdj where reallsh= :reallsh"))
        .bind(QStringLiteral("reallsh"), number)
        .exec();
}

// Stock of the stock-tracked items rises by what the bill took; one update
// per item, in name order, as the checkout lowers it.
void raiseStock(db::Database &db, const QString &number)
{
    Query lines(db, QStringLiteral("select xmmc, sl from ftxhmxb where reallsh = :n order by iid"));
    lines.bind(QStringLiteral("n"), number).exec();
    QList<std::pair<QString, double>> taken;
    while (lines.next()) taken.append({lines.text(QStringLiteral("xmmc")), lines.real(QStringLiteral("sl"))});
    QMap<QString, std::pair<QString, double>> perItem;
    Query item(db, QStringLiteral("select Sfcykc from sfxmb where xmmc = :x order by iid"));
    for (const auto &[xmmc, sl] : taken) {
        item.bind(QStringLiteral("x"), xmmc).exec();
        if (!item.next() || !item.boolean(QStringLiteral("Sfcykc"))) continue;
        auto &e = perItem[xmmc.trimmed().toCaseFolded()];
        e.first = xmmc;
        e.second += sl;
    }
    Query up(db, QStringLiteral("update cpkcb set Kcsl = Kcsl + :sl where Xmmc = :xmmc"));
    for (const auto &[xmmc, sl] : perItem) {
        if (sl == 0) continue;
        up.bind(QStringLiteral("sl"), sl).bind(QStringLiteral("xmmc"), xmmc).exec();
    }
}

// The card a card bill charged, as the bill's card row records it.
CardHistory::Holder chargedBy(db::Database &db, const QString &number, const QString &card)
{
    Query row(db, QStringLiteral("select khkh, fkbiid from xhpzhhz where xhpzh = :n and khkh = :k order by iid"));
    row.bind(QStringLiteral("n"), number).bind(QStringLiteral("k"), card).exec();
    const CardHistory::Holder h = row.next() ? CardHistory::ofRow(row, QStringLiteral("khkh")) : CardHistory::Holder{card, {}};
    row.raw().finish();
    return h;
}

void remove(db::Database &db, const QString &sql, const QString &number)
{
    Query(db, sql).bind(QStringLiteral("n"), number).exec();
}

// A returned line the checkout did not merge away comes back as a returned
// line and is logged again when the bill is settled again; its log row goes
// now, so that every return stays logged exactly once. A merged return leaves
// no such line and keeps its row.
void unlogReturnsComingBack(db::Database &db, const QString &number)
{
    struct Returned {
        QString fjh, xmmcbz, zdlsh;
        double sl;
        Money yfhdj;
    };
    QList<Returned> lines;
    Query l(db, QStringLiteral("select fjh, xmmcbz, zdlsh, sl, yfhdj from ftxhmxb where reallsh = :n order by iid"));
    l.bind(QStringLiteral("n"), number).exec();
    while (l.next()) {
        if (!l.text(QStringLiteral("xmmcbz")).contains(QStringLiteral("退单"))) continue;
        lines.append({l.text(QStringLiteral("fjh")), l.text(QStringLiteral("xmmcbz")), l.text(QStringLiteral("zdlsh")),
                      l.real(QStringLiteral("sl")), l.money(QStringLiteral("yfhdj"))});
    }
    if (lines.isEmpty()) return;
    // Logged under its table's bill number (the bill's own for one table).
    Query logged(db, QStringLiteral("select iid, xmmc, sl, yfhdj from tdlsbr where fjh = :f and reallsh in (:n, :z) "
                                    "order by iid"));
    Query del(db, QStringLiteral("delete from tdlsbr where iid = :i"));
    QSet<qint64> gone;
    for (const Returned &r : lines) {
        logged.bind(QStringLiteral("f"), r.fjh).bind(QStringLiteral("n"), number).bind(QStringLiteral("z"), r.zdlsh).exec();
        while (logged.next()) {
            const qint64 iid = logged.integer(QStringLiteral("iid"));
            if (gone.contains(iid) || logged.text(QStringLiteral("xmmc")) != r.xmmcbz ||
                logged.real(QStringLiteral("sl")) != -r.sl || logged.money(QStringLiteral("yfhdj")) != r.yfhdj)
                continue;
            gone.insert(iid);
            break;
        }
        logged.raw().finish();
    }
    for (const qint64 iid : gone) del.bind(QStringLiteral("i"), iid).exec();
}

} // namespace

QString changedElsewhere()
{
    return QStringLiteral("此结帐单刚被其他收银台改动过，请重新查询后再操作！");
}

std::optional<Shown> show(db::Database &db, const QString &number)
{
    Query l(db, QStringLiteral("select * from ftxhmxb where reallsh = :n order by iid"));
    l.bind(QStringLiteral("n"), number).exec();
    auto lines = std::make_shared<report::RecordRows>(report::RecordRows::fromQuery(l));
    if (lines->rowCount() == 0) return std::nullopt;
    Shown s;
    s.lines = lines;
    s.table = lines->value(0, QStringLiteral("fjh")).toString();

    Query h(db, QStringLiteral("select jzfs, zjje, khkh, fpje, sgsryhje from ftxhhzb where reallsh = :n"));
    h.bind(QStringLiteral("n"), number).exec();
    Money manual;
    if (h.next()) {
        s.method = h.text(QStringLiteral("jzfs"));
        s.voucher = h.money(QStringLiteral("zjje")).toPlainString();
        s.card = h.text(QStringLiteral("khkh"));
        s.invoice = h.money(QStringLiteral("fpje")).toPlainString();
        manual = h.money(QStringLiteral("sgsryhje"));
    }
    s.received = received(db, number, manual);
    // The balance of the card the bill charged, under its number now.
    const CardHistory::Holder charged = chargedBy(db, number, s.card);
    Query c(db, charged.key ? QStringLiteral("select ye from fkb where iid = :k") : QStringLiteral("select ye from fkb where khkh = :k"));
    if (charged.key) c.bind(QStringLiteral("k"), *charged.key);
    else c.bind(QStringLiteral("k"), s.card);
    c.exec();
    s.balance = (c.next() ? c.money(QStringLiteral("ye")) : Money()).toPlainString();

    s.cardCaption = QStringLiteral("会员卡号");
    s.discount = manual.toPlainString();
    if (s.method == PaymentMethod::storedValueAndCash()) {
        s.discount = QStringLiteral("0");
        s.topUpShown = true;
        s.topUpCaption = QStringLiteral("卡余额不足补收金额");
        s.topUp = manual.toPlainString();
    } else if (s.method == PaymentMethod::text(PaymentMethod::CashAndVoucher)) {
        s.topUpShown = true;
        s.topUpCaption = QStringLiteral("赠卷金额不足补收金额");
    } else if (s.method == PaymentMethod::text(PaymentMethod::CreditAccount)) {
        s.cardCaption = QStringLiteral("单位编号");
        s.balanceShown = false;
        s.balance = QStringLiteral("0");
    }
    return s;
}

report::RecordRows settledLines(db::Database &db, const QDate &from, const QDate &to)
{
    QString sql = QStringLiteral("select * from ftxhmxb where 1 = 1");
    if (from.isValid()) sql += QStringLiteral(" and djrq >= :a");
    if (to.isValid()) sql += QStringLiteral(" and djrq <= :b");
    Query q(db, sql + QStringLiteral(" order by iid"));
    if (from.isValid()) q.bind(QStringLiteral("a"), from);
    if (to.isValid()) q.bind(QStringLiteral("b"), to);
    q.exec();
    return report::RecordRows::fromQuery(q);
}

Reopened reopen(db::Database &db, const QString &number, const CheckoutContext &ctx, const QString &shownMethod,
                std::optional<Money> shownReceived)
{
    try {
        db::Transaction t(db);
        // The header is held first: a second reopening or a repayment of the
        // same bill waits here, and then finds it gone or changed.
        Query h(db, t.lockForUpdate(QStringLiteral("select jzfs, khkh, sgsryhje from ftxhhzb where reallsh = :n")));
        h.bind(QStringLiteral("n"), number).exec();
        const bool found = h.next();
        if (!found) refuse(shownMethod.isEmpty() ? NotFound : changedElsewhere());
        const QString method = h.text(QStringLiteral("jzfs"));
        if (!shownMethod.isEmpty() && method != shownMethod) refuse(changedElsewhere());
        Reopened r;
        r.card = h.text(QStringLiteral("khkh"));
        const Money givenOff = h.money(QStringLiteral("sgsryhje"));
        h.raw().finish();
        if (shownReceived && *shownReceived != received(db, number, givenOff)) refuse(changedElsewhere());

        const bool stored = method == PaymentMethod::text(PaymentMethod::StoredValueCard);
        const bool storedAndCash = method == PaymentMethod::storedValueAndCash();
        const bool other = method == PaymentMethod::text(PaymentMethod::OtherCard);
        const bool byCard = stored || storedAndCash || other;
        // The card the bill charged, told by its own card row: a number
        // returned and issued again is another card, and a reissue moved it.
        const QString billCard = r.card;
        std::optional<Row> card;
        if (byCard) {
            const CardHistory::Charged held = CardHistory::heldCharged(db, t, chargedBy(db, number, billCard));
            if (!held.card) refuse(held.refusal);
            card = held.card;
            r.card = card->value(QStringLiteral("khkh"));
        }

        occupyTables(db, t, number);
        openLines(db, number);
        remove(db, QStringLiteral("delete from ygtcb where zdlsh = :n"), number);
        if (ctx.deductStock) raiseStock(db, number);

        if (byCard) {
            // What the bill did to the card, from its own rows: the debit may
            // have been rounded and repaid by another card than the lines say.
            Query p(db, QStringLiteral("select coalesce(sum(bcjf), 0) as s from xfjfhzb where reallsh = :n and khkh = :k"));
            p.bind(QStringLiteral("n"), number).bind(QStringLiteral("k"), billCard).exec();
            r.points = p.next() ? p.real(QStringLiteral("s")) : 0;
            Query took(db, QStringLiteral("select ") + db.dialect().moneySum(QStringLiteral("yhhje")) +
                               QStringLiteral(" from xhpzhhz where xhpzh = :n and khkh = :k"));
            took.bind(QStringLiteral("n"), number).bind(QStringLiteral("k"), billCard).exec();
            if (stored || storedAndCash) r.refunded = db::scalarMoney(took);
            remove(db, QStringLiteral("delete from xhpzhhz where xhpzh = :n"), number);
            Query back(db, QStringLiteral("update fkb set ye = ") + db.dialect().money(QStringLiteral("ye + :ye"))
                               + QStringLiteral(", kdhzjf = kdhzjf - :p where iid = :k"));
            back.bind(QStringLiteral("ye"), r.refunded).bind(QStringLiteral("p"), r.points);
            back.bind(QStringLiteral("k"), card->value(QStringLiteral("iid")).toLongLong()).exec();
            if (back.rowsAffected() != 1) throw std::runtime_error("the bill's card is gone");
        }
        // A bill settled again must not count its points twice. Its returns
        // stay logged, but for the returned lines that come back as they
        // were: the next settlement logs those again.
        remove(db, QStringLiteral("delete from xfjfhzb where reallsh = :n"), number);
        unlogReturnsComingBack(db, number);
        remove(db, QStringLiteral("delete from ftxhmxb where reallsh = :n"), number);
        Query del(db, QStringLiteral("delete from ftxhhzb where reallsh = :n"));
        del.bind(QStringLiteral("n"), number).exec();
        if (del.rowsAffected() != 1) refuse(NotFound);

        Query log(db, QStringLiteral("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:yhmc,:sbsj,:xbsj,:drq)"));
        const QString clock = Dates::clockText(ctx.now.time());
        log.bind(QStringLiteral("yhmc"), ctx.operatorName);
        log.bind(QStringLiteral("sbsj"), QStringLiteral("已结帐单置未结帐：结帐单号%1，会员卡号%2，退回金额%3，积分%4")
                                             .arg(number, r.card, r.refunded.toPlainString(),
                                                  QString::number(r.points)));
        log.bind(QStringLiteral("xbsj"), clock).bind(QStringLiteral("drq"), ctx.now.date()).exec();
        t.commit();
        return r;
    } catch (const CheckoutRefused &) {
        throw;
    } catch (const std::exception &e) {
        qWarning("reopening: %s", e.what());
        refuse(QStringLiteral("转换失败！"));
    }
}

}
