// What the counter does before the benchmarks time a save: lines typed into
// the charge's work table, the charge's form, a card looked up for its top-up.
#pragma once

#include "clinic/TreatmentCharge.h"
#include "clinic/TreatmentWorkTable.h"
#include "core/Money.h"
#include "core/db/Rows.h"
#include "data/ClinicData.h"
#include "members/TopUp.h"

#include <stdexcept>

namespace ClinicWork {

// Ten lines of ten yuan, on the generated goods from `first` on (of `goods`).
inline void typeChargeLines(db::Database &local, int first, int goods)
{
    TreatmentWorkTable work(local);
    work.clear();
    for (int i = 0; i < 10; ++i) {
        TreatmentLine l;
        l.spbh = ClinicData::goodsCode((first + i) % goods);
        l.xmmc = l.spbh;
        l.dj = Money::fromInt(10);
        l.sl = 1;
        l.xhje = l.yhhje = Money::fromInt(10);
        l.fdmc = ClinicData::branch(0);
        l.sfkc = QStringLiteral("否");
        work.add(l);
    }
}

// The charging screen's form for a stored-value card of the generated data.
inline ChargeForm chargeForm(db::Database &server, const QString &card)
{
    ChargeForm form;
    form.card = card;
    form.lookedUp = CardHistory::ofNumber(server, card);
    form.name = QStringLiteral("会员");
    form.discount = QStringLiteral("10");
    form.memberType = QStringLiteral("金卡");
    form.branch = ClinicData::branch(0);
    form.technicianNumber = QStringLiteral("J01");
    return form;
}

// The top-up form of a card the look-up found, paying and crediting `amount`.
inline TopUpForm topUpForm(const Rows &found, const QString &amount)
{
    if (found.size() != 1) throw std::runtime_error("card not found");
    TopUpForm form;
    form.cardNumber = found[0]["khkh"];
    form.lookedUp = CardHistory::ofCard(found[0]);
    form.name = found[0]["khmc"];
    form.phone = found[0]["tell"];
    form.total = Money::fromDbText(found[0]["cvalue"]).toPlainString();
    form.balance = Money::fromDbText(found[0]["ye"]).toPlainString();
    form.countCard = found[0]["sfcsk"] == QStringLiteral("是");
    form.branch = ClinicData::branch(0);
    form.cash = form.credited = amount;
    return form;
}

}
