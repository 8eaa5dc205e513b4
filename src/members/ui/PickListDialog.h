#pragma once

#include "core/db/Rows.h"
#include "members/PickLists.h"

#include <QDialog>
#include <functional>
#include <optional>

class QLineEdit;
class QPushButton;
class QTableWidget;

// The modal pick lists over members (TFormdcfy), medical records (TFormdcblr)
// and stock phrases (TFormdcdz): the caller's rows in a grid, a search of the
// dialog's own, and "确定"/"取消".
class PickListDialog : public QDialog {
    Q_OBJECT
public:
    struct Column {
        QString field; // empty: the row number "序号"
        QString title;
    };
    struct Kind {
        QString title;
        QString searchLabel;
        QList<Column> columns;
        std::function<PickLists::Page(const QString &typed)> search;
        bool wheelMovesRow = true;
        bool withSearchAndCancel = true;
    };

    // The rows after the first page are read as the grid scrolls down to them.
    PickListDialog(const Kind &kind, const PickLists::Page &rows, QWidget *parent = nullptr);

    static Kind members();
    static Kind records();
    static Kind phrases();
    // TFormczkhcx: the cards a top-up look-up found; no search, no cancel.
    static Kind cardsForTopUp();

    // The caller's protocol: no row shows `noRowMessage` and gives nothing, one
    // row is taken at once, several open the dialog and give the chosen row
    // when it closes with "确定".
    static std::optional<Row> pick(QWidget *parent, const Kind &kind, const PickLists::Page &rows, const QString &noRowMessage);

    QLineEdit *searchBox() const { return search_; }
    QPushButton *searchButton() const { return searchButton_; }
    QPushButton *okButton() const { return ok_; }
    QPushButton *cancelButton() const { return cancel_; }
    QTableWidget *grid() const { return grid_; }
    // The row current in the grid, when there is one.
    std::optional<Row> chosen() const;
    void runSearch();
    // A double click or Enter: "确定" when there are rows.
    void chooseCurrent();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void fill(const PickLists::Page &page);
    void append(const Rows &rows);
    // The next page, once the grid shows its last row.
    void readOn();

    Kind kind_;
    Rows rows_;
    std::function<Rows(const Row &last)> more_;
    QLineEdit *search_;
    QPushButton *searchButton_;
    QPushButton *ok_;
    QPushButton *cancel_;
    QTableWidget *grid_;
};
