#pragma once

#include "inventory/Goods.h"

#include <QDialog>
#include <functional>
#include <optional>

class CategoryPanel;
class QCheckBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormdcspkvq ("商品资料查询"): picks one goods record, or several through
// this workstation's marks. The grid starts with the caller's records;
// a category click, a search or the editor's save replace them.
class GoodsPickerDialog : public QDialog {
    Q_OBJECT
public:
    // Grid columns by index; callers may hide the prices.
    enum ColumnIndex { MarkColumn = 0, SalePriceColumn = 5, PurchasePriceColumn = 6 };

    // `source` gives the caller's first list (and that list again after a
    // save, while it is still the one shown), whole or its first page.
    explicit GoodsPickerDialog(const std::function<QList<GoodsRecord>()> &source, QWidget *parent = nullptr);
    explicit GoodsPickerDialog(const std::function<Goods::GoodsPage()> &source, QWidget *parent = nullptr);

    // "新增" and "修改" for the stock-document editors' browsing.
    void showEditButtons(bool shown);
    // Browsing only: "返回" instead of "选择" and "取消".
    void showReturnOnly();
    void hideColumn(int index);

    // The record of the current row.
    std::optional<GoodsRecord> current() const;
    // The listed records, the pages not yet shown too, with the marks as stored now.
    QList<GoodsRecord> listed() const;

    // One record: the current row after "选择".
    static std::optional<GoodsRecord> pickOne(QWidget *parent, const std::function<Goods::GoodsPage()> &source);
    // Several: the listed records marked after "选择"; "至少要钩先一条记录！"
    // and nothing when no record is marked. `clearMarks` unmarks every record first.
    static std::optional<QList<GoodsRecord>> pickMarked(QWidget *parent, const std::function<Goods::GoodsPage()> &source,
                                                        bool clearMarks);

    QLineEdit *searchBox() const { return search_; }
    QPushButton *searchButton() const { return searchButton_; }
    QCheckBox *selectAll() const { return all_; }
    QLineEdit *stockBox() const { return stock_; }
    QPushButton *chooseButton() const { return choose_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *editButton() const { return edit_; }
    QPushButton *returnButton() const { return return_; }
    QTableWidget *grid() const { return grid_; }
    CategoryPanel *categories() const { return panel_; }

    void runSearch();
    void choose();

private:
    void list(const std::function<Goods::GoodsPage()> &source);
    void reload();
    void readOn();
    void showStock();

    std::function<Goods::GoodsPage()> source_;
    QList<GoodsRecord> rows_;
    std::function<QList<GoodsRecord>(const GoodsRecord &last)> more_;
    QLineEdit *search_;
    QPushButton *searchButton_;
    QCheckBox *all_;
    QLineEdit *stock_;
    QPushButton *choose_;
    QPushButton *cancel_;
    QPushButton *add_;
    QPushButton *edit_;
    QPushButton *return_;
    CategoryPanel *panel_;
    QTableWidget *grid_;
};
