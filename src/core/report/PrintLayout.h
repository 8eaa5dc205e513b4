#pragma once

#include "core/report/Document.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace report {

// Base of the program's built-in layouts: a class is constructed for one print
// with what it shows, then handed to ReportOutput (preview, printer) or saved
// as PDF. Nothing is shared between prints.
class PrintLayout {
public:
    virtual ~PrintLayout() = default;

    const Layout &layout() const { return layout_; }
    Layout &layout() { return layout_; }
    // The left margin in the layout's own unit (millimetres or screen pixels).
    void setLeftMargin(int value) { layout_.page.left = value; }

    Document document() const { return Document::of(layout_, rows_, values_); }
    // Pages the print would take; 0 when it prints nothing.
    int pageCount() const;
    bool toPdf(const QString &fileName) const;

protected:
    Layout layout_;
    std::shared_ptr<const RowSource> rows_;
    QVariantMap values_;
};

// Rows of another source plus fields computed from each row.
class ComputedRows : public RowSource {
public:
    using Compute = std::function<QVariant(const RowSource &, int row)>;
    ComputedRows(std::shared_ptr<const RowSource> base, QHash<QString, Compute> computed);
    int rowCount() const override { return base_->rowCount(); }
    QVariant value(int row, const QString &field) const override;

private:
    std::shared_ptr<const RowSource> base_;
    QHash<QString, Compute> computed_;
};

// `rows` with the unit prices of `fields` as every print shows them
// (Money::shownPrice); an empty cell stays empty.
std::shared_ptr<const RowSource> withUnitPrices(std::shared_ptr<const RowSource> rows, const QStringList &fields);

} // namespace report
