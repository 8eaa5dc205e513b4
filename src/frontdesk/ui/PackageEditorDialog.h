/*
 * Declares the package editor: two grids, each backed by a row list, and the boxes from which the
 * next item is built.
 */
#pragma once

#include "frontdesk/ChargeItems.h"
#include "frontdesk/Packages.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QTableWidget;

// TFormxztc: builds a package item by item from the charge items.
class PackageEditorDialog : public QDialog {
    Q_OBJECT
public:
    explicit PackageEditorDialog(QWidget *parent = nullptr);

    QLineEdit *nameBox() const { return name_; }
    QLineEdit *personsBox() const { return persons_; }
    QLineEdit *commissionBox() const { return commission_; }
    QLineEdit *searchBox() const { return search_; }
    QComboBox *classBox() const { return class_; }
    QLineEdit *priceBox() const { return price_; }
    QLineEdit *quantityBox() const { return quantity_; }
    QTableWidget *itemGrid() const { return items_; }
    QTableWidget *packageGrid() const { return package_; }

    // Refills shown_ and the item grid; false ignores the search box.
    void listItems(bool withSearch);
    // Puts the current item's sale price into an empty price box.
    void takePrice();
    void addCurrent();
    void removeCurrent();
    void showPackage();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    QLineEdit *name_, *persons_, *commission_, *search_, *price_, *quantity_;
    QComboBox *class_;
    QTableWidget *items_, *package_;
    QPushButton *set_;
    // Row r of items_ shows shown_[r]; both must be refilled together.
    QList<ChargeItemRow> shown_;
    // The same pairing for package_, giving removeCurrent() the stored row's iid.
    QList<PackageItemRow> packageItems_;
};
