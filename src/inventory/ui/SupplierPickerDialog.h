#pragma once

#include "inventory/Suppliers.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormdcgyskvq ("供货商信息"): picks one supplier among the caller's rows.
class SupplierPickerDialog : public QDialog {
    Q_OBJECT
public:
    explicit SupplierPickerDialog(const QList<Supplier> &rows, QWidget *parent = nullptr);

    // "新增" and "修改" (the stock-in editor's "先添加供货商").
    void showEditButtons(bool shown);
    void showReturnOnly();

    // The callers' road: `typed` searched (every supplier for empty text);
    // no row gives nothing, one row is taken at once, several open the dialog
    // and give the current row after "选择".
    static std::optional<Supplier> pick(QWidget *parent, const QString &typed, bool withEditButtons = false);

    std::optional<Supplier> current() const;
    void runSearch();

    QLineEdit *searchBox() const { return search_; }
    QPushButton *searchButton() const { return searchButton_; }
    QPushButton *chooseButton() const { return choose_; }
    QPushButton *cancelButton() const { return cancel_; }
    QPushButton *addButton() const { return add_; }
    QPushButton *editButton() const { return edit_; }
    QPushButton *returnButton() const { return return_; }
    QTableWidget *grid() const { return grid_; }

private:
    void fill(const QList<Supplier> &rows);
    QList<Supplier> rows_;
    QLineEdit *search_;
    QPushButton *searchButton_;
    QPushButton *choose_;
    QPushButton *cancel_;
    QPushButton *add_;
    QPushButton *edit_;
    QPushButton *return_;
    QTableWidget *grid_;
};
