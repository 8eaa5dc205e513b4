#include "frontdesk/CheckoutHandOver.h"

namespace {

PackageHandOver g_package;

CheckoutDialog &dialog()
{
    static CheckoutDialog d;
    return d;
}

} // namespace

PackageHandOver &PackageHandOver::current()
{
    return g_package;
}

void PackageHandOver::clear()
{
    g_package = PackageHandOver();
}

void setCheckoutDialog(CheckoutDialog d)
{
    dialog() = std::move(d);
}

CheckoutOutcome openCheckoutDialog(QWidget *owner, const CheckoutHandOver &bill)
{
    if (!dialog()) return CheckoutOutcome::Cancelled;
    const CheckoutOutcome outcome = dialog()(owner, bill);
    const QString packageTable = PackageHandOver::current().fjh;
    if (outcome == CheckoutOutcome::Settled && (packageTable.isEmpty() || bill.tables.contains(packageTable)))
        PackageHandOver::clear();
    return outcome;
}

bool hasCheckoutDialog()
{
    return bool(dialog());
}
