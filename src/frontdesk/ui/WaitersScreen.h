/*
 * Declares two registers, waiters and credit units, as grid screens over an in-memory list.
 * MasterGridScreen drives them through the overridden hooks, with list index and grid row being
 * the same number, so rows_ and the grid must change together.
 */
#pragma once

#include "frontdesk/StaffRegisters.h"
#include "frontdesk/ui/MasterGridScreen.h"

// TFormfwydj: the waiter and staff register.
class WaitersScreen : public MasterGridScreen {
    Q_OBJECT
public:
    enum Col { ColXh, ColYgxm, ColYgxb, ColNl, ColGw, ColBmmc, ColLxfs, ColSfzh, ColPyjsm, ColJtzz, ColCount };

    explicit WaitersScreen(QWidget *parent = nullptr);
    void deleteCurrent();

protected:
    int count() const override { return int(rows_.size()); }
    void load() override;
    // The blank record exists only in memory until storeRow() saves it.
    void appendNew() override { rows_ << WaiterRow{}; }
    void dropRow(int row) override { rows_.removeAt(row); }
    void showRow(int row) override;
    std::optional<QString> storeRow(int row) override;
    // The bounds test comes first so that a grid row without a record gives false instead of an
    // invalid read.
    bool isStored(int row) const override { return row < rows_.size() && rows_[row].iid != 0; }
    // Entry begins at the name, leaving out the read-only ColXh.
    int firstColumn() const override { return ColYgxm; }
    int lastColumn() const override { return ColJtzz; }

private:
    QList<WaiterRow> rows_;
};

// TFormqddw: the credit-account units.
class CreditUnitsScreen : public MasterGridScreen {
    Q_OBJECT
public:
    enum Col { ColDwbh, ColDwmc, ColZkd, ColBz, ColCount };

    explicit CreditUnitsScreen(QWidget *parent = nullptr);
    void deleteCurrent();
    void findByName();

protected:
    int count() const override { return int(rows_.size()); }
    void load() override;
    void appendNew() override { rows_ << CreditUnitRow{}; }
    void dropRow(int row) override { rows_.removeAt(row); }
    void showRow(int row) override;
    std::optional<QString> storeRow(int row) override;
    bool isStored(int row) const override { return row < rows_.size() && rows_[row].iid != 0; }
    // Enter past the last row starts another unit, so several can be typed in succession.
    void enterAtEnd(int) override { addRow(); }
    int firstColumn() const override { return ColDwbh; }
    int lastColumn() const override { return ColBz; }
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QList<CreditUnitRow> rows_;
};
