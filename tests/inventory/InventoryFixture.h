#pragma once

#include "support/DbFixture.h"

#include "inventory/Goods.h"

// A server database with helpers to file goods under categories.
class InventoryTest : public DbTest {
protected:
    void category(int id, int parent, const QString &caption);
    GoodsForm form(const QString &code, const QString &name, const QString &branch = QStringLiteral("总店"),
                   int categoryId = 0, const QString &categoryCaption = QStringLiteral("所有"));
    // Saves and expects no refusal.
    void add(const GoodsForm &f);
    qint64 count(const QString &table, const QString &where = QStringLiteral("1 = 1"));
    // One column of the rows matching, in iid order, as text.
    QStringList column(const QString &table, const QString &col, const QString &where = QStringLiteral("1 = 1"));
    // An ".xls" made by LibreOffice from UTF-8 CSV text; empty without LibreOffice.
    QString sheet(const QString &name, const QString &csv);
    // An ".xls" made by LibreOffice of these rows (LibreOfficePeer::row) on
    // its first sheet; empty without LibreOffice.
    QString sheetOfRows(const QString &name, const QStringList &rows);
};
