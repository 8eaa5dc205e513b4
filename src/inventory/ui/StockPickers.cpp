/*
 * Connects the stock screens to the goods and supplier pickers and turns their outcome into
 * optional results. Suppliers are converted from column maps to records for the dialog and back to
 * a map for the caller. Goods pages are handed over already read, wrapped in a function that
 * returns them.
 */
#include "inventory/ui/StockPickers.h"

#include "core/DataModule.h"
#include "core/ui/Prompt.h"
#include "inventory/Suppliers.h"
#include "inventory/ui/GoodsPickerDialog.h"
#include "inventory/ui/SupplierPickerDialog.h"

namespace StockPickers {

namespace {
QString text(const QVariantMap &r, const char *column) { return r.value(QLatin1String(column)).toString(); }

// A column the map lacks gives an empty text, or 0 for iid.
Supplier supplierOf(const QVariantMap &r)
{
    Supplier s;
    s.iid = r.value(QStringLiteral("iid")).toLongLong();
    s.gysbh = text(r, "gysbh");
    s.gysmc = text(r, "gysmc");
    s.gysdz = text(r, "gysdz");
    s.lxr = text(r, "lxr");
    s.lxdh = text(r, "lxdh");
    s.pyzjh = text(r, "pyzjh");
    s.bzsm = text(r, "bzsm");
    return s;
}

} // namespace

std::optional<QVariantMap> supplier(QWidget *parent, const QList<QVariantMap> &rows, bool withEditButtons)
{
    QList<Supplier> list;
    for (const QVariantMap &r : rows) list << supplierOf(r);
    SupplierPickerDialog d(list, parent);
    d.showEditButtons(withEditButtons);
    if (runDialog(d) != QDialog::Accepted) return std::nullopt;
    const auto s = d.current();
    if (!s) return std::nullopt;
    // Only these five columns go back; a caller that needs iid, pyzjh or bzsm does not find them
    // here.
    return QVariantMap{{QStringLiteral("gysbh"), s->gysbh}, {QStringLiteral("gysmc"), s->gysmc},
                       {QStringLiteral("lxr"), s->lxr},     {QStringLiteral("lxdh"), s->lxdh},
                       {QStringLiteral("gysdz"), s->gysdz}};
}

std::optional<GoodsRecord> goods(QWidget *parent, const Goods::GoodsPage &page)
{
    return GoodsPickerDialog::pickOne(parent, [page] { return page; });
}

std::optional<QList<GoodsRecord>> markedGoods(QWidget *parent, const Goods::GoodsPage &page, bool stockIn)
{
    db::Database &server = DataModule::instance().server();
    // The marks live on the server and outlast a dialog, so old ones are cleared before the picker
    // opens and cannot count as this user's choice.
    Goods::setAllMarks(server, false);
    GoodsPickerDialog d(std::function<Goods::GoodsPage()>([page] { return page; }), parent);
    d.hideColumn(stockIn ? GoodsPickerDialog::SalePriceColumn : GoodsPickerDialog::PurchasePriceColumn);
    if (runDialog(d) != QDialog::Accepted) return std::nullopt;
    // Cancelling has already returned above, so the message appears only after a confirmed choice.
    // The count comes from the server, while the result is gathered below from the dialog's listed
    // rows, in their order.
    if (Goods::markedCount(server) == 0) {
        Prompt::info(parent, QStringLiteral("至少要钩先一条记录！"));
        return std::nullopt;
    }
    QList<GoodsRecord> marked;
    for (const GoodsRecord &r : d.listed())
        if (r.sfxz) marked << r;
    return marked;
}

} // namespace StockPickers
