#pragma once

#include "core/ui/GridCells.h"
#include "core/ui/WorkScreen.h"

#include <QHBoxLayout>
#include <QStringList>
#include <optional>

class QPushButton;
class QTableWidget;

// A register edited in place in a grid, as a data-aware grid over a table
// does: leaving a changed row stores it, check-box cells are stored at once,
// Enter moves to the next cell. Subclasses keep the rows and store them.
class MasterGridScreen : public WorkScreen {
    Q_OBJECT
public:
    struct Column {
        enum Kind { Text, ReadOnly, Check };
        Column(const QString &title = QString(), Kind kind = Text, const QStringList &picks = {}, bool hidden = false)
            : title(title), kind(kind), picks(picks), hidden(hidden)
        {
        }
        QString title;
        Kind kind;
        QStringList picks; // offered values of a text cell (free text still allowed)
        bool hidden;
    };

    QTableWidget *grid() const { return grid_; }
    QPushButton *button(const QString &caption) const;

    // Stores the current row when it holds a change; false when refused. A
    // row the rule finds incomplete (refused without a message) stays with
    // the focus on its first empty cell; any other refused row either stays
    // for correction or has its changes cancelled.
    bool saveCurrent(bool cancelWhenRefused = false);
    // Appends a new row with the register's defaults and moves to it.
    void addRow();
    void reload();

protected:
    MasterGridScreen(const QString &caption, QWidget *parent = nullptr);
    // Builds the grid; call from the subclass constructor.
    void setColumns(const QList<Column> &columns);
    QPushButton *addButton(const QString &caption);
    QHBoxLayout *tools() const { return tools_; }
    void setPicks(int column, const QStringList &picks);

    virtual int count() const = 0;
    virtual void load() = 0;         // reads the rows from the database
    virtual void appendNew() = 0;    // appends a row with the defaults
    virtual void dropRow(int row) = 0; // forgets an unstored row
    virtual void showRow(int row) = 0;
    // Reads the row's cells into the stored row and stores it; a refusal's
    // text (empty: without a message) when refused.
    virtual std::optional<QString> storeRow(int row) = 0;
    virtual bool isStored(int row) const = 0;
    virtual void flagFlipped(int row, int column, bool value) { Q_UNUSED(row) Q_UNUSED(column) Q_UNUSED(value) }
    // Enter in the last column.
    virtual void enterAtEnd(int row) { Q_UNUSED(row) }
    virtual int firstColumn() const = 0;
    virtual int lastColumn() const = 0;

    // Shows a cell and remembers it as shown (core/ui/GridCells).
    void setText(int row, int column, const QString &text);
    // A figure (an amount, a price, a count): on the right, as in every list.
    void setFigure(int row, int column, const QString &text);
    // Reads a cell into a field of the row only when the user changed it; a
    // number that does not read throws TypedNumberError naming the column.
    template <class T> void take(int row, int column, T &field) const { GridCells::take(grid_, row, column, field); }
    void setCheck(int row, int column, bool value);
    // Shows the row as the subclass now holds it, dropping the user's
    // changes: another workstation changed it and the save was refused.
    void showStored(int row);
    QString text(int row, int column) const;
    bool checked(int row, int column) const;

    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The refusal, already shown (empty: refused without a message); nullopt when stored.
    std::optional<QString> post(int row);
    void focusEmptyCell(int row);
    void flip(int row, int column);

    QTableWidget *grid_ = nullptr;
    QHBoxLayout *tools_;
    QList<Column> columns_;
    QList<QPushButton *> buttons_;
    int dirtyRow_ = -1;
    bool loading_ = false;
};
