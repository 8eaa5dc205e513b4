/*
 * Spends points held on a member's card, lists those redemptions and takes them back. A form goes
 * through check, which writes nothing, and then through redeem, which runs check again and
 * re-reads the card inside a transaction before it adds a jfdhmxb row and lowers kdhzjf in fkb.
 * reverse undoes this by the row's iid: it turns bz from 正常 to 冲正 and adds the points back. The
 * row itself stays, so list shows it under the other state. The object keeps nothing between calls
 * but the database reference.
 */
#include "members/PointsRedemption.h"

#include "core/TypedNumber.h"
#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"
#include "members/CardHistory.h"
#include "members/CardQueries.h"
#include "members/CardRules.h"

using db::Query;

namespace {
const QString kBreak = QStringLiteral("\n\r\n\r");

// A plain number not below zero.
std::optional<double> pointsOf(const QString &text)
{
    // Unreadable text and a negative number both come back as null, so callers need one test. Zero
    // passes here; check turns it away itself.
    const auto v = TypedNumber::read(text);
    if (!v || *v < 0) return std::nullopt;
    return v;
}
}

// Gives the row only when the card exists and any password its type needs matches; otherwise null
// with the notice in `refusal`, which must point to a string.
std::optional<Row> PointsRedemption::find(const QString &card, const QString &password, QString *refusal) const
{
    const auto row = CardRules::card(db_, card);
    // The card's type, klx, decides whether a password is needed. For a type that needs none,
    // whatever was typed is ignored.
    if (row && CardRules::typeNeedsPassword(db_, row->value(QStringLiteral("klx")))) {
        if (password.isEmpty()) {
            *refusal = QStringLiteral("请输入密码！");
            return std::nullopt;
        }
        if (!CardRules::passwordMatches(*row, password)) {
            *refusal = QStringLiteral("没有查询到卡号或密码输入不对！");
            return std::nullopt;
        }
    }
    // An unknown card gets the same words as a wrong password.
    if (!row) *refusal = QStringLiteral("没有查询到卡号或密码输入不对！");
    return row;
}

// Null means the redemption may go on. The first test that fails decides the notice and the box to
// focus, so reordering the tests changes what the operator sees.
std::optional<PointsRedemption::Outcome> PointsRedemption::check(const Form &f) const
{
    auto refuse = [](const QString &text, Outcome::Focus focus = Outcome::Focus::None) {
        Outcome o;
        o.message = text;
        o.focus = focus;
        return o;
    };
    if (f.branch.isEmpty()) return refuse(QStringLiteral("分店名不能为空！"), Outcome::Focus::Branch);
    if (f.branch == CardQueries::AllBranches) return refuse(QStringLiteral("分店名不能为所有！"), Outcome::Focus::Branch);
    if (f.redeemable.isEmpty()) return refuse(QStringLiteral("可兑换积分不能为空！"));
    // Compares text, so only a bare "0" stops here. A redeemable "0.00" goes on and is refused
    // further down, where any points above zero exceed it.
    if (f.redeemable == QStringLiteral("0")) return refuse(QStringLiteral("可兑换积分不能0！"));
    if (f.card.isEmpty()) return refuse(QStringLiteral("卡号不能为空！"), Outcome::Focus::Points);
    // A card typed over the one found would pay without its password check.
    if (f.checked.number.isEmpty() || f.card.trimmed().compare(f.checked.number, Qt::CaseInsensitive) != 0)
        return refuse(CardRules::changedMessage(), Outcome::Focus::Card);
    if (CardRules::isLost(db_, f.checked.number)) return refuse(lostMessage(), Outcome::Focus::Card);
    if (f.points.isEmpty()) return refuse(QStringLiteral("准备兑换积分不能为空！"), Outcome::Focus::Points);
    if (f.points == QStringLiteral("0")) return refuse(QStringLiteral("准备兑换积分不能0！"), Outcome::Focus::Points);
    // Points typed go out to two decimals; all the points shown, which a
    // checkout may have earned to four, can always go at once.
    const bool all = f.points.trimmed() == f.redeemable.trimmed();
    // The refusal is computed either way but dropped when both boxes hold the same text. With
    // 12.3456 redeemable, typing 12.3456 passes, while 12.345 is refused for its third decimal.
    if (const QString why = TypedNumber::refusal(TypedNumber::Kind::Points, f.points, QStringLiteral("准备兑换积分"));
        !why.isEmpty() && !all)
        return refuse(why, Outcome::Focus::Points);
    const auto points = pointsOf(f.points);
    const auto redeemable = pointsOf(f.redeemable);
    // Still needed after the test above, which lets equal texts through whatever they hold: "0.00"
    // in both boxes ends here. It also ensures redeem can read the points.
    if (!points || *points == 0 || !redeemable)
        return refuse(QStringLiteral("准备兑换积分不对，请输入大于零的数字！"), Outcome::Focus::Points);
    // Compares with the figure on the screen only; redeem tests the stored balance.
    if (*points > *redeemable) return refuse(QStringLiteral("准备兑换积分大于可兑积分，不允许兑换！"));
    return std::nullopt;
}

// The outcome starts as a failure, so a return that sets no message of its own still reports one.
// Every refusal inside the transaction returns before the commit.
PointsRedemption::Outcome PointsRedemption::redeem(const Form &f) const
{
    if (auto refusal = check(f)) return *refusal;
    Outcome out;
    out.message = QStringLiteral("兑换积分失败！");
    // check has refused any text pointsOf cannot read, so the optional holds a value here.
    const double points = *pointsOf(f.points);
    try {
        db::Transaction t(db_);
        // The card as stored: who it is, and its points as left by other workstations.
        const std::optional<Row> now = CardRules::heldCard(db_, t, f.checked.number);
        // Asked before the null test so that a card no longer found under its number can get the
        // more exact notice; the plain failure covers the rest.
        if (const QString moved = CardHistory::movedRefusal(now, f.checked); !moved.isEmpty()) {
            out.message = moved;
            return out;
        }
        if (!now) return out;
        // Asked again within the transaction, because the loss may have been reported after check
        // looked.
        if (CardRules::isLost(db_, t, f.checked.number)) {
            out.message = lostMessage();
            return out;
        }
        const qint64 key = now->value(QStringLiteral("iid")).toLongLong();
        Query held(db_, QStringLiteral("select khkh, khmc, addr, tell, kdhzjf from fkb where iid = :k"));
        held.bind(QStringLiteral("k"), key).exec();
        if (!held.next()) return out;
        // Points spent elsewhere since the query are not spent twice.
        const double left = held.real(QStringLiteral("kdhzjf")) - points;
        // The small tolerance keeps a rounding remainder of the double subtraction from blocking a
        // card that spends everything. Stored 100 less 30 leaves 70 and passes; stored 20 less 30
        // gives -10 and is refused.
        if (left < -1e-9) {
            out.message = QStringLiteral("准备兑换积分大于可兑积分，不允许兑换！");
            return out;
        }
        // Name, address and phone are copied from the stored card, not from the form, and yjf
        // records the balance after this redemption.
        Query row(db_, QStringLiteral("insert into jfdhmxb(khkh,khmc,addr,tell,bcdhjf,yjf,rq,czy,bz,sm,fdmc,fkbiid) "
                                      "values(:khkh,:khmc,:addr,:tell,:bcdhjf,:yjf,:rq,:czy,:bz,:sm,:fdmc,:fkbiid)"));
        row.bind(QStringLiteral("khkh"), held.text(QStringLiteral("khkh")))
            .bind(QStringLiteral("khmc"), held.text(QStringLiteral("khmc")))
            .bind(QStringLiteral("addr"), held.text(QStringLiteral("addr")))
            .bind(QStringLiteral("tell"), held.text(QStringLiteral("tell")))
            .bind(QStringLiteral("bcdhjf"), points)
            .bind(QStringLiteral("yjf"), left)
            .bind(QStringLiteral("rq"), QDate::currentDate())
            .bind(QStringLiteral("czy"), Session::current().OperatorName)
            .bind(QStringLiteral("bz"), QStringLiteral("正常"))
            .bind(QStringLiteral("sm"), f.remark)
            .bind(QStringLiteral("fdmc"), f.branch)
            .bind(QStringLiteral("fkbiid"), key);
        row.exec();
        // Subtracts from the stored value instead of writing `left`, and repeats the balance test
        // with the same tolerance. If the balance no longer suffices, no row matches and the throw
        // below leaves the inserted redemption uncommitted.
        Query up(db_, QStringLiteral("update fkb set kdhzjf = kdhzjf - :t0 where iid = :k and kdhzjf >= :t1"));
        up.bind(QStringLiteral("t0"), points).bind(QStringLiteral("k"), key).bind(QStringLiteral("t1"), points - 1e-9).exec();
        if (up.rowsAffected() != 1) throw db::DbError(QStringLiteral("points"));
        t.commit();
        out.ok = true;
        out.left = left;
        out.message = successMessage(f, left);
    } catch (const std::exception &) {
        out.ok = false;
        out.message = QStringLiteral("兑换积分失败！");
    }
    return out;
}

QString PointsRedemption::lostMessage() { return QStringLiteral("此卡已挂失不能兑换积分！"); }

QString PointsRedemption::question(const Form &f)
{
    return QStringLiteral("您确定准备兑换积分：") + f.points + QStringLiteral(" 吗？");
}

// Shows the points as typed, but the remainder as worked out from the stored balance.
QString PointsRedemption::successMessage(const Form &f, double left)
{
    return QStringLiteral("本次兑换积分为:") + f.points + kBreak + QStringLiteral("余积分：") + CardQueries::pointsText(left)
        + kBreak + QStringLiteral("    兑换成功!");
}

// Both dates are included in the range. An empty card drops the card condition, and the
// all-branches name drops the branch condition; a card given must match in full.
PointsRedemption::List PointsRedemption::list(const Filter &f) const
{
    const QDate from = CardQueries::dateOf(f.from), to = CardQueries::dateOf(f.to);
    QString where = QStringLiteral(" where rq >= :rq0 and rq <= :rq1");
    if (!f.card.isEmpty()) where += QStringLiteral(" and khkh = :khkh");
    if (f.branch != CardQueries::AllBranches) where += QStringLiteral(" and fdmc = :fdmc");
    where += QStringLiteral(" and bz = :bz");
    // Shared by both queries below. Its conditions must mirror those that built `where`, so that
    // each placeholder in the text gets a value and no value lacks a placeholder.
    auto bind = [&](Query &q) {
        q.bind(QStringLiteral("rq0"), from).bind(QStringLiteral("rq1"), to);
        if (!f.card.isEmpty()) q.bind(QStringLiteral("khkh"), f.card);
        if (f.branch != CardQueries::AllBranches) q.bind(QStringLiteral("fdmc"), f.branch);
        q.bind(QStringLiteral("bz"), f.reversed ? QStringLiteral("冲正") : QStringLiteral("正常"));
    };
    List l;
    Query q(db_, QStringLiteral("select * from jfdhmxb") + where + QStringLiteral(" order by iid"));
    bind(q);
    q.exec();
    l.rows = fetchRows(q);
    Query s(db_, QStringLiteral("select sum(bcdhjf) from jfdhmxb") + where);
    bind(s);
    s.exec();
    l.total = s.next() ? s.raw().value(0).toDouble() : 0;
    return l;
}

bool PointsRedemption::reverse(qint64 iid, QString *refusal) const
{
    try {
        db::Transaction t(db_);
        // The row is read through lockForUpdate so that its state is settled before points move:
        // of two reversals of one row, the later finds 冲正 and returns false.
        Query row(db_, t.lockForUpdate(QStringLiteral("select khkh, fkbiid, bcdhjf, bz from jfdhmxb where iid = :iid")));
        row.bind(QStringLiteral("iid"), iid).exec();
        // A row reversed meanwhile elsewhere gives its points back once only.
        if (!row.next() || row.text(QStringLiteral("bz")) != QStringLiteral("正常")) return false;
        const CardHistory::Holder redeemed = CardHistory::ofRow(row, QStringLiteral("khkh"));
        const double points = row.real(QStringLiteral("bcdhjf"));
        // Closes the read before the next statements run; the holder and the points have been
        // copied out above.
        row.raw().finish();
        // The points go back to the card that spent them, wherever a reissue moved it.
        const CardHistory::Charged card = CardHistory::heldCharged(db_, t, redeemed);
        if (!card.card) {
            // `refusal` may be null here, unlike in find. It is filled only in this case, so false
            // with an untouched text means another cause.
            if (refusal) *refusal = card.refusal;
            return false;
        }
        Query(db_, QStringLiteral("update jfdhmxb set bz = :bz where iid = :iid"))
            .bind(QStringLiteral("bz"), QStringLiteral("冲正"))
            .bind(QStringLiteral("iid"), iid)
            .exec();
        // Credits the iid of the card found now, which can differ from the fkbiid in the row.
        // Reversing 30 on a card holding 70 gives 100.
        Query up(db_, QStringLiteral("update fkb set kdhzjf = kdhzjf + :t0 where iid = :k"));
        up.bind(QStringLiteral("t0"), points).bind(QStringLiteral("k"), card.card->value(QStringLiteral("iid")).toLongLong()).exec();
        // Without a credited card the throw skips the commit, so the row is not left marked as
        // reversed with its points lost.
        if (up.rowsAffected() != 1) throw db::DbError(QStringLiteral("card gone"));
        t.commit();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}
