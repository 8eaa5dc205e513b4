#pragma once

class QAbstractItemModel;
class QTableView;
class QWidget;

// A read-only grid over a long list's model (db::RowsModel): whole rows
// selected, rows kept in the model's order, columns sized to the first rows.
QTableView *makeListView(QWidget *parent, QAbstractItemModel *model);
// After a new fill: the first row current and the columns sized to what shows.
void listFilled(QTableView *view);
