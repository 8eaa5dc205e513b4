/*
 * Holds the registered checkout dialog and the one current package for the whole program, and runs
 * the dialog for a bill.
 */
#include "frontdesk/CheckoutHandOver.h"

#include <algorithm>

namespace {

PackageHandOver g_package;

// Built on first use, so a registration made during static initialisation finds it ready.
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

bool PackageHandOver::holdsAnyOf(const QList<qint64> &lineKeys) const
{
    return std::any_of(lineKeys.begin(), lineKeys.end(), [this](qint64 k) { return lines.contains(k); });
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
    // Looked up after the dialog closes, so the test uses the package as the dialog left it.
    const PackageHandOver &p = PackageHandOver::current();
    const bool held = p.lines.isEmpty() ? p.fjh.isEmpty() || bill.tables.contains(p.fjh) : p.holdsAnyOf(bill.lines);
    if (outcome == CheckoutOutcome::Settled && held) PackageHandOver::clear();
    return outcome;
}

bool hasCheckoutDialog()
{
    return bool(dialog());
}
