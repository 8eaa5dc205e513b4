/*
 * Counts pages and writes PDFs for a built-in layout, and wraps row sources so that chosen fields
 * are computed per row. pageCount and toPdf each paginate a fresh document, so layout changes made
 * before the call take effect.
 */
#include "core/report/PrintLayout.h"

#include "core/report/Format.h"
#include "core/report/Renderer.h"

namespace report {

int PrintLayout::pageCount() const
{
    return Renderer(document()).pageCount();
}

bool PrintLayout::toPdf(const QString &fileName) const
{
    return Renderer(document()).toPdf(fileName);
}

ComputedRows::ComputedRows(std::shared_ptr<const RowSource> base, QHash<QString, Compute> computed)
    : base_(std::move(base))
{
    // Keys are lowered to match the lookup in value(), which ignores case.
    for (auto it = computed.begin(); it != computed.end(); ++it) computed_.insert(it.key().toLower(), it.value());
}

QVariant ComputedRows::value(int row, const QString &field) const
{
    auto it = computed_.find(field.toLower());
    // The function gets the base source, so a computed field can read the original value under its
    // own name without recursing.
    if (it != computed_.end()) return (*it)(*base_, row);
    return base_->value(row, field);
}

std::shared_ptr<const RowSource> withUnitPrices(std::shared_ptr<const RowSource> rows, const QStringList &fields)
{
    if (!rows) return rows;
    QHash<QString, ComputedRows::Compute> computed;
    for (const QString &f : fields)
        computed.insert(f, [f](const RowSource &r, int row) -> QVariant {
            const QVariant v = r.value(row, f);
            const std::optional<Money> price = toMoney(v);
            return price ? QVariant(price->shownPrice()) : v;
        });
    return std::make_shared<ComputedRows>(std::move(rows), computed);
}

} // namespace report
