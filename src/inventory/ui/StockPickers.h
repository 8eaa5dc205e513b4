#pragma once

#include "inventory/Goods.h"

#include <QList>
#include <QVariantMap>
#include <optional>

class QWidget;

// The goods and supplier pickers as the stock screens use them, over rows the
// caller searched.
namespace StockPickers {
// One supplier among `rows`; the chosen row after "选择", nothing otherwise.
// `withEditButtons` offers "新增" and "修改" ("先添加供货商").
std::optional<QVariantMap> supplier(QWidget *parent, const QList<QVariantMap> &rows, bool withEditButtons = false);
// One goods record of the search's pages, the purchase price shown.
std::optional<GoodsRecord> goods(QWidget *parent, const Goods::GoodsPage &page);
// The stock editors' choice: every mark cleared first, then the records marked
// when the picker closed with "选择" ("至少要钩先一条记录！" and nothing when none).
// The stock-in editor hides the sale price, the stock-out editor the purchase price.
std::optional<QList<GoodsRecord>> markedGoods(QWidget *parent, const Goods::GoodsPage &page, bool stockIn);
}
