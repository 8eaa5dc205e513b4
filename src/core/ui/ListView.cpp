/*
 * Builds a read-only table over a caller's model and, after each fill, puts the cursor on the
 * first row and fits the columns.
 */
#include "core/ui/ListView.h"

#include <QAbstractItemModel>
#include <QHeaderView>
#include <QTableView>

QTableView *makeListView(QWidget *parent, QAbstractItemModel *model)
{
    auto *view = new QTableView(parent);
    view->setModel(model);
    view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    view->setSelectionBehavior(QAbstractItemView::SelectRows);
    view->setSelectionMode(QAbstractItemView::SingleSelection);
    // Sizing to contents would read every row of a list that reads on demand.
    view->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // Follows the font: a 16-pixel font height gives rows of 22.
    view->verticalHeader()->setDefaultSectionSize(view->fontMetrics().height() + 6);
    return view;
}

void listFilled(QTableView *view)
{
    // An empty model has no first row to make current.
    if (view->model()->rowCount() > 0) view->setCurrentIndex(view->model()->index(0, 0));
    view->resizeColumnsToContents();
}
