#include "core/report/PrintLayout.h"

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
    for (auto it = computed.begin(); it != computed.end(); ++it) computed_.insert(it.key().toLower(), it.value());
}

QVariant ComputedRows::value(int row, const QString &field) const
{
    auto it = computed_.find(field.toLower());
    if (it != computed_.end()) return (*it)(*base_, row);
    return base_->value(row, field);
}

} // namespace report
