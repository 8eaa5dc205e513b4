#include "settlement/BillPrint.h"

#include "core/db/Database.h"
#include "core/db/Query.h"
#include "core/report/RowSource.h"
#include "settlement/Checkout.h"
#include "settlement/MemberBillLayout.h"
#include "settlement/PaymentMethod.h"

#include <QDateTime>

namespace BillPrint {

namespace {

QString dateTimeText(const QVariant &v)
{
    if (v.typeId() == QMetaType::QDateTime) return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate) return v.toDate().toString(QStringLiteral("yyyy-MM-dd"));
    return v.toString().replace(u'T', u' ').left(19);
}

// The discount lines: shown whenever the discount box is not the text "0".
void discountLines(BillLabels &l, const SettledCheckout &b, const QString &caption, const QString &after)
{
    if (b.discountText == QStringLiteral("0")) {
        l.discountCaption = QString();
        l.afterCaption = QString();
        return;
    }
    l.discountAmount = b.discountText;
    l.discountCaption = caption;
    l.afterCaption = QStringLiteral("优惠后总金额:");
    l.afterAmount = after;
}

}

Company company(db::Database &db)
{
    db::Query q(db, QStringLiteral("select gsmc, dz from dycsb"));
    q.exec();
    Company c;
    if (q.next()) {
        c.name = q.text(QStringLiteral("gsmc"));
        c.remark = q.text(QStringLiteral("dz"));
    }
    return c;
}

std::optional<int> leftMargin(const QString &setting)
{
    bool ok = false;
    const int v = setting.trimmed().toInt(&ok);
    if (!ok) return std::nullopt;
    return v;
}

bool usesMemberLayout(const SettledCheckout &b)
{
    return PaymentMethod::isCard(b.method);
}

BillLabels labels(const SettledCheckout &b, const Company &company, int margin)
{
    BillLabels l;
    l.leftMargin = margin;
    l.companyName = company.name;
    l.remark = company.remark;
    l.tableNumber = b.tableNumber;
    l.status = b.methodText;
    const PaymentMethod::Handling handling = PaymentMethod::handling(b.method);
    const bool credit = handling == PaymentMethod::Handling::CreditAccount;
    if (credit) l.status += QStringLiteral("    ") + b.creditUnitItem;

    // The line the settlement ends on: the last, or the first for a credit account.
    const report::RecordRows &rows = *b.lines;
    const int current = rows.rowCount() == 0 ? -1 : credit ? 0 : rows.rowCount() - 1;
    auto field = [&](const char *name) { return rows.value(current, QString::fromLatin1(name)); };
    l.startTime = current < 0 ? QString() : dateTimeText(field("djsj"));
    l.billNumber = b.severalTables || current < 0 ? b.number : field("zdlsh").toString();
    l.waiter = field("fwy").toString();
    l.covers = current < 0 ? QString() : QString::number(field("rs").toString().toDouble(), 'f', 0);
    l.cashier = field("jzr").toString();
    l.manualNumber = field("sgdh").toString();
    if (handling != PaymentMethod::Handling::StoredValueCard) l.rateColumnCaption = QStringLiteral("折扣点");

    if (usesMemberLayout(b)) {
        l.cardLine = b.card + QStringLiteral("卡类型:") + b.memberType + QStringLiteral("折扣:") + b.memberDiscount;
        if (b.storedValue) {
            l.oldBalance = b.balanceBefore.toPlainString();
            l.newBalance = b.balanceAfter.toPlainString();
        } else {
            l.oldBalanceCaption = QString();
            l.newBalanceCaption = QString();
        }
        l.totalAmount = b.charged.toPlainString();
        discountLines(l, b, QStringLiteral("优惠金额："), b.charged.toPlainString());
        return l;
    }

    l.totalCaption = QStringLiteral("消费总金额");
    switch (handling) {
    case PaymentMethod::Handling::CreditAccount:
        l.totalCaption = QStringLiteral("折扣后总金额");
        l.totalAmount = b.sum.toPlainString();
        discountLines(l, b, QStringLiteral("优惠金额："), (b.sum - b.discount).toPlainString());
        break;
    case PaymentMethod::Handling::CashAndVoucher:
        l.totalAmount = b.totalText;
        discountLines(l, b, QStringLiteral("其中赠卷金额"), b.totalText);
        break;
    default:
        if (b.manualDiscount) {
            l.totalAmount = b.sum.toPlainString();
            discountLines(l, b, QStringLiteral("优惠金额："), (b.sum - b.discount).toPlainString());
        } else {
            l.totalAmount = b.totalText;
            discountLines(l, b, QStringLiteral("优惠金额："), (b.total - b.discount).toPlainString());
        }
        break;
    }
    return l;
}

std::unique_ptr<report::PrintLayout> layout(const SettledCheckout &b, const Company &company, int margin)
{
    const BillLabels l = labels(b, company, margin);
    if (usesMemberLayout(b)) return std::make_unique<MemberBillLayout>(l, b.lines);
    return std::make_unique<BillLayout>(l, b.lines);
}

}
