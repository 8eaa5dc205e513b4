#pragma once

#include "frontdesk/OrderEntry.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTableWidget;
class QTableWidgetItem;

// TFormxhjz "录入消费数据": the open lines of one table, with the item
// picker, returns, gifts, packages, the kitchen flags and the pre-checkout
// bill.
class OrderEntryDialog : public QDialog {
    Q_OBJECT
public:
    // The line grid's columns.
    enum LineColumn { ColXh, ColXmmcbz, ColDw, ColSl, ColYfhdj, ColXsje, ColDyf, ColKwsm, ColFwy, ColCzy, LineColumns };

    // `caption`: the board tile's caption; `total` the table's amount.
    OrderEntryDialog(const QString &fjh, const QString &caption, Money total, QWidget *parent = nullptr);

    QLineEdit *searchBox() const { return search_; }
    QLineEdit *quantityBox() const { return quantity_; }
    QComboBox *categoryBox() const { return category_; }
    QTableWidget *itemGrid() const { return items_; }
    QTableWidget *lineGrid() const { return lines_; }
    QLabel *totalLabel() const { return total_; }
    QMenu *lineMenu() const { return menu_; }
    const QList<ConsumptionLine> &shownLines() const { return shownLines_; }
    const QList<ChargeItemChoice> &shownItems() const { return shownItems_; }

    void searchItems();
    void chooseCategory();
    void addCurrentItem();
    void deleteLine(int row);
    void returnCurrent();
    void giftCurrent();
    void orderPackage();
    void editOpening();
    void printPreCheckout();
    void sendToKitchen();
    void sendLineToKitchen();
    void allowKitchenReprint();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void showItems(const QList<ChargeItemChoice> &items);
    // Reloads the lines, the cursor on the last one, and the total.
    void reloadLines();
    void storeEdit(QTableWidgetItem *item);
    // The current line, or nullptr without lines.
    const ConsumptionLine *currentLine() const;
    // The refusal of a table that is no longer occupied or that a cashier
    // chose; true when refused.
    bool refusedNow();
    void clearBoxes();

    QString fjh_, label_;
    QLineEdit *search_, *quantity_;
    QComboBox *category_;
    QTableWidget *items_, *lines_;
    QLabel *total_;
    QPushButton *add_;
    QMenu *menu_;
    QList<ChargeItemChoice> shownItems_;
    QList<ConsumptionLine> shownLines_;
    bool filling_ = false;
};
