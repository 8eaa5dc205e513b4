/*
 * Supplies MasterGridScreen with the charge items: the overrides expose rows_ as the grid's rows
 * and tie loading, storing and flag changes to the database.
 */
#pragma once

#include "frontdesk/ChargeItems.h"
#include "frontdesk/ui/MasterGridScreen.h"

// TFormsfxm: the charge items in an editable grid.
class ChargeItemsScreen : public MasterGridScreen {
    Q_OBJECT
public:
    // Column positions in the order the constructor passes the titles; ColCount stays last so that
    // it equals their number.
    enum Col { ColXh, ColXmmc, ColDl, ColXl, ColDw, ColCbdj, ColYhhdj, ColSfcykc, ColSfcyjf, ColSfcyyf, ColYgtc, ColPyjsm,
               ColCount };

    explicit ChargeItemsScreen(QWidget *parent = nullptr);

    void findByName();
    void deleteCurrent();
    void clearAll();

protected:
    int count() const override { return int(rows_.size()); }
    void load() override { rows_ = ChargeItems::list(server()); }
    void appendNew() override { rows_ << ChargeItemRow{}; }
    void dropRow(int row) override { rows_.removeAt(row); }
    void showRow(int row) override;
    std::optional<QString> storeRow(int row) override;
    // The bound is tested first, so a row past the end counts as not stored and is not indexed.
    bool isStored(int row) const override { return row < rows_.size() && rows_[row].iid != 0; }
    void flagFlipped(int row, int column, bool value) override;
    void enterAtEnd(int) override { addRow(); }
    // Entry starts at the name because the number column is read-only.
    int firstColumn() const override { return ColXmmc; }
    int lastColumn() const override { return ColPyjsm; }

private:
    static db::Database &server();
    QList<ChargeItemRow> rows_;
};
