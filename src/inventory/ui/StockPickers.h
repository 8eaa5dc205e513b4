#pragma once

#include <QList>
#include <QVariantMap>
#include <optional>

class QWidget;

// The pick lists of the stock screens over rows the caller searched: the row
// current when the list closes with its choose button, nothing when cancelled.
namespace StockPickers {
std::optional<QVariantMap> supplier(QWidget *parent, const QList<QVariantMap> &rows);
// `priceColumn` is the price shown: "jhdj" (进货价) or "xsdj" (销售单价).
std::optional<QVariantMap> goods(QWidget *parent, const QList<QVariantMap> &rows, const QString &priceColumn);
}
