/*
 * Declares the package overview screen, with one list behind each of its two grids.
 */
#pragma once

#include "core/ui/WorkScreen.h"
#include "frontdesk/Packages.h"

class QTableWidget;

// TFormtcsz: the packages and their items.
class PackagesScreen : public WorkScreen {
    Q_OBJECT
public:
    explicit PackagesScreen(QWidget *parent = nullptr);

    QTableWidget *packageGrid() const { return packages_; }
    QTableWidget *itemGrid() const { return items_; }

    void reload();
    void showItems(int packageRow);
    void openEditor();
    void deletePackage();
    void deleteItem();

private:
    QTableWidget *packages_, *items_;
    QList<PackageRow> rows_;
    QList<PackageItemRow> itemRows_;
    // Name of the package whose items are in itemRows_; empty after reload() until a package is
    // shown.
    QString shownPackage_;
};
