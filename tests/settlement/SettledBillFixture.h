#pragma once

#include "CheckoutFixture.h"
#include "clinic/TreatmentCharge.h"
#include "settlement/Repayment.h"

// Bills settled by the checkout, then left owing or charged to a unit, for
// the screens that work on settled bills.
class SettledBillTest : public CheckoutTest {
protected:
    void SetUp() override;

    // A table with a fish (50, discountable) and three beers (30, points),
    // settled with `method` (cash unless given); its number.
    QString settled(const QString &fjh, int method = 0, const QString &card = QString());
    // The same, then turned into an unpaid debt or credit bill dated `day`.
    QString owed(RepaymentKind kind, const QString &fjh, const QDate &day);
    RepaymentForm repayment(RepaymentKind kind, const QString &bill, int method, const char *discount = "0");
    // The refusal's message; empty when the bill was repaid.
    QString repay(const RepaymentForm &f);
    // One treatment of 30 on the work table, and the charging screen's form
    // for the card holding `number`, looked up as the screen does.
    ChargeForm treatment(const QString &number);
    // Its charge or reversal: the refusal, or empty.
    QString charge(ChargeForm f, bool reversal);
};
