/*
 * Builds the label texts for printed card vouchers and the daily report as maps from label name to
 * text. An issue takes its values from the form and the session; a top-up takes the typed cash
 * from the form, but the voucher number and balances from the outcome of the write. A reprint
 * relies on the stored voucher for everything except the company line and fixed captions.
 */
#include "members/CardVoucherLabels.h"

#include "core/TypedNumber.h"
#include "core/CommonRoutines.h"
#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/Query.h"

namespace CardVoucherLabels {

namespace {
// 5 March 2026 prints as 26-03-05.
QString shortDate(const QDate &d) { return d.toString(QStringLiteral("yy-MM-dd")); }
// The boxes were checked when the card was stored.
Money amountOf(const QString &box) { return box.trimmed().isEmpty() ? Money() : ReadTypedMoney(box, QString()); }
}

QString companyName(db::Database &db)
{
    db::Query q(db, QStringLiteral("select gsmc from dycsb"));
    q.exec();
    // Without a dycsb row the company line stays empty and the voucher can still be built.
    return q.next() ? q.text(QStringLiteral("gsmc")) : QString();
}

LabelValues issue(db::Database &db, const CardIssueForm &f, const QDate &today)
{
    // An empty box counts as zero here, so the figures and the capitals below both have an amount
    // to work from.
    const Money cash = amountOf(f.cash), amount = amountOf(f.amount);
    LabelValues v{{QStringLiteral("qgsmc"), companyName(db)},
                  {QStringLiteral("kh"), f.cardNumber},
                  {QStringLiteral("ckr"), f.name},
                  {QStringLiteral("bkrq"), shortDate(today)},
                  {QStringLiteral("jbr"), Session::current().OperatorNameForRecords},
                  {QStringLiteral("cxx"), cash.toString(2)},
                  {QStringLiteral("cxd"), AmountInCapitals(cash)},
                  {QStringLiteral("gzxx"), amount.toString(2)},
                  {QStringLiteral("gzdx"), AmountInCapitals(amount)}};
    // A count card's amount is a number of visits, so the money capitals set above are blanked and
    // the caption changed. QRLabel2 and QRLabel7 enter the map for this kind alone.
    if (f.kind == CardKind::Count) {
        v[QStringLiteral("gzdx")] = QString();
        v[QStringLiteral("QRLabel2")] = QStringLiteral("余次数");
        v[QStringLiteral("QRLabel7")] = QString();
    }
    return v;
}

LabelValues topUp(db::Database &db, const TopUpForm &f, const TopUp::Outcome &o, const QDate &today)
{
    // The capitals spell the new balance, not the cash paid in: 50 added to 100 is spelled as 150.
    return LabelValues{{QStringLiteral("qgsmc"), companyName(db)},
                       {QStringLiteral("QRLabel1"), QStringLiteral("充值凭证表")},
                       {QStringLiteral("czrq"), shortDate(today)},
                       {QStringLiteral("czpzh"), o.voucherNumber},
                       {QStringLiteral("bcczje"), QStringLiteral("充值")},
                       {QStringLiteral("khmc"), f.name},
                       {QStringLiteral("khkh"), f.cardNumber.trimmed()},
                       {QStringLiteral("bccz"), f.cash.trimmed()},
                       {QStringLiteral("yye"), o.oldBalance.shown()},
                       {QStringLiteral("xye"), o.newBalance.shown()},
                       {QStringLiteral("dx"), AmountInCapitals(o.newBalance)},
                       {QStringLiteral("jz"), Session::current().OperatorNameForRecords}};
}

LabelValues reprint(db::Database &db, const TopUpVoucher &v)
{
    // The operator is the one stored with the voucher, not the one logged in now, so a reprint by
    // a colleague keeps the original name.
    return LabelValues{{QStringLiteral("qgsmc"), companyName(db)},
                       {QStringLiteral("QRLabel1"), QStringLiteral("充值凭证表")},
                       {QStringLiteral("czrq"), db::Query::dateTimeText(v.czrq)},
                       {QStringLiteral("czpzh"), v.czpzh},
                       {QStringLiteral("bcczje"), QStringLiteral("充值金额")},
                       {QStringLiteral("khmc"), v.khmc},
                       {QStringLiteral("khkh"), v.khkh},
                       {QStringLiteral("bccz"), v.czje.shown()},
                       {QStringLiteral("yye"), v.yye.shown()},
                       {QStringLiteral("xye"), v.xye.shown()},
                       {QStringLiteral("dx"), AmountInCapitals(v.xye)},
                       {QStringLiteral("jz"), v.jsr}};
}

LabelValues dailyReport(const Rows &rows, const QDateTime &now)
{
    // The operator is taken from the first row and stands for the whole list; the empty test is
    // needed because first() must not be called on an empty list.
    return LabelValues{{QStringLiteral("zbrq"), db::Query::dateTimeText(now)},
                       {QStringLiteral("jbr"), rows.isEmpty() ? QString() : rows.first().value(QStringLiteral("jsr"))}};
}

}
