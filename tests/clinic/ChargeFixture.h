#pragma once

#include "clinic/TreatmentCharge.h"
#include "clinic/TreatmentWorkTable.h"
#include "support/DbFixture.h"

Money cash(const char *text);
// Copies a shipped report template into the test's program folder.
void installTemplate(const QString &name);

// Member types, cards, goods and stock for charging; appointments only as far
// as the charge marks them.
// The waits of a member's charge with an appointment, from its plan to its
// commit: the plan's two look-ups together (the card, its type's rules); the
// save's look-ups together (its begin, the card held, its loss, its type's
// points rate, the voucher number, these lines not booked); the voucher's
// writes with the card's booking, from the number's savepoint to its release;
// the appointment; the commit.
constexpr int TreatmentChargeWaits = 5;

class ChargeTest : public DbTest {
protected:
    void SetUp() override;

    void addType(const QString &type, double pointsRate, bool needsPassword = false);
    void addCard(const QString &card, const QString &type, const char *balance, bool countCard,
                 const QString &password = QString());
    // An earlier voucher of `amount` (and one visit) charged to the card, so
    // that a reversal has something of the card's own to give back.
    void chargedBefore(const QString &card, const char *amount);
    void addGoods(const QString &spbh, const QString &branch, const QString &goodsFlag, double stock);
    // An open appointment booked for the card holding `card` now, if any.
    void addAppointment(const QString &djh, const QString &card, const QDate &day = QDate());
    QString appointmentState(const QString &djh);
    // A pending line of `quantity` × `price`, discounted by `rate` tenths.
    void line(const QString &spbh, const char *price, double quantity, double rate = 10,
              const QString &stockFlag = QStringLiteral("是"), const QString &branch = QStringLiteral("分店1"));

    Money balanceOf(const QString &card);
    double pointsOf(const QString &card);
    double stockOf(const QString &spbh, const QString &branch = QStringLiteral("分店1"));
    qint64 count(const QString &table);

    ChargeForm memberForm(const QString &card, const QString &type);
    ChargeForm walkInForm(const QString &card);
    ChargeContext context();
};
