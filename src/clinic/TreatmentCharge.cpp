#include "clinic/TreatmentCharge.h"

#include "clinic/ChargeLookup.h"
#include "clinic/TreatmentReceipt.h"
#include "clinic/TreatmentWorkTable.h"
#include "core/TypedNumber.h"
#include "core/CommonRoutines.h"
#include "core/DocumentNumbers.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/TwoDatabaseSave.h"
#include "core/db/Database.h"
#include "core/db/Dialect.h"
#include "core/db/InsertRows.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardHistory.h"
#include "members/CardRules.h"

#include <algorithm>
#include <optional>

using db::Query;

namespace {

const QString Yes = QStringLiteral("是");
const QString No = QStringLiteral("否");

double parseRate(const QString &text)
{
    return ReadTypedRate(text, QStringLiteral("会员卡折扣"));
}

Money parseMoney(const QString &text)
{
    const auto m = Money::parse(text);
    if (!m) throw std::runtime_error(QStringLiteral("“%1”不是有效的浮点数值").arg(text).toStdString());
    return *m;
}

Query askPointsRate(db::Database &server, const QString &memberType)
{
    Query q(server, QStringLiteral("select Jfl from fyklxb where Klx = :klx order by iid"));
    q.bind(QStringLiteral("klx"), memberType).exec();
    return q;
}

double rateOf(Query &ask) { return ask.next() ? ask.real(QStringLiteral("Jfl")) : 0; }

QString refusalForShortBalance(bool countCard)
{
    return countCard ? QStringLiteral("次数为够，不能消费") : QStringLiteral("余额不足(请先充值)，不能消费");
}

// The whole voucher, saved or reversed.
struct Voucher {
    QString key; // of the pending lines
    bool member = false;
    bool reversal = false;
    bool countCard = false;
    QString cardFlag;
    QString holder, type; // of the card as stored
    CardHistory::Holder card; // the card charged; none for a walk-in
    qint64 row = -1;          // its fkb row, which the booking writes
    QList<TreatmentLine> lines;
    TreatmentTotals totals;
    double discount = 10;
    Money before, after;
    double points = 0; // booked on the card with its balance
};

// The statements of a save whose text does not depend on its lines: made
// ready with the screen.
QString voucherHeadSql()
{
    return QStringLiteral("insert into xhpzhhz(xhpzh,khkh,khmc,yhhje,xye,jsr,rq,yye,yhje,sfzh,drq,xhzt,yhl,xhje,kzk,"
                          "kbz,klx,sfcsk,ysxm,fd,jsbh,jsxm,cs,fdmc,bzsm,savekey,fkbiid,bcjf) values(:xhpzh,:khkh,:khmc,"
                          ":yhhje,:xye,:jsr,:rq,:yye,:yhje,:sfzh,:drq,:xhzt,:yhl,:xhje,:kzk,:kbz,:klx,:sfcsk,:ysxm,:fd,"
                          ":jsbh,:jsxm,:cs,:fdmc,:bzsm,:savekey,:fkbiid,:bcjf)");
}
QString stockSql() { return QStringLiteral("update dd_kcb set kcsl = kcsl + :t0 where spbh = :spbh and fdmc = :fdmc"); }
QString cardBookingSql(const db::Dialect &d)
{
    return QStringLiteral("update fkb set ye = ") + d.money(QStringLiteral("ye + :d"))
         + QStringLiteral(", kdhzjf = kdhzjf + :tt where iid = :k and ") + d.money(QStringLiteral("ye + :d2"))
         + QStringLiteral(" >= 0");
}
// An appointment is the card's that booked it: a member's charge marks only
// one of its card, a walk-in's only one under its number booked by no card
// still stored.
QString appointmentSql()
{
    return QStringLiteral("update x_yyb set sfjs = :sfjs where djh = :djh and (fkbiid = :k or (:walkin = 1 and khkh = :khkh "
                          "and (fkbiid is null or not exists (select 1 from fkb f where f.iid = x_yyb.fkbiid))))");
}

// The voucher's lines, a row each.
QString linesHead()
{
    return QStringLiteral("insert into xhpzh(xhpzh,khkh,khmc,sfzh,yye,xhje,xhrq,xye,jsr,yhl,yhhje,yhje,xmmc,dxhrq,xhzt,fwr,cpbz,"
                          "sl,dj,kzk,kbz,klx,sfcsk,ysxm,fd,jsbh,jsxm,spbh,xhgg,fdmc,sfkc,dw,fkbiid)");
}

QString linesRow(bool reversal)
{
    // A charge stores the stock flag of the first goods record of the code, any branch.
    const QString sfkcValue = reversal
                                  ? QStringLiteral(":sfkc")
                                  : QStringLiteral("coalesce((select sfkc from dd_spmcb where spbh = :goods order by iid limit 1), '')");
    return QStringLiteral("(:xhpzh,:khkh,:khmc,:sfzh,:yye,:xhje,:xhrq,:xye,:jsr,:yhl,:yhhje,:yhje,:xmmc,:dxhrq,:xhzt,:fwr,:cpbz,:sl,"
                          ":dj,:kzk,:kbz,:klx,:sfcsk,:ysxm,:fd,:jsbh,:jsxm,:spbh,:xhgg,:fdmc,")
        + sfkcValue + QStringLiteral(",:dw,:fkbiid)");
}

void writeVoucher(db::Database &server, const Voucher &v, const QString &number, const ChargeForm &f,
                  const ChargeContext &ctx)
{
    const QString state = v.totals.gross > Money() ? TreatmentCharge::normalState() : TreatmentCharge::reversalState();
    const QString klx = v.member ? v.type : TreatmentCharge::walkInType();
    const QString khmc = v.member ? v.holder : f.name;
    const QString sfcsk = v.member ? v.cardFlag : No;
    // The doctor field of a reversal names the operator who reversed it.
    const QString ysxm = v.reversal ? ctx.operatorNameForRecords : ctx.doctorName;
    const QDate today = ctx.now.date();

    const bool balances = v.member && !v.reversal;
    db::insertRows(
        server, linesHead(), linesRow(v.reversal), int(v.lines.size()), [&](Query &q, int i, const db::RowName &name) {
            const TreatmentLine &l = v.lines[i];
            q.bind(name("xhpzh"), number).bind(name("khkh"), f.card).bind(name("khmc"), khmc);
            q.bind(name("sfzh"), QStringLiteral("")).bind(name("yye"), balances ? v.before : Money());
            q.bind(name("xhje"), l.xhje).bind(name("xhrq"), ctx.now);
            q.bind(name("xye"), balances ? v.after : Money()).bind(name("jsr"), ctx.operatorName);
            q.bind(name("yhl"), v.discount).bind(name("yhhje"), l.yhhje);
            q.bind(name("yhje"), l.yhje).bind(name("xmmc"), l.xmmc);
            q.bind(name("dxhrq"), today).bind(name("xhzt"), state);
            q.bind(name("fwr"), ctx.doctorName).bind(name("cpbz"), l.cpbz);
            q.bind(name("sl"), l.sl).bind(name("dj"), l.dj).bind(name("kzk"), v.discount);
            q.bind(name("kbz"), Yes).bind(name("klx"), klx).bind(name("sfcsk"), sfcsk);
            if (v.member) q.bind(name("ysxm"), ysxm);
            else q.bindNull(name("ysxm"));
            q.bind(name("fd"), f.branch).bind(name("jsbh"), f.technicianNumber);
            q.bind(name("jsxm"), f.technicianName).bind(name("spbh"), l.spbh);
            q.bind(name("xhgg"), l.xhgg).bind(name("fdmc"), f.branch);
            if (v.reversal) q.bind(name("sfkc"), l.sfkc).bindNull(name("dw"));
            else q.bind(name("goods"), l.spbh).bind(name("dw"), l.dw);
            CardHistory::bindKey(q, name("fkbiid"), v.card);
        });

    // The line's own flag decides: it is the stock row the line was taken from.
    for (const TreatmentLine &l : v.lines) {
        if (l.sfkc == Yes) {
            Query(server, stockSql())
                .bind(QStringLiteral("t0"), -l.sl)
                .bind(QStringLiteral("spbh"), l.spbh)
                .bind(QStringLiteral("fdmc"), l.fdmc)
                .exec();
        }
    }

    Query h(server, voucherHeadSql());
    h.bind(QStringLiteral("xhpzh"), number).bind(QStringLiteral("khkh"), f.card).bind(QStringLiteral("khmc"), khmc);
    h.bind(QStringLiteral("yhhje"), v.totals.payable).bind(QStringLiteral("xye"), v.member ? v.after : Money());
    h.bind(QStringLiteral("jsr"), ctx.operatorName).bind(QStringLiteral("rq"), ctx.now);
    h.bind(QStringLiteral("yye"), v.member ? v.before : Money()).bind(QStringLiteral("yhje"), v.totals.discount);
    h.bind(QStringLiteral("sfzh"), QStringLiteral("1")).bind(QStringLiteral("drq"), today);
    h.bind(QStringLiteral("xhzt"), state).bind(QStringLiteral("yhl"), v.discount);
    h.bind(QStringLiteral("xhje"), v.totals.gross).bind(QStringLiteral("kzk"), v.discount);
    h.bind(QStringLiteral("kbz"), Yes).bind(QStringLiteral("klx"), klx).bind(QStringLiteral("sfcsk"), sfcsk);
    if (v.member) h.bind(QStringLiteral("ysxm"), ysxm);
    else h.bindNull(QStringLiteral("ysxm"));
    h.bind(QStringLiteral("fd"), f.branch).bind(QStringLiteral("jsbh"), f.technicianNumber);
    h.bind(QStringLiteral("jsxm"), f.technicianName).bind(QStringLiteral("cs"), v.reversal ? -1 : 1);
    h.bind(QStringLiteral("fdmc"), f.branch);
    if (v.member && !v.reversal) h.bind(QStringLiteral("bzsm"), f.remark);
    else h.bindNull(QStringLiteral("bzsm"));
    h.bind(QStringLiteral("savekey"), v.key);
    CardHistory::bindKey(h, QStringLiteral("fkbiid"), v.card);
    if (v.member) h.bind(QStringLiteral("bcjf"), v.points);
    else h.bindNull(QStringLiteral("bcjf"));
    h.exec();
}

// Balance and points of the card, relative to the stored row. A balance may
// not end below zero: the guard in the update refuses what another
// workstation's charge made impossible since the check. Sent with the
// voucher's writes; its count is read with theirs (bookedOrRefuse).
Query bookCard(db::Database &server, const Voucher &v)
{
    const Money delta = v.after - v.before;
    Query up(server, cardBookingSql(server.dialect()));
    up.bind(QStringLiteral("d"), delta).bind(QStringLiteral("d2"), delta).bind(QStringLiteral("tt"), v.points);
    up.bind(QStringLiteral("k"), v.row).exec();
    return up;
}

void bookedOrRefuse(const Query &booking, const Voucher &v)
{
    if (booking.rowsAffected() != 1) throw ChargeRefused(refusalForShortBalance(v.countCard));
}

void markAppointment(db::Database &server, const Voucher &v, const ChargeForm &f, bool finished)
{
    if (f.appointment.trimmed().isEmpty()) return;
    const bool walkIn = !v.member || !v.card.key;
    Query(server, appointmentSql())
        .bind(QStringLiteral("sfjs"), finished ? Yes : No)
        .bind(QStringLiteral("djh"), f.appointment)
        .bind(QStringLiteral("k"), walkIn ? qint64(-1) : *v.card.key)
        .bind(QStringLiteral("walkin"), walkIn ? 1 : 0)
        .bind(QStringLiteral("khkh"), f.card.trimmed())
        .exec();
}

[[noreturn]] void refuseChanged() { throw ChargeRefused(CardRules::changedMessage()); }

// Says what changed since the look-up: the number, the type or the discount.
void refuseUnlessShown(const Row &card, const CardRules::Shown &shown)
{
    if (const QString why = CardRules::notShownMessage(card, shown); !why.isEmpty()) throw ChargeRefused(why);
}

// The number of the card the screen looked up, while the box still shows it.
QString lookedUpNumber(const ChargeForm &f)
{
    const QString number = f.card.trimmed();
    const QString found = f.lookedUp.number.trimmed();
    if (found.isEmpty() || found.compare(number, Qt::CaseInsensitive) != 0) refuseChanged();
    return number;
}

// The card a charge names, as stored, while it is still the one the screen
// looked up. A walk-in's number may name no card at all, but never a member
// card: that would take its charge past the card's balance.
std::optional<Row> shownCard(const std::optional<Row> &c, const ChargeForm &f, ChargeRoad road)
{
    if (const QString moved = CardHistory::movedRefusal(c, f.lookedUp); !moved.isEmpty()) throw ChargeRefused(moved);
    if (road == ChargeRoad::WalkIn) {
        if (c) refuseUnlessShown(*c, {f.lookedUp.number, TreatmentCharge::walkInType(), QString()});
        return c;
    }
    if (!c) throw ChargeRefused(QStringLiteral("会员卡不存在，不能消费！"));
    refuseUnlessShown(*c, {f.lookedUp.number, f.memberType, f.discount});
    return c;
}

std::optional<Row> shownCard(db::Database &server, const ChargeForm &f, ChargeRoad road)
{
    return shownCard(CardRules::card(server, lookedUpNumber(f)), f, road);
}

// The balances of the voucher, from the card as stored.
void takeCard(Voucher &v, const Row &c)
{
    v.holder = c.value(QStringLiteral("khmc"));
    v.card = CardHistory::ofCard(c);
    v.row = c.value(QStringLiteral("iid")).toLongLong();
    v.type = c.value(QStringLiteral("klx"));
    v.cardFlag = c.value(QStringLiteral("sfcsk"));
    v.countCard = v.cardFlag == Yes;
    v.before = Money::fromDbText(c.value(QStringLiteral("ye")));
    const Money one = Money::fromInt(1);
    if (v.reversal) v.after = v.countCard ? v.before + one : v.before - v.totals.payable;
    else v.after = v.countCard ? v.before - one : v.before - v.totals.payable;
}

// A reversal names no voucher: it records at most what this card's own
// treatment charges were charged and not yet given back, a visit for a count
// card, and takes back at most the points they earned (`rate`: the points
// rate of vouchers older than their recorded points). So a number issued
// again never receives what the card that held it before paid, and lines
// entered beyond a charge give nothing. A bill the card paid at checkout
// (no visit counted) is given back by its reopening alone.
void checkCharged(db::Database &server, Voucher &v, double rate)
{
    const db::Dialect &d = server.dialect();
    const CardHistory::Condition mine = CardHistory::rowsOf(server, v.card, QStringLiteral("khkh"));
    Query q(server, QStringLiteral("select ") + d.moneySum(QStringLiteral("yhhje"))
                        + QStringLiteral(" as net, coalesce(sum(cs), 0) as visits, coalesce(sum(bcjf), 0) as points, ")
                        + d.moneySum(QStringLiteral("case when bcjf is null then xhje end"))
                        + QStringLiteral(" as unbooked from xhpzhhz where cs <> 0 and ") + mine.sql);
    mine.bind(q);
    q.exec();
    q.next();
    if (v.countCard && q.integer(QStringLiteral("visits")) < 1)
        throw ChargeRefused(QStringLiteral("此卡没有可以冲正的消费次数，不能冲正！"));
    const Money net = q.money(QStringLiteral("net"));
    if (-v.totals.payable > net)
        throw ChargeRefused(QStringLiteral("冲正金额大于此卡尚未冲正的消费金额（%1），不能冲正！").arg(net.toPlainString()));
    const double earned = q.real(QStringLiteral("points"))
                        + TreatmentCharge::pointsFor(q.money(QStringLiteral("unbooked")), rate);
    v.points = std::max(v.points, -std::max(earned, 0.0));
}

// A negative line in a normal charge would credit the card; a line priced
// under another rate than the charge's would charge the card another card's
// price.
// The amounts are taken from the card as they stand (the work table reads
// them to the fen): a negative one, typed over the computed one, would credit it.
void checkLines(const QList<TreatmentLine> &lines, double rate)
{
    for (const TreatmentLine &l : lines) {
        if (l.dj.isNegative() || l.sl < 0)
            throw ChargeRefused(QStringLiteral("消费明细的单价和数量不能为负数！退款请用冲正。"));
        if (l.xhje.isNegative() || l.yhhje.isNegative())
            throw ChargeRefused(QStringLiteral("消费明细的金额不能为负数！退款请用冲正。"));
    }
    for (const TreatmentLine &l : lines)
        if (const QString why = rateRefusal(l, rate); !why.isEmpty()) throw ChargeRefused(why);
}

// The voucher that already booked these pending lines, or empty.
Query askBookedWith(db::Database &server, const QString &key)
{
    Query q(server, QStringLiteral("select xhpzh from xhpzhhz where savekey = :k"));
    q.bind(QStringLiteral("k"), key).exec();
    return q;
}

QString bookedOf(Query &ask) { return ask.next() ? ask.text(QStringLiteral("xhpzh")) : QString(); }

// The reads a save or a reversal checks inside its transaction before it
// writes, sent together (Pipeline) while the workstation reads its lines:
// the card, held; a charged member's loss; the points rate of the type shown
// (the stored type decides, see checkStored); the first voucher number.
struct Asked {
    Query card;
    std::optional<Query> lost, rate;
    DocumentNumbers::Drawn number;
};

Asked askStored(db::Database &server, const db::Transaction &t, const ChargePlan &plan, const ChargeForm &f,
                const ChargeContext &ctx, bool reversal)
{
    const QString number = lookedUpNumber(f);
    Asked a{CardRules::askHeldCard(server, t, number), {}, {},
            DocumentNumbers::askNext(server, DocumentNumbers::Kind::TreatmentVoucher, ctx.now.date(), ctx.operatorId)};
    if (plan.road != ChargeRoad::Member) return a;
    if (!reversal) a.lost.emplace(ChargeLookup::askIsLost(server, number));
    a.rate.emplace(askPointsRate(server, f.memberType));
    return a;
}

// Takes what was asked, in turn: these lines not booked already (`booked`);
// the card still the one looked up; a member's not reported lost meanwhile (a
// charge), and charged what it is given back (a reversal). Sets the voucher's
// card as stored.
void checkStored(db::Database &server, Voucher &v, const ChargeForm &f, Query &booked, Asked &a)
{
    if (const QString b = bookedOf(booked); !b.isEmpty()) throw ChargeAlreadySaved(b);
    const std::optional<Row> c = shownCard(CardRules::cardOf(a.card), f, v.member ? ChargeRoad::Member : ChargeRoad::WalkIn);
    if (!v.member) return;
    if (a.lost && ChargeLookup::lostOf(*a.lost)) throw ChargeRefused(QStringLiteral("此卡已挂失不能消费！"));
    takeCard(v, *c);
    // The type shown is the stored one but for blanks at its edges, which the
    // rate's look-up does not overlook.
    std::optional<Query> stored;
    if (v.type != f.memberType) stored.emplace(askPointsRate(server, v.type));
    const double rate = rateOf(stored ? *stored : *a.rate);
    v.points = TreatmentCharge::pointsFor(v.totals.gross, rate);
    if (v.reversal) checkCharged(server, v, rate);
}

// Takes the voucher's number and writes it, with a member's card booking,
// inside the caller's transaction (and Pipeline: they go out together, read
// at the number's savepoint). Refuses a card that can no longer pay.
QString storeVoucher(db::Database &server, const Voucher &v, const ChargeForm &f, const ChargeContext &ctx,
                     DocumentNumbers::Drawn &drawn)
{
    std::optional<Query> booking;
    const QString number = DocumentNumbers::storeNext(server, drawn, [&](const QString &n) {
        writeVoucher(server, v, n, f, ctx);
        booking.reset();
        if (v.member) booking.emplace(bookCard(server, v));
    });
    if (booking) bookedOrRefuse(*booking, v);
    return number;
}

Voucher voucherOf(db::Database &local, const ChargePlan &plan, const ChargeForm &f, bool reversal)
{
    Voucher v;
    v.member = plan.road == ChargeRoad::Member;
    v.reversal = reversal;
    v.countCard = plan.countCard;
    v.cardFlag = plan.cardFlag;
    v.lines = TreatmentWorkTable(local).lines();
    if (v.lines.isEmpty()) throw ChargeRefused(QStringLiteral("请先添加消费明细！"));
    v.discount = parseRate(f.discount);
    // The card's stored rate is the one shown: the transaction checks it again.
    if (!reversal) checkLines(v.lines, v.discount);
    if (reversal) {
        for (TreatmentLine &l : v.lines) {
            l.sl = -l.sl;
            l.xhje = -l.xhje;
            l.yhje = -l.yhje;
            l.yhhje = -l.yhhje;
        }
    }
    v.totals = TreatmentWorkTable::totalsOf(v.lines);
    // Last: nothing is marked on the workstation before the checks passed.
    QStringList keys;
    for (const TreatmentLine &l : v.lines) keys << l.savekey;
    v.key = TwoDatabaseSave::pendingKey(local, QStringLiteral("xhmxlsb"), keys);
    return v;
}

// The receipt: member balances as booked; a walk-in's from the box.
void fillReceipt(db::Database &local, const Voucher &v, const ChargeForm &f, const ChargeContext &ctx,
                 Money shownBalance, ChargeResult &r)
{
    const Money payable = v.totals.payable;
    TreatmentReceipt::Header h;
    h.zdjh = r.number;
    h.khbh = f.card;
    h.khmc = v.member ? v.holder : f.name;
    h.drq = ctx.now.date();
    h.gsmc = ctx.companyName;
    h.gsdh = ctx.companyPhone;
    h.gsdz = ctx.companyAddress;
    h.czy = ctx.operatorNameForRecords;
    if (v.member) {
        // A count card's balance is a count, not an amount.
        const QString before = v.countCard ? v.before.toPlainString() : v.before.shown();
        const QString after = v.countCard ? v.after.toPlainString() : v.after.shown();
        h.yye = (v.countCard ? QStringLiteral("原余次数:") : QStringLiteral("原余额:")) + before;
        h.xye = (v.countCard ? QStringLiteral("现余次数:") : QStringLiteral("现余额:")) + after;
        h.fkfs = v.type;
        h.bzsm = f.remark;
        r.templateName = TreatmentReceipt::memberTemplate();
        const QString br = QStringLiteral("\n\n");
        r.closingMessage = v.countCard
                               ? QStringLiteral("卡原余次数为:") + before + br + QStringLiteral("本次消费次数为:1") + br +
                                     QStringLiteral("卡现次数为:") + after + br + QStringLiteral("消费成功!:")
                               : QStringLiteral("卡原余额为:") + before + br + QStringLiteral("本次消费金额为:") +
                                     payable.shown() + br + QStringLiteral("卡现余额为:") + after + br +
                                     QStringLiteral("消费成功!:");
    } else {
        h.yye = QStringLiteral("原余额:") + shownBalance.shown();
        h.xye = QStringLiteral("现余额:") + (shownBalance - payable).shown();
        h.skfs = f.memberType;
        r.templateName = TreatmentReceipt::walkInTemplate();
        r.closingMessage = QStringLiteral("本次消费金额为:") + payable.shown() + QStringLiteral("\n\n消费成功!:");
    }
    QList<TreatmentReceipt::Line> lines;
    for (const TreatmentLine &l : v.lines)
        lines << TreatmentReceipt::Line{l.spbh, l.xmmc, l.xhgg, l.dw, TreatmentCharge::plainNumber(l.sl),
                                        l.dj.shownPrice(), l.yhhje};
    TreatmentReceipt::fill(local, h, lines);
}

// Lines of a save made ready: every shape of their insert, 1 to 16 rows.
constexpr int kLinesReady = 16;
// PostgreSQL plans a prepared statement afresh at each of its first five runs
// and weighs one plan kept for all at the sixth.
constexpr int kRunsUntilPlanned = 6;

// What a member's save sends the server, inside `t`, for a card, voucher,
// goods and appointment that nothing stored names: its look-ups, and with
// `writes` its writes too, with lines of every shape (1 + 2 + 4 + 8 + 16).
// The writes change no stored row, take no voucher number and wait for no
// other workstation; what they insert goes when `t` is rolled back, but for
// the identity value each row took, which a rollback does not give back.
void sendUnseenSave(db::Database &server, const db::Transaction &t, const ChargeContext &ctx, bool writes)
{
    const QString unseen = TwoDatabaseSave::newKey();
    ChargeForm f;
    f.card = f.appointment = unseen;
    f.lookedUp.number = unseen;
    f.memberType = TreatmentCharge::walkInType();
    ChargePlan plan;
    plan.road = ChargeRoad::Member;
    // Their rows are not waited for: the server runs them all the same.
    Query card = CardRules::askCard(server, unseen);
    Query type = MemberTypes::askFind(server, f.memberType);
    Asked asked = askStored(server, t, plan, f, ctx, false);
    Query booked = askBookedWith(server, unseen);
    if (!writes) return;
    Voucher v;
    v.key = unseen;
    v.member = true;
    TreatmentLine line;
    line.spbh = unseen;
    v.lines = QList<TreatmentLine>(2 * kLinesReady - 1, line);
    v.lines.front().sfkc = Yes; // its stock is booked
    writeVoucher(server, v, unseen, f, ctx);
    bookCard(server, v);
    markAppointment(server, v, f, true);
}

// The whole save, unseen, in a transaction rolled back; `runs` times, each
// run after the last handed to `later` (or at once). Handed on, a run finding
// the connection inside someone's transaction (a dialog of it waiting for
// the operator) leaves the rest to the saves.
void runUnseenSaves(db::Database &server, const ChargeContext &ctx, int runs, const TreatmentCharge::Later &later)
{
    const auto run = [&server, ctx, runs, later] {
        if (server.transactionDepth > 0 || server.pipelines > 0) return;
        {
            db::Pipeline ahead(server);
            db::Transaction t(server);
            sendUnseenSave(server, t, ctx, true);
            ahead.flush();
            t.rollback();
        }
        if (runs > 1) runUnseenSaves(server, ctx, runs - 1, later);
    };
    if (later) later(run);
    else run();
}

} // namespace

ChargeContext ChargeContext::current()
{
    const Session &s = Session::current();
    const Settings &g = Settings::instance();
    ChargeContext c;
    c.operatorName = s.OperatorName;
    c.operatorNameForRecords = s.OperatorNameForRecords;
    c.operatorId = s.OperatorId;
    c.doctorName = g.DoctorName;
    c.companyName = g.CompanyName;
    c.companyPhone = g.CompanyPhone;
    c.companyAddress = g.CompanyAddress;
    c.now = QDateTime::currentDateTime();
    return c;
}

namespace TreatmentCharge {

QString walkInType() { return QStringLiteral("无卡会员"); }
QString normalState() { return QStringLiteral("正常消费"); }
QString reversalState() { return QStringLiteral("冲正消费"); }

QString plainNumber(double v) { return QString::number(v, 'g', 15); }

double pointsFor(Money gross, double pointsRate)
{
    return RoundToDecimals(gross.times(pointsRate / 100.0), 0).toDouble();
}

void checkBranch(const ChargeForm &f)
{
    using Box = ChargeRefused::Box;
    if (f.branch.trimmed().isEmpty()) throw ChargeRefused(QStringLiteral("分店名称不能为空！"), Box::Branch);
    if (f.branch.trimmed() == QStringLiteral("所有")) throw ChargeRefused(QStringLiteral("分店名称不能为所有！"), Box::Branch);
}

ChargePlan prepareSave(db::Database &server, db::Database &local, ChargeForm &f)
{
    checkBranch(f);
    // The type comes with the card looked up: the card box is where to go.
    if (f.memberType.trimmed().isEmpty()) throw ChargeRefused(QStringLiteral("卡类型不能为空！"), ChargeRefused::Box::Card);
    ChargePlan plan;
    if (f.memberType.trimmed() == walkInType()) {
        plan.road = ChargeRoad::WalkIn;
        plan.cardFlag = No;
        if (f.card.trimmed().isEmpty()) throw ChargeRefused(QStringLiteral("会员卡号或病历编号 不能为空！"), ChargeRefused::Box::Card);
        shownCard(server, f, plan.road);
        if (f.balance.trimmed().isEmpty()) f.balance = QStringLiteral("0");
        if (f.discount.trimmed().isEmpty()) f.discount = QStringLiteral("10");
        checkLines(TreatmentWorkTable(local).lines(), parseRate(f.discount));
        return plan;
    }
    plan.road = ChargeRoad::Member;
    if (f.card.trimmed().isEmpty()) throw ChargeRefused(QStringLiteral("会员卡号不能为空！"), ChargeRefused::Box::Card);
    if (f.balance.trimmed().isEmpty()) f.balance = QStringLiteral("0");
    if (f.discount.trimmed().isEmpty()) throw ChargeRefused(QStringLiteral("会员卡折扣不能为空！"), ChargeRefused::Box::Discount);
    if (f.technicianNumber.trimmed().isEmpty()) throw ChargeRefused(QStringLiteral("技师编号不能为空！"), ChargeRefused::Box::Technician);

    // The card and the rules of the type shown go out together while the
    // workstation reads its lines; the stored type decides.
    db::Pipeline ahead(server);
    Query card = CardRules::askCard(server, lookedUpNumber(f));
    Query type = MemberTypes::askFind(server, f.memberType);
    const QList<TreatmentLine> lines = TreatmentWorkTable(local).lines();
    const Row c = *shownCard(CardRules::cardOf(card), f, plan.road);
    const QString stored = c.value(QStringLiteral("klx"));
    const std::optional<MemberType> rules = stored == f.memberType ? MemberTypes::found(type) : MemberTypes::find(server, stored);
    plan.cardFlag = c.value(QStringLiteral("sfcsk"));
    plan.countCard = plan.cardFlag == Yes;
    checkLines(lines, parseRate(f.discount));
    // The stored balance, not the one shown when the customer was chosen.
    const Money balance = Money::fromDbText(c.value(QStringLiteral("ye")));
    const Money payable = TreatmentWorkTable::totalsOf(lines).payable;
    const Money left = plan.countCard ? balance - Money::fromInt(1) : balance - payable;
    if (left.isNegative()) throw ChargeRefused(refusalForShortBalance(plan.countCard));
    plan.needsPassword = CardRules::typeNeedsPassword(rules);
    return plan;
}

void verifyCardPassword(db::Database &server, const QString &card, const QString &typed)
{
    Query q(server, QStringLiteral("select mm from fkb where khkh = :khkh"));
    q.bind(QStringLiteral("khkh"), card).exec();
    if (!q.next() || !CardRules::passwordMatches(q.text(QStringLiteral("mm")), typed))
        throw ChargeRefused(QStringLiteral("密码不对！"));
}

ChargeResult save(db::Database &server, db::Database &local, const ChargePlan &plan, const ChargeForm &f,
                  const ChargeContext &ctx)
{
    db::Pipeline ahead(server);
    db::Transaction t(server);
    Asked asked = askStored(server, t, plan, f, ctx, false);
    Voucher v = voucherOf(local, plan, f, false);
    Query booked = askBookedWith(server, v.key);
    // Read before anything is booked: nothing may fail once it is.
    const Money shownBalance = v.member ? Money() : parseMoney(f.balance);
    ChargeResult r;
    checkStored(server, v, f, booked, asked);
    r.number = storeVoucher(server, v, f, ctx, asked.number);
    markAppointment(server, v, f, true);
    r.balanceBefore = v.before;
    r.balanceAfter = v.after;
    // The charge is booked: its lines must not be charged twice, whatever the print does.
    r.notice = TwoDatabaseSave::commitThen(t, local, QStringLiteral("消费已保存（单号：%1）").arg(r.number), [&] {
        TreatmentWorkTable(local).clear();
        fillReceipt(local, v, f, ctx, shownBalance, r);
    });
    return r;
}

ChargePlan prepareReversal(db::Database &server, ChargeForm &f)
{
    ChargePlan plan;
    plan.road = f.memberType.trimmed() == walkInType() ? ChargeRoad::WalkIn : ChargeRoad::Member;
    if (f.card.trimmed().isEmpty()) throw ChargeRefused(QStringLiteral("会员卡号不能为空！"), ChargeRefused::Box::Card);
    if (f.balance.trimmed().isEmpty()) f.balance = QStringLiteral("0");
    if (f.discount.trimmed().isEmpty()) throw ChargeRefused(QStringLiteral("会员卡折扣不能为空！"), ChargeRefused::Box::Discount);
    const auto c = shownCard(server, f, plan.road);
    if (plan.road == ChargeRoad::WalkIn) {
        plan.cardFlag = No;
        return plan;
    }
    plan.cardFlag = c->value(QStringLiteral("sfcsk"));
    plan.countCard = plan.cardFlag == Yes;
    return plan;
}

ChargeResult reverse(db::Database &server, db::Database &local, const ChargePlan &plan, const ChargeForm &f,
                     const ChargeContext &ctx)
{
    db::Pipeline ahead(server);
    db::Transaction t(server);
    Asked asked = askStored(server, t, plan, f, ctx, true);
    Voucher v = voucherOf(local, plan, f, true);
    Query booked = askBookedWith(server, v.key);
    ChargeResult r;
    checkStored(server, v, f, booked, asked);
    r.number = storeVoucher(server, v, f, ctx, asked.number);
    markAppointment(server, v, f, false);
    t.commit();
    r.balanceBefore = v.before;
    r.balanceAfter = v.after;
    r.notice = TwoDatabaseSave::afterCommit(QStringLiteral("冲正已保存（单号：%1）").arg(r.number),
                                            [&] { TreatmentWorkTable(local).clear(); });
    return r;
}

void getReady(db::Database &server, db::Database &local, const Later &later)
{
    const ChargeContext ctx = ChargeContext::current();
    // A server session that has not kept the save's writes has planned none
    // of the save's statements yet.
    const bool fresh = server.engine() == db::Engine::PostgreSQL && !server.writeStatements.contains(voucherHeadSql());
    CardRules::card(server, QString());
    TreatmentWorkTable(local).lines();
    // The writes are prepared; the lines' insert in each shape a save of up to
    // sixteen lines sends.
    for (const QString &sql : {voucherHeadSql(), stockSql(), cardBookingSql(server.dialect()), appointmentSql()})
        Query(server, sql).prepare();
    db::prepareInsertRows(server, linesHead(), linesRow(false), kLinesReady);
    {
        // The look-ups, sent as a save sends them (and so prepared), in a
        // transaction undone. On SQLite nothing goes ahead, and a reading one
        // waits for no other workstation's write.
        db::Pipeline ahead(server);
        db::Transaction t(server, server.engine() == db::Engine::PostgreSQL ? db::Transaction::Kind::Writing
                                                                             : db::Transaction::Kind::Reading);
        sendUnseenSave(server, t, ctx, false);
        t.rollback();
    }
    if (fresh) runUnseenSaves(server, ctx, kRunsUntilPlanned, later);
}

} // namespace TreatmentCharge
