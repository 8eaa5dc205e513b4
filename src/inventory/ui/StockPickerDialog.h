#pragma once

#include "inventory/Goods.h"

#include <QDialog>
#include <functional>
#include <optional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormdckcxx ("商品资料查询"): picks one stock row, searched by code, name,
// model or pinyin within a branch.
class StockPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit StockPickerDialog(const QList<StockRow> &rows, QWidget *parent = nullptr);

    // The treatment charging's road: the caller's search of `typed` in
    // `branch`; no row shows "没有查询到您需要的记录" and gives nothing, else the
    // dialog opens and gives the row current when it closes with "确定".
    static std::optional<StockRow> pick(QWidget *parent, const QString &typed, const QString &branch);

    std::optional<StockRow> current() const;
    void runSearch();
    // How to read on when the grid is scrolled to its last row.
    void setMore(std::function<QList<StockRow>(const StockRow &last)> more);

    QLineEdit *searchBox() const { return search_; }
    QComboBox *branchBox() const { return branch_; }
    QPushButton *searchButton() const { return searchButton_; }
    QPushButton *okButton() const { return ok_; }
    QTableWidget *grid() const { return grid_; }

private:
    void fill(const Goods::StockPage &page);
    void append(const QList<StockRow> &rows);
    void readOn();
    QList<StockRow> rows_;
    std::function<QList<StockRow>(const StockRow &last)> more_;
    QLineEdit *search_;
    QComboBox *branch_;
    QPushButton *searchButton_;
    QPushButton *ok_;
    QTableWidget *grid_;
};
