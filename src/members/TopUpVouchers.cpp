/*
 * Stores and loads the rows of czpzb, one for each credit to a card. insert takes its number from
 * DocumentNumbers while storing, and find reads a row back by that number. normalisedNumber brings
 * typed input into the form in which numbers are stored.
 */
#include "members/TopUpVouchers.h"

#include "core/DocumentNumbers.h"

#include "core/db/Database.h"
#include "core/db/DbError.h"
#include "core/db/Dialect.h"
#include "core/db/Query.h"

using db::Query;

namespace TopUpVouchers {

QString addczpzh(db::Database &db, const QDate &businessDate, const QString &operatorId)
{
    // Stores no voucher; insert obtains its own number through storeNext and doesn't use this one.
    return DocumentNumbers::next(db, DocumentNumbers::Kind::TopUpVoucher, businessDate, operatorId);
}

QString insert(db::Database &db, TopUpVoucher &v, const QDate &businessDate, const QString &operatorId)
{
    // With fkbz set, the statement names fkbz and leaves out savekey; otherwise it names savekey
    // and leaves fkbz to its default. The last bindings in the lambda test the same condition and
    // must stay in step.
    const QString sql = v.fkbz.isEmpty()
        ? QStringLiteral("insert into czpzb(czpzh,khkh,khmc,sfzh,yye,xye,czrq,czje,jsr,dczrq,xsje,fd,sfcsk,fkbiid,savekey) "
                         "values(:t1,:t2,:t3,:t4,:t5,:t6,:t7,:t8,:t9,:t10,:t11,:fd,:sfcsk,:fkbiid,:savekey)")
        : QStringLiteral("insert into czpzb(czpzh,khkh,khmc,sfzh,yye,xye,czrq,czje,jsr,dczrq,xsje,fd,sfcsk,fkbiid,fkbz) "
                         "values(:t1,:t2,:t3,:t4,:t5,:t6,:t7,:t8,:t9,:t10,:t11,:fd,:sfcsk,:fkbiid,:fkbz)");
    return DocumentNumbers::storeNext(
        db, DocumentNumbers::Kind::TopUpVoucher, businessDate, operatorId, [&](const QString &number) {
            // This may run again with another number when the first is taken, so the number is set
            // and the query built anew on each call.
            v.czpzh = number;
            Query q(db, sql);
            q.bind(QStringLiteral("t1"), v.czpzh).bind(QStringLiteral("t2"), v.khkh).bind(QStringLiteral("t3"), v.khmc);
            q.bind(QStringLiteral("t4"), v.sfzh).bind(QStringLiteral("t5"), v.yye).bind(QStringLiteral("t6"), v.xye);
            q.bind(QStringLiteral("t7"), v.czrq).bind(QStringLiteral("t8"), v.czje).bind(QStringLiteral("t9"), v.jsr);
            q.bind(QStringLiteral("t10"), v.dczrq).bind(QStringLiteral("t11"), v.xsje).bind(QStringLiteral("fd"), v.fd);
            q.bind(QStringLiteral("sfcsk"), v.sfcsk);
            if (v.card) q.bind(QStringLiteral("fkbiid"), *v.card);
            else q.bindNull(QStringLiteral("fkbiid"));
            if (!v.fkbz.isEmpty()) q.bind(QStringLiteral("fkbz"), v.fkbz);
            else if (v.savekey.isEmpty()) q.bindNull(QStringLiteral("savekey"));
            else q.bind(QStringLiteral("savekey"), v.savekey);
            q.exec();
        });
}

TopUpVoucher find(db::Database &db, const QString &number)
{
    TopUpVoucher v;
    Query q(db, QStringLiteral("select * from czpzb where czpzh = :n"));
    q.bind(QStringLiteral("n"), number).exec();
    if (!q.next()) return v;
    v.czpzh = q.text(QStringLiteral("czpzh"));
    v.khkh = q.text(QStringLiteral("khkh"));
    v.khmc = q.text(QStringLiteral("khmc"));
    v.sfzh = q.text(QStringLiteral("sfzh"));
    v.yye = q.money(QStringLiteral("yye"));
    v.xye = q.money(QStringLiteral("xye"));
    v.czrq = q.dateTime(QStringLiteral("czrq"));
    v.czje = q.money(QStringLiteral("czje"));
    v.jsr = q.text(QStringLiteral("jsr"));
    v.dczrq = q.date(QStringLiteral("dczrq"));
    v.xsje = q.money(QStringLiteral("xsje"));
    // savekey and card are not read back, so a found voucher has them unset whatever the row
    // holds.
    v.fkbz = q.text(QStringLiteral("fkbz"));
    v.fd = q.text(QStringLiteral("fd"));
    v.sfcsk = q.text(QStringLiteral("sfcsk"));
    return v;
}

QString normalisedNumber(const QString &typed)
{
    // Upper-casing comes before the prefix test, which is case-sensitive: " cz12 " and "12" both
    // give "CZ12". Blank input gives "CZ".
    QString s = typed.trimmed().toUpper();
    if (!s.startsWith(QLatin1String("CZ"))) s.prepend(QStringLiteral("CZ"));
    return s;
}

}
