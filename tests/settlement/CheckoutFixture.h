#pragma once

#include "core/Money.h"
#include "frontdesk/CheckoutHandOver.h"
#include "settlement/Checkout.h"
#include "support/DbFixture.h"

#include <QString>

// A workstation's gathered bill, written straight into the work tables as the
// front cashier leaves it, with the items, tables and cards it refers to.
class CheckoutTest : public DbTest {
protected:
    void SetUp() override;

    struct ItemSpec {
        const char *name;
        const char *dl = "厨部";
        const char *price = "10";
        bool discount = false;
        bool points = false;
        bool stock = false;
        const char *commission = "0";
        const char *xl = nullptr; // small class; "<dl>小类" when unset
    };
    // A charge item; a stock-tracked one gets a stock row of 100.
    void item(const ItemSpec &s);
    // An occupied table chosen at `workstation` (this one by default), with
    // one open line of its own in `ftxhmxlsb`.
    void chooseTable(const QString &fjh, const QString &zdlsh, const QString &workstation = QString());
    // A work line of a chosen table: `sl` of the item at its price; `suffix`
    // "(退单)" or "(赠送)" marks a return or a gift. Returns its iid.
    qint64 line(const QString &fjh, const QString &xmmc, double sl, const QString &suffix = QString(),
                const QString &workstation = QString());
    void memberType(const QString &klx, double zk, double jfl, bool password = false);
    // A card: stored-value unless `countCard`.
    void card(const QString &khkh, const QString &klx, const char *balance, bool countCard = false,
              const QString &password = QStringLiteral("123"));
    void creditUnit(const QString &dwbh, const QString &dwmc, double zkd);

    // The form "确定" reads for this workstation's bill and `method`.
    CheckoutForm form(int method, const QString &workstation = QString());
    SettledCheckout settle(const CheckoutForm &f);
    // What the front cashier hands the checkout dialog for this workstation's bill.
    CheckoutHandOver handOver();
    // The refusal's message; empty when the bill was settled.
    QString refusal(const CheckoutForm &f);
    // Answers the checkout dialog's manual-discount password dialog with `password`.
    static void answerDiscountPassword(const QString &password);

    qint64 count(const QString &table, const QString &where = QString());
    QString text(const QString &sql);
    Money money(const QString &sql);
    double real(const QString &sql);

    QString ws;
    qint64 nextIid = 1000;
    QDate today;
};
