/*
 * Keeps packages in two tables joined by the package name tcmc, not by a key: tcmlb holds the
 * header with persons and commission, tcszb the items. An editor can ask check about the price
 * first; addItem then validates the typed boxes and writes the item, with a header if the name has
 * none, in one transaction. Removing an item touches tcszb alone, while removing a package clears
 * both tables.
 */
#include "frontdesk/Packages.h"

#include "core/TypedNumber.h"
#include "core/Pinyin.h"
#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/db/Transaction.h"

#include <stdexcept>

using db::Query;

namespace Packages {

QList<PackageRow> list(db::Database &db)
{
    QList<PackageRow> rows;
    Query q(db, QStringLiteral("select iid,tcmc,pyjsmtc,zrs,tcje from tcmlb order by iid"));
    q.exec();
    while (q.next())
        rows << PackageRow{q.integer(QStringLiteral("iid")), q.text(QStringLiteral("tcmc")),
                           q.text(QStringLiteral("pyjsmtc")), q.integer(QStringLiteral("zrs")),
                           q.real(QStringLiteral("tcje"))};
    return rows;
}

QList<PackageItemRow> items(db::Database &db, const QString &tcmc)
{
    QList<PackageItemRow> rows;
    Query q(db, QStringLiteral("select iid,tcmc,xmmc,dw,pyjsm,dl,xl,yfhdj,sl,djrq,czy from tcszb where tcmc=:t order by iid"));
    q.bind(QStringLiteral("t"), tcmc).exec();
    while (q.next()) {
        PackageItemRow r;
        r.iid = q.integer(QStringLiteral("iid"));
        r.tcmc = q.text(QStringLiteral("tcmc"));
        r.xmmc = q.text(QStringLiteral("xmmc"));
        r.dw = q.text(QStringLiteral("dw"));
        r.pyjsm = q.text(QStringLiteral("pyjsm"));
        r.dl = q.text(QStringLiteral("dl"));
        r.xl = q.text(QStringLiteral("xl"));
        r.yfhdj = q.money(QStringLiteral("yfhdj"));
        r.sl = q.real(QStringLiteral("sl"));
        r.djrq = q.date(QStringLiteral("djrq"));
        r.czy = q.text(QStringLiteral("czy"));
        rows << r;
    }
    return rows;
}

// Only reads, and leaves refusing to addItem: a price that does not parse gives Ok here. Of
// several sfxmb rows with the same name, the one with the lowest iid is compared, so a typed "28"
// against a sale price of 28.00 gives SameAsSalePrice.
AddCheck check(db::Database &db, const PackageItemEntry &e)
{
    const auto price = Money::parse(e.price.trimmed());
    Query q(db, QStringLiteral("select yhhdj from sfxmb where xmmc=:m order by iid"));
    q.bind(QStringLiteral("m"), e.xmmc).exec();
    if (price && q.next() && q.money(QStringLiteral("yhhdj")) == *price) return AddCheck::SameAsSalePrice;
    return AddCheck::Ok;
}

// The entry is taken by value because the defaults and the trimmed name are written into it.
std::optional<QString> addItem(db::Database &db, PackageItemEntry e, const QString &operatorName, const QDate &today)
{
    if (e.quantity.trimmed().isEmpty()) e.quantity = QStringLiteral("1");
    if (e.persons.trimmed().isEmpty()) e.persons = QStringLiteral("1");
    if (e.commission.trimmed().isEmpty()) e.commission = QStringLiteral("0");
    // The trimmed name serves every lookup and insert below, so " A " and "A" end up in the same
    // package.
    e.tcmc = e.tcmc.trimmed();
    if (e.tcmc.isEmpty()) return QStringLiteral("请输入套餐名称！");
    // The price has no default, unlike quantity, persons and commission; an empty box is refused.
    if (e.price.trimmed().isEmpty()) return QStringLiteral("请输入套餐单价！");
    if (e.xmmc.isEmpty()) return QStringLiteral("没有项目要设置！");
    // Every box is read before anything is written, so a bad number leaves
    // no header without its item.
    Money price;
    double quantity = 0, commission = 0;
    qint64 persons = 0;
    try {
        price = ReadTypedUnitPrice(e.price, QStringLiteral("套餐单价"));
        quantity = ReadTypedQuantity(e.quantity, QStringLiteral("数量"));
        // Persons and commission are read even when the package exists and they will not be
        // stored, so a bad number there still refuses the item.
        persons = qint64(ReadTypedQuantity(e.persons, QStringLiteral("人数")));
        commission = ReadTypedAmount(e.commission, QStringLiteral("提成金额")).toDouble();
    } catch (const TypedNumberError &refused) {
        return refused.message();
    }

    db::Transaction t(db);
    // An item name may stand only once in a package. Raising a quantity therefore means removing
    // the item and adding it again.
    Query same(db, QStringLiteral("select count(*) as expr1001 from tcszb where tcmc=:t and xmmc=:m"));
    same.bind(QStringLiteral("t"), e.tcmc).bind(QStringLiteral("m"), e.xmmc).exec();
    if (db::scalarInt(same) != 0) return QStringLiteral("同一套餐名称中存在相同的项目名称");

    // Unit, pinyin code and both classes are copied from the first sfxmb row of that name; the
    // price is the typed one.
    Query item(db, QStringLiteral("select dw,Pyjsm,dl,xl from sfxmb where xmmc=:m order by iid"));
    item.bind(QStringLiteral("m"), e.xmmc).exec();
    if (!item.next()) return QStringLiteral("没有项目要设置！");
    const QString dw = item.text(QStringLiteral("dw")), pyjsm = item.text(QStringLiteral("Pyjsm")),
                  dl = item.text(QStringLiteral("dl")), xl = item.text(QStringLiteral("xl"));
    // All four values are copied out before the select is closed and the next statements run.
    item.raw().finish();

    const QString code = PinyinInitials(e.tcmc).toUpper();
    Query header(db, QStringLiteral("select count(*) as expr1001 from tcmlb where tcmc=:t"));
    header.bind(QStringLiteral("t"), e.tcmc).exec();
    // The header is written only for a new name. A package created for 4 persons keeps 4 when a
    // later item is added with 6 in the box.
    if (db::scalarInt(header) == 0)
        Query(db, QStringLiteral("insert into tcmlb(pyjsmtc,tcmc,zrs,tcje) values(:p,:t,:z,:j)"))
            .bind(QStringLiteral("p"), code)
            .bind(QStringLiteral("t"), e.tcmc)
            .bind(QStringLiteral("z"), persons)
            .bind(QStringLiteral("j"), commission)
            .exec();
    Query(db, QStringLiteral("insert into tcszb(pyjsmtc,tcmc,xmmc,dw,yfhdj,sl,djrq,czy,pyjsm,dl,xl)"
                             " values(:p,:t,:m,:dw,:j,:sl,:rq,:czy,:py,:dl,:xl)"))
        .bind(QStringLiteral("p"), code)
        .bind(QStringLiteral("t"), e.tcmc)
        .bind(QStringLiteral("m"), e.xmmc)
        .bind(QStringLiteral("dw"), dw)
        .bind(QStringLiteral("j"), price)
        .bind(QStringLiteral("sl"), quantity)
        .bind(QStringLiteral("rq"), today)
        .bind(QStringLiteral("czy"), operatorName)
        .bind(QStringLiteral("py"), pyjsm)
        .bind(QStringLiteral("dl"), dl)
        .bind(QStringLiteral("xl"), xl)
        .exec();
    // Header and item become permanent together, so a failed item insert does not commit a package
    // without items.
    t.commit();
    return std::nullopt;
}

// The header stays in tcmlb even when the last item goes, so a later addItem under that name keeps
// the old persons and commission.
void removeItem(db::Database &db, qint64 itemIid)
{
    Query(db, QStringLiteral("delete from tcszb where iid=:i")).bind(QStringLiteral("i"), itemIid).exec();
}

// Both names are matched as passed, without trimming, so they must be given as stored.
void removeItem(db::Database &db, const QString &tcmc, const QString &xmmc)
{
    Query(db, QStringLiteral("delete from tcszb where tcmc=:t and xmmc=:m"))
        .bind(QStringLiteral("t"), tcmc)
        .bind(QStringLiteral("m"), xmmc)
        .exec();
}

// Both deletes share a transaction because the tables are tied by name only: items left behind
// would join the next package created under the same name.
void removePackage(db::Database &db, const QString &tcmc)
{
    db::Transaction t(db);
    Query(db, QStringLiteral("delete from tcszb where tcmc=:t")).bind(QStringLiteral("t"), tcmc).exec();
    Query(db, QStringLiteral("delete from tcmlb where tcmc=:t")).bind(QStringLiteral("t"), tcmc).exec();
    t.commit();
}

}
