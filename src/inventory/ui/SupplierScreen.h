/*
 * Declares a screen that remembers how its rows were queried as well as the rows themselves, so
 * any change can be followed by the same query.
 */
#pragma once

#include "core/ui/WorkScreen.h"
#include "inventory/Suppliers.h"

#include <functional>
#include <optional>

class QPushButton;
class QTableWidget;

// TFormgysgl ("供应商管理"): the supplier register.
class SupplierScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit SupplierScreen(QWidget *parent = nullptr);

    QTableWidget *grid() const { return grid_; }
    QPushButton *button(const QString &caption) const;
    std::optional<Supplier> current() const;

    void addSupplier();
    void editSupplier();
    void deleteSupplier();
    void exportGrid();
    void importSuppliers();
    void search();

private:
    void list(const std::function<QList<Supplier>()> &source);
    void reload();

    QTableWidget *grid_;
    // Replaced by list() alone; reload() reruns it.
    std::function<QList<Supplier>()> source_;
    // Kept in the order the query gave, whatever the grid's sorting.
    QList<Supplier> rows_;
};
