#include "inventory/ui/StockPickers.h"

#include "core/ui/PickRowDialog.h"
#include "core/ui/Prompt.h"

#include <QSqlField>
#include <QSqlRecord>

namespace StockPickers {

namespace {
std::optional<QVariantMap> pickOne(QWidget *parent, const QList<QVariantMap> &rows,
                                   const QList<PickRowDialog::Column> &columns)
{
    QList<QSqlRecord> recs;
    for (const QVariantMap &r : rows) {
        QSqlRecord rec;
        for (auto it = r.begin(); it != r.end(); ++it) {
            QSqlField f(it.key(), QMetaType(QMetaType::QString));
            f.setValue(it.value());
            rec.append(f);
        }
        recs << rec;
    }
    PickRowDialog dlg(recs, columns, parent);
    if (runDialog(dlg) != QDialog::Accepted) return std::nullopt;
    const int r = dlg.currentRow();
    if (r < 0 || r >= rows.size()) return std::nullopt;
    return rows[r];
}
}

std::optional<QVariantMap> supplier(QWidget *parent, const QList<QVariantMap> &rows)
{
    return pickOne(parent, rows,
                   {{QStringLiteral("gysbh"), 90, QStringLiteral("供货商编号")},
                    {QStringLiteral("gysmc"), 180, QStringLiteral("供货商名称")},
                    {QStringLiteral("lxr"), 80, QStringLiteral("联系人")},
                    {QStringLiteral("lxdh"), 100, QStringLiteral("电话")},
                    {QStringLiteral("gysdz"), 180, QStringLiteral("地址")}});
}

std::optional<QVariantMap> goods(QWidget *parent, const QList<QVariantMap> &rows, const QString &priceColumn)
{
    return pickOne(parent, rows,
                   {{QStringLiteral("spbh"), 90, QStringLiteral("商品编号")},
                    {QStringLiteral("spmc"), 160, QStringLiteral("商品名称")},
                    {QStringLiteral("xhgg"), 90, QStringLiteral("型号规格")},
                    {QStringLiteral("dw"), 50, QStringLiteral("单位")},
                    {priceColumn, 80, priceColumn == u"jhdj" ? QStringLiteral("进货价") : QStringLiteral("销售单价")},
                    {QStringLiteral("fdmc"), 80, QStringLiteral("分店名称")}});
}

} // namespace StockPickers
