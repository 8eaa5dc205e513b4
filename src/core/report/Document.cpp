/*
 * Builds a document of one section, which holds its own copy of the layout beside shared rows.
 */
#include "core/report/Document.h"

namespace report {

Document Document::of(const Layout &layout, std::shared_ptr<const RowSource> rows, const QVariantMap &values)
{
    Document d;
    d.title = layout.title;
    d.sections.append(Section{std::make_shared<const Layout>(layout), std::move(rows), values});
    return d;
}

} // namespace report
