#include "app/ScreenRights.h"

#include "admin/MainMenuItems.h"

namespace {

// Screens without a menu item of their own go with the item of their work:
// the table front desk takes money as treatment charging does; its master
// data and prices sit with the other parameters, where its table types are
// kept; its waiters are the technicians; the stock phrases of the member and
// record screens sit with the record section titles.
const struct {
    const char *screen;
    const char *item;
} kTied[] = {
    {"TFormftgl", "s_qtcy"},  {"TFormsygl", "s_qtcy"},    {"TFormhbzh", "s_qtcy"},    {"TFormhct", "s_qtcy"},
    {"TFormqdbj", "s_qtcy"},  {"TFormyjzbwjz", "s_qtcy"}, {"TFormzdbdy", "s_qtcy"},   {"TFormqkbj", "s_qtcy"},
    {"TFormftsz", "s_qtcs"},  {"TFormsfxm", "s_qtcs"},    {"TFormqddw", "s_qtcs"},    {"TFormsfxmdjxg", "s_qtcs"},
    {"TFormtcsz", "s_qtcs"},  {"TFormxmcx", "s_qtcs"},    {"TFormfwydj", "s_fwydj"},  {"spSkinSpeedButton10", "N15"},
};

} // namespace

QStringList ScreenRights::itemsFor(const QString &screenKey)
{
    QStringList items;
    for (const MainMenuItems::Item &it : MainMenuItems::all())
        if (it.kind == MainMenuItems::Kind::Screen && it.screenKey == screenKey) items << it.name;
    if (!items.isEmpty()) return items;
    for (const auto &t : kTied)
        if (screenKey == QLatin1String(t.screen)) items << QString::fromLatin1(t.item);
    return items;
}

bool ScreenRights::mayOpen(const QString &screenKey, const std::function<bool(const QString &)> &enabled)
{
    for (const QString &item : itemsFor(screenKey))
        if (enabled(item)) return true;
    return false;
}

QString ScreenRights::refusal()
{
    return QStringLiteral("您没有此操作权限");
}
