/*
 * Keeps the list of dining tables and rooms in rows_, where a grid row and its record share one
 * index, and edits it through the hooks that MasterGridScreen calls. The number boxes and combo
 * boxes are reached from outside through plain getters.
 */
#pragma once

#include "frontdesk/TableSetup.h"
#include "frontdesk/ui/MasterGridScreen.h"

class QComboBox;
class QLineEdit;

// TFormftsz: tables and rooms, with runs of numbers generated in one step.
class TableSetupScreen : public MasterGridScreen {
    Q_OBJECT
public:
    enum Col { ColXh, ColFjh, ColFjmc, ColFjzt, ColFtlx, ColEdrs, ColSfjf, ColXybxs, ColDybxs, ColBxfy, ColCount };

    explicit TableSetupScreen(QWidget *parent = nullptr);

    QLineEdit *fromBox() const { return from_; }
    QLineEdit *toBox() const { return to_; }
    QComboBox *typeBox() const { return type_; }
    QComboBox *letterBox() const { return letter_; }

    void generate();
    void deleteCurrent();
    void clearAll();

protected:
    int count() const override { return int(rows_.size()); }
    void load() override;
    void appendNew() override;
    void dropRow(int row) override { rows_.removeAt(row); }
    void showRow(int row) override;
    std::optional<QString> storeRow(int row) override;
    // An index at or past the end counts as not stored; the caller must pass 0 or more. A record
    // with iid 0 is new.
    bool isStored(int row) const override { return row < rows_.size() && rows_[row].iid != 0; }
    void flagFlipped(int row, int column, bool value) override;
    void enterAtEnd(int row) override;
    // Entry starts after ColXh.
    int firstColumn() const override { return ColFjh; }
    int lastColumn() const override { return ColBxfy; }

private:
    QList<DiningTableRow> rows_;
    QLineEdit *from_, *to_;
    QComboBox *type_, *letter_;
};
