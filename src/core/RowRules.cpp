/*
 * Checks and completes rows just before they are stored, with one beforePost overload per kind of
 * row. An overload either returns a Refusal or fills defaults, display numbers and search codes
 * into the caller's row and lets it through. Duplicates and the next number are looked up by the
 * shared helpers taken and nextXh. The charge item overload also writes to the stock table cpkcb;
 * the others change nothing in the database.
 */
#include "core/RowRules.h"

#include "core/Pinyin.h"
#include "core/TypedNumber.h"
#include "core/db/Query.h"

namespace RowRules {

namespace {

Verdict refuse(const QString &message = QString())
{
    return Refusal{message};
}

bool taken(db::Database &db, const QString &sql, const QString &param, const QString &value)
{
    db::Query q(db, sql);
    q.bind(param, value).exec();
    return db::scalarInt(q) != 0;
}

// Gaps left by deleted rows are not filled: always one above the highest.
qint64 nextXh(db::Database &db, const QString &sql, const QString &param = QString(), const QString &value = QString())
{
    db::Query q(db, sql);
    // Order lines are numbered per table and pass a filter; the other queries have no placeholder
    // to bind.
    if (!param.isEmpty()) q.bind(param, value);
    q.exec();
    return db::scalarInt(q) + 1;
}

// Blanks around the name are cut before the conversion and the lower-case initials are raised, so
// " cola " gives "COLA".
QString searchCode(const QString &name)
{
    return PinyinInitials(name.trimmed()).toUpper();
}

// A missing amount is stored as null, which keeps it apart from a price of zero.
void bindMoney(db::Query &q, const QString &name, const std::optional<Money> &v)
{
    if (v) q.bind(name, *v);
    else q.bindNull(name);
}

}

// Only an insert is checked and numbered; an edit passes as it is. Empty required fields are
// refused without a message before any query runs. The name is tested before the number, so when
// both are taken the user reads about the name.
Verdict beforePost(db::Database &db, DiningTable &row, Post post)
{
    if (post != Post::Insert) return std::nullopt;
    if (row.fjh.isEmpty() || row.fjmc.isEmpty() || row.fjzt.isEmpty()) return refuse();
    if (!row.edrs) row.edrs = 4;
    if (taken(db, QStringLiteral("select count(*) as expr1001 from ftb where fjmc= :fjmc"), QStringLiteral("fjmc"),
              row.fjmc))
        return refuse(QStringLiteral("餐台名称相同不能保存！"));
    if (taken(db, QStringLiteral("select count(*) as expr1001 from ftb where fjh= :fjh"), QStringLiteral("fjh"), row.fjh))
        return refuse(QStringLiteral("餐台号相同不能保存！"));
    row.xh = nextXh(db, QStringLiteral("select max(xh) as expr1001 from ftb "));
    return std::nullopt;
}

// The name checks, default amounts and numbering apply to an insert only, while the search code
// and the stock row are brought up to date on edits too. The order matters: the code is computed
// first because the stock statements store it, and a rename moves the stock rows before they are
// looked up by the new name.
Verdict beforePost(db::Database &db, ChargeItem &row, Post post)
{
    if (post == Post::Insert) {
        if (row.xmmc.isEmpty() || row.dl.isEmpty() || row.xl.isEmpty() || row.dw.isEmpty()) return refuse();
        if (taken(db, QStringLiteral("select count(*) as expr1001 from sfxmb where xmmc= :xmmc"),
                  QStringLiteral("xmmc"), row.xmmc))
            return refuse(QStringLiteral("项目名称相同不能保存！"));
        for (std::optional<Money> *m : {&row.cbdj, &row.yhhdj, &row.Ygtc})
            if (!*m) *m = Money();
        row.xh = nextXh(db, QStringLiteral("select max(xh) as expr1001 from sfxmb "));
    }
    row.Pyjsm = searchCode(row.xmmc);
    if (post == Post::Edit && !row.renamedFrom.isEmpty() && row.renamedFrom != row.xmmc) {
        // Stock is found by name: left under the old one it would be lost to
        // the item, and joined to another name's it would merge two stocks.
        db::Query other(db, QStringLiteral("select count(*) as expr1001 from cpkcb where xmmc= :xmmc and not (xmmc= :old)"));
        // Leaves the item's own stock rows out of the count should the database treat the old and
        // new names as equal although the comparison above did not.
        other.bind(QStringLiteral("xmmc"), row.xmmc).bind(QStringLiteral("old"), row.renamedFrom).exec();
        if (db::scalarInt(other) != 0)
            return refuse(QStringLiteral("项目名称为：") + row.xmmc + QStringLiteral("的库存记录已经存在，不能改为此名称！"));
        // Runs before the stock-tracked test, so an item that is not tracked takes its rows along
        // too. For a tracked one, the lookup below then finds the moved row and updates it instead
        // of inserting a second.
        db::Query(db, QStringLiteral("update cpkcb set xmmc= :xmmc,pyjsm= :pyjsm where xmmc= :old"))
            .bind(QStringLiteral("xmmc"), row.xmmc)
            .bind(QStringLiteral("pyjsm"), row.Pyjsm)
            .bind(QStringLiteral("old"), row.renamedFrom)
            .exec();
    }
    if (!row.Sfcykc) return std::nullopt;

    if (taken(db, QStringLiteral("select count(*) as expr1001 from cpkcb where xmmc= :xmmc"), QStringLiteral("xmmc"),
              row.xmmc)) {
        // kcsl and kcje are left alone: posting an item must not reset the stock already booked.
        // Only a new row starts them at zero.
        db::Query q(db, QStringLiteral("update cpkcb set dj= :dj,dw= :dw,cplb= :cplb,pyjsm= :pyjsm where xmmc= :xmmc "));
        bindMoney(q, QStringLiteral("dj"), row.cbdj);
        q.bind(QStringLiteral("dw"), row.dw)
            .bind(QStringLiteral("cplb"), row.xl)
            .bind(QStringLiteral("pyjsm"), row.Pyjsm)
            .bind(QStringLiteral("xmmc"), row.xmmc)
            .exec();
    } else {
        db::Query q(db, QStringLiteral("insert into cpkcb(cplb,xmmc,pyjsm,dw,dj,kcsl,kcje)"
                                       " values(:cplb,:xmmc,:pyjsm,:dw,:dj,:kcsl,:kcje)"));
        q.bind(QStringLiteral("cplb"), row.xl)
            .bind(QStringLiteral("xmmc"), row.xmmc)
            .bind(QStringLiteral("pyjsm"), row.Pyjsm)
            .bind(QStringLiteral("dw"), row.dw);
        bindMoney(q, QStringLiteral("dj"), row.cbdj);
        q.bind(QStringLiteral("kcsl"), 0.0).bind(QStringLiteral("kcje"), Money()).exec();
    }
    return std::nullopt;
}

// Fjh must be filled in by now, since the highest number is sought among that table's lines only.
void beforePost(db::Database &db, PendingOrderLine &row, Post post)
{
    if (post != Post::Insert) return;
    row.xh = nextXh(db, QStringLiteral("select max(xh) as expr1001 from ftxhmxlsb where fjh= :fjh "),
                    QStringLiteral("fjh"), row.Fjh);
}

// The rate is tested on edits as well, the other checks on inserts only. A missing rate passes the
// test and becomes 10 on insert, but stays missing on an edit.
Verdict beforePost(db::Database &db, CreditUnit &row, Post post)
{
    // The checkout applies the rate to every bill of the unit.
    if (row.zkd && !TypedNumber::isRate(*row.zkd)) return refuse(RateRangeMessage(QStringLiteral("折扣")));
    if (post != Post::Insert) return std::nullopt;
    if (row.dwbh.isEmpty() || row.dwmc.isEmpty()) return refuse();
    if (!row.zkd) row.zkd = 10;
    if (taken(db, QStringLiteral("select count(*) as expr1001 from qddwb where dwmc= :dwmc"), QStringLiteral("dwmc"),
              row.dwmc))
        return refuse(QStringLiteral("签单单位名称相同不能保存！"));
    return std::nullopt;
}

// Works on the row alone, without the database. An empty quantity box counts as 0 and is refused
// like a typed 0, with the message chosen by kind.
Verdict beforePost(StockMove &row, Post post)
{
    if (post != Post::Insert) return std::nullopt;
    if (row.Xmmc.isEmpty()) return refuse(QStringLiteral("项目名称不能为空！"));
    if (row.quantity == 0)
        return refuse(row.kind == StockMove::In ? QStringLiteral("入库数量不能为0") : QStringLiteral("出库数量不能为0"));
    return std::nullopt;
}

Verdict beforePost(db::Database &db, Waiter &row, Post post)
{
    if (post == Post::Insert) {
        if (row.Ygxm.isEmpty()) return refuse();
        if (taken(db, QStringLiteral("select count(*) as expr1001 from fwydjb where ygxm= :ygxm"),
                  QStringLiteral("ygxm"), row.Ygxm))
            return refuse(QStringLiteral("服务员姓名相同不能保存！"));
        if (!row.Nl) row.Nl = 0;
        row.xh = nextXh(db, QStringLiteral("select max(xh) as expr1001 from fwydjb "));
    }
    // Recomputed on edits too, so that the code follows a changed name.
    row.Pyjsm = searchCode(row.Ygxm);
    return std::nullopt;
}

}
