#pragma once

#include "core/Money.h"
#include "inventory/StockDocument.h"
#include "support/DbFixture.h"

// A migrated database with goods, stock rows and the charge lines the stock
// screens read, plus helpers to make them.
class StockTest : public DbTest {
protected:
    void SetUp() override;

    // A goods row and, when `stock` is not null, its stock row in the same branch.
    void addGoods(const QString &spbh, const QString &fdmc, const QString &jhdj, const char *sfkc = "是",
                  std::optional<double> stock = 0.0, const QString &spmc = QStringLiteral("商品"));
    double stockOf(const QString &spbh, const QString &fdmc);
    qint64 count(const QString &sql, const QString &number = QString());

    StockDocHeader header(StockDocKind kind, const QString &number);
    // A work-table line of the editor.
    void line(StockDocKind kind, const StockDocHeader &h, const QString &spbh, double sl, const QString &dj,
              const QString &je = QString());
};

Money cash(const char *text);
