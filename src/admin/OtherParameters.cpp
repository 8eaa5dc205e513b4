/*
 * Reads and writes the shop's smaller parameters, some in database tables, some in Settings, and
 * the print header in both. The simple name lists share one set of methods, which pick table,
 * column and messages by the NameList value. Most save methods return the text to show on success
 * as well as on refusal, so a non-empty result does not mean failure; checkRemoveName, addBranch
 * and removeBranch return empty text when nothing stands in the way. ensureDiscountPassword has to
 * come before saveDiscountPassword, which only updates an existing row.
 */
#include "admin/OtherParameters.h"

#include "core/PasswordHash.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/TypedNumber.h"
#include "core/db/Query.h"

#include <QTime>

using db::Query;

namespace {

// Table and column are plain ASCII and go into the SQL; the three messages hold Chinese text and
// must be read with fromUtf8.
struct ListInfo {
    const char *table;
    const char *column;
    const char *empty;
    const char *duplicate;
    const char *removeEmpty;
};

// The enum value is the index and is not range-checked, so the rows must stand in the order of
// NameList and a new enumerator needs its row at the same position.
const ListInfo &info(OtherParameters::NameList l)
{
    static const ListInfo lists[] = {
        {"ftlxb", "ftlx", "餐台类型不能为空！", "餐台类型重复！", "餐台类型不能为空！"},
        {"dwb", "dwmc", "数量单位不能为空！", "数量单位重复！", "数量单位不能为空！"},
        {"gwmcb", "gwmc", "岗位不能为空！", "记录重复！", "岗位不能为空！"},
        {"bmmcb", "bmmc", "部门不能为空！", "记录重复！", "部门名称不能为空！"},
        {"xlb", "xllx", "小类不能为空！", "小类重复！", "小类不能为空！"},
    };
    return lists[int(l)];
}

// Table and column names come from the fixed list above, never from input.
QString sql(const char *pattern, const ListInfo &i)
{
    // %1 becomes the table and %2 the column: "delete from %1 where %2 = :t" for the first list
    // gives "delete from ftlxb where ftlx = :t". The name itself stays a bound value.
    return QString::fromLatin1(pattern).arg(QLatin1String(i.table), QLatin1String(i.column));
}

QString saveSettings(Settings &s)
{
    s.SaveSettings();
    return QString();
}

} // namespace

QStringList OtherParameters::names(db::Database &db, NameList list)
{
    const ListInfo &i = info(list);
    QStringList out;
    Query q(db, sql("select %2 from %1 order by iid", i));
    q.exec();
    while (q.next()) out << q.text(QLatin1String(i.column));
    return out;
}

QString OtherParameters::saveName(db::Database &db, NameList list, const QString &text)
{
    const ListInfo &i = info(list);
    // Lookup and insert both use the trimmed text, so a name typed with blanks around it counts as
    // a duplicate of the plain one.
    const QString t = text.trimmed();
    if (t.isEmpty()) return QString::fromUtf8(i.empty);
    Query c(db, sql("select count(*) from %1 where %2 = :t", i));
    c.bind(QStringLiteral("t"), t).exec();
    if (db::scalarInt(c) > 0) return QString::fromUtf8(i.duplicate);
    Query(db, sql("insert into %1(%2) values(:t)", i)).bind(QStringLiteral("t"), t).exec();
    return QStringLiteral("数据保存成功！");
}

// Tests only for blank text and does not touch the database. removeName does not repeat the test,
// so call this first.
QString OtherParameters::checkRemoveName(NameList list, const QString &text)
{
    return text.trimmed().isEmpty() ? QString::fromUtf8(info(list).removeEmpty) : QString();
}

void OtherParameters::removeName(db::Database &db, NameList list, const QString &text)
{
    Query(db, sql("delete from %1 where %2 = :t", info(list))).bind(QStringLiteral("t"), text.trimmed()).exec();
}

OtherParameters::MealPeriod OtherParameters::mealPeriod(db::Database &db, const QString &period)
{
    Query q(db, QStringLiteral("select kssj, jssj from ccb where cc = :cc"));
    q.bind(QStringLiteral("cc"), period).exec();
    // An unknown period gives a pair of empty texts, not an error.
    if (!q.next()) return {};
    return {q.text(QStringLiteral("kssj")), q.text(QStringLiteral("jssj"))};
}

QString OtherParameters::saveMealPeriod(db::Database &db, const QString &period, const QString &start,
                                        const QString &end)
{
    if (period.trimmed().isEmpty()) return QStringLiteral("餐次不能为空！");
    // Both ends must be clock times: "9:30" passes, "24:00" does not, so midnight is entered as
    // "0:00". Start and end are not compared, which lets a period run past midnight, such as 21:00
    // to 2:00.
    for (const QString &t : {start, end})
        if (!QTime::fromString(t.trimmed(), QStringLiteral("H:mm")).isValid()) return QStringLiteral("时间格式不对！");
    // Changes an existing period only; it never adds one to ccb.
    Query(db, QStringLiteral("update ccb set kssj = :k, jssj = :j where cc = :cc"))
        .bind(QStringLiteral("k"), start.trimmed())
        .bind(QStringLiteral("j"), end.trimmed())
        .bind(QStringLiteral("cc"), period.trimmed())
        .exec();
    return QStringLiteral("餐次保存成功！");
}

OtherParameters::PrintHeader OtherParameters::printHeader(db::Database &db, const Settings &settings)
{
    PrintHeader h;
    Query q(db, QStringLiteral("select gsmc, dz from dycsb"));
    q.exec();
    // Of this row only the remark survives, and it lives in column dz. The address field is a
    // different value, taken from Settings below.
    if (q.next()) {
        h.companyName = q.text(QStringLiteral("gsmc"));
        h.remark = q.text(QStringLiteral("dz"));
    }
    // The settings file's company name is what the box shows.
    h.companyName = settings.CompanyName;
    h.leftMargin = settings.PrintLeftMargin;
    h.address = settings.CompanyAddress;
    h.phone = settings.CompanyPhone;
    return h;
}

// h is also an output: its margin text is replaced by the number actually kept, so the caller can
// show it.
QString OtherParameters::savePrintHeader(db::Database &db, Settings &settings, PrintHeader &h)
{
    if (h.companyName.trimmed().isEmpty()) return QStringLiteral("信息录入不全！");
    // Only a margin every print can read and still fit its page is kept: the
    // bill prints take it in millimetres, the vouchers in screen pixels.
    int margin = 1;
    // A blank margin skips the parsing and is kept as 1. A typed one that cannot be read or is out
    // of range returns here, before anything is changed.
    if (!h.leftMargin.trimmed().isEmpty()) {
        try {
            margin = ReadTypedInteger(h.leftMargin, QStringLiteral("打印左边距"));
        } catch (const TypedNumberError &e) {
            return e.message();
        }
        if (margin < MinPrintLeftMargin || margin > MaxPrintLeftMargin)
            return QStringLiteral("打印左边距必须是%1到%2之间的整数！").arg(MinPrintLeftMargin).arg(MaxPrintLeftMargin);
    }
    h.leftMargin = QString::number(margin);
    // The margin is saved before the database update and the company fields after it. If the
    // update throws, Settings still holds the old company name, address and phone, but the new
    // margin.
    settings.PrintLeftMargin = h.leftMargin;
    settings.SaveSettings();
    Query(db, QStringLiteral("update dycsb set gsmc = :g, dz = :d"))
        .bind(QStringLiteral("g"), h.companyName)
        .bind(QStringLiteral("d"), h.remark)
        .exec();
    settings.CompanyName = h.companyName;
    settings.CompanyAddress = h.address;
    settings.CompanyPhone = h.phone;
    settings.SaveSettings();
    return QStringLiteral("数据保存成功！");
}

OtherParameters::HourRules OtherParameters::hourRules(db::Database &db)
{
    Query q(db, QStringLiteral("select dy45, xy30 from xsb"));
    q.exec();
    if (!q.next()) return {};
    return {q.text(QStringLiteral("dy45")), q.text(QStringLiteral("xy30"))};
}

QString OtherParameters::saveHourRules(db::Database &db, const HourRules &r)
{
    // Has no where clause: xsb is treated as a table of one row, and hourRules reads just the
    // first.
    Query(db, QStringLiteral("update xsb set dy45 = :a, xy30 = :b"))
        .bind(QStringLiteral("a"), r.over)
        .bind(QStringLiteral("b"), r.under)
        .exec();
    return QStringLiteral("数据保存成功！");
}

void OtherParameters::ensureDiscountPassword(db::Database &db, const Settings &settings)
{
    Query q(db, QStringLiteral("select count(*) from test3"));
    q.exec();
    // A row already there is left alone, so a password set by the shop is not put back to the
    // default.
    if (db::scalarInt(q) > 0) return;
    Query(db, QStringLiteral("insert into test3(ygbh) values(:p)"))
        .bind(QStringLiteral("p"), PasswordHash::hash(settings.DefaultDiscountPassword))
        .exec();
}

QString OtherParameters::saveDiscountPassword(db::Database &db, const QString &password)
{
    // The password is not trimmed: blanks are part of it, and one made only of blanks is accepted.
    if (password.isEmpty()) return QStringLiteral("密码不能为空！");
    Query(db, QStringLiteral("update test3 set ygbh = :p")).bind(QStringLiteral("p"), PasswordHash::hash(password)).exec();
    return QStringLiteral("密码设置成功！");
}

bool OtherParameters::verifyDiscountPassword(db::Database &db, const QString &typed)
{
    Query q(db, QStringLiteral("select ygbh from test3"));
    q.exec();
    // A match with any row of test3 is enough; with an empty table every password fails.
    while (q.next())
        if (PasswordHash::verify(typed, q.text(QStringLiteral("ygbh")))) return true;
    return false;
}

bool OtherParameters::deductsStockAtCheckout(db::Database &db)
{
    Query q(db, QStringLiteral("select bz from ckglb"));
    q.exec();
    // Only the exact text "是" turns it on; a missing row or any other text counts as no.
    return q.next() && q.text(QStringLiteral("bz")) == QStringLiteral("是");
}

QString OtherParameters::saveStockHandling(db::Database &db, bool atCheckout)
{
    const QString bz = atCheckout ? QStringLiteral("是") : QStringLiteral("否");
    Query(db, QStringLiteral("update ckglb set bz = :b")).bind(QStringLiteral("b"), bz).exec();
    // Session keeps its own copy of the setting, which must get the same text or the running
    // program would go on with the old value.
    Session::current().DeductStockAtCheckout = bz;
    return QStringLiteral("设置成功！");
}

QString OtherParameters::saveDoctorNames(Settings &settings, const QString &doctor, const QString &pharmacist)
{
    settings.DoctorName = doctor;
    settings.PharmacistName = pharmacist;
    saveSettings(settings);
    return QStringLiteral("保存成功！");
}

QString OtherParameters::saveDynamicDnsDomain(Settings &settings, const QString &domain)
{
    settings.DynamicDnsDomain = domain;
    saveSettings(settings);
    return QStringLiteral("设置成功！");
}

QList<OtherParameters::Branch> OtherParameters::branches(db::Database &db)
{
    QList<Branch> out;
    // iid settles the order of branches with equal names, which can occur because addBranch does
    // not look for duplicates.
    Query q(db, QStringLiteral("select iid, fdmc from x_fdmcb order by ") + db.dialect().orderByText(QStringLiteral("fdmc")) +
                    QStringLiteral(", iid"));
    q.exec();
    while (q.next()) out << Branch{q.integer(QStringLiteral("iid")), q.text(QStringLiteral("fdmc"))};
    return out;
}

QString OtherParameters::addBranch(db::Database &db, const QString &name)
{
    if (name.trimmed().isEmpty()) return QStringLiteral("分店名称不能为空！");
    Query(db, QStringLiteral("insert into x_fdmcb(fdmc) values(:f)")).bind(QStringLiteral("f"), name.trimmed()).exec();
    return QString();
}

QString OtherParameters::removeBranch(db::Database &db, const Branch &b)
{
    // The name decides whether the row is protected but the iid decides what is deleted, so pass a
    // Branch as branches returned it. Deleting by iid also removes just one of two branches with
    // the same name.
    if (b.fdmc.trimmed() == QStringLiteral("所有")) return QStringLiteral("系统默认记录，不能删除！");
    Query(db, QStringLiteral("delete from x_fdmcb where iid = :iid")).bind(QStringLiteral("iid"), b.iid).exec();
    return QString();
}
