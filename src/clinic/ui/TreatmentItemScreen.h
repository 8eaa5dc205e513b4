/*
 * Declares the item list screen and the dialog that edits one item for it. The screen keeps the
 * loaded rows beside the grid that shows them; the dialog turns its boxes into a TreatmentItem and
 * reports a stored one through saved().
 */
#pragma once

#include "core/ui/WorkScreen.h"
#include "core/db/Rows.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
// item() returns this by value, so a caller needs the struct's full definition, not just this
// declaration.
struct TreatmentItem;

// TFormxzyp (add, "新增") and TFormxgyp (modify, "修改"): one item's boxes.
class TreatmentItemDialog : public QDialog {
    Q_OBJECT
public:
    enum class Mode { Add, Modify };
    explicit TreatmentItemDialog(Mode mode, QWidget *parent = nullptr);

    void fillCategories();
    void setItem(const Row &row);
    TreatmentItem item() const;
    void save();

    QComboBox *categoryBox() const { return category_; }
    QLineEdit *nameBox() const { return name_; }
    QLineEdit *usageBox() const { return usage_; }
    QLineEdit *pinyinBox() const { return pinyin_; }
    QComboBox *discountBox() const { return discount_; }
    QLineEdit *priceBox() const { return price_; }
    QPushButton *saveButton() const { return save_; }

signals:
    // An item was stored; the list reloads.
    void saved();

private:
    // Set in the constructor; decides whether save() adds or modifies.
    Mode mode_;
    QComboBox *category_;
    QLineEdit *name_;
    QLineEdit *usage_;
    QLineEdit *pinyin_;
    QComboBox *discount_;
    QLineEdit *price_;
    QPushButton *save_;
};

// TFormypcx "药品信息治疗信息管理".
class TreatmentItemScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit TreatmentItemScreen(QWidget *parent = nullptr);

    QLineEdit *searchBox() const { return search_; }
    QTableWidget *grid() const { return grid_; }
    QLabel *countLabel() const { return count_; }
    QPushButton *button(const QString &caption) const;

    void runQuery();
    void addItems();
    void modifyCurrent();
    void deleteCurrent();
    void exportGrid();

private:
    QLineEdit *search_;
    QTableWidget *grid_;
    QLabel *count_;
    // Same order as the grid's rows; an index taken from the grid is used here.
    Rows rows_;
};
