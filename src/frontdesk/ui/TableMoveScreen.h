#pragma once

#include "core/ui/WorkScreen.h"
#include "frontdesk/TableMoves.h"

class QComboBox;
class QLabel;
class QPushButton;
class QTableWidget;

// TFormhbzh ("合并餐台") and TFormhct ("换餐台"): one occupied table's
// party joins another occupied table, or moves to a free one.
class TableMoveScreen : public WorkScreen {
    Q_OBJECT
public:
    enum class Kind { Merge, Change };
    explicit TableMoveScreen(Kind kind, QWidget *parent = nullptr);

    QComboBox *firstList() const { return first_; }
    QComboBox *secondList() const { return second_; }
    QPushButton *actionButton() const { return action_; }
    QTableWidget *lineGrid() const { return grid_; }
    QLabel *totalCaption() const { return totalCaption_; }
    QLabel *totalValue() const { return total_; }

    void chooseFirst();
    void chooseSecond();
    void act();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // No lines, the lists of occupied and free tables as stored now, nothing chosen.
    void startOver();
    void merge();
    void change();
    // A move is done: tells it and leaves the focus on the first list.
    void moved(const QString &message);
    void clearLines();
    void showLines();

    Kind kind_;
    QComboBox *first_, *second_;
    QPushButton *action_;
    QTableWidget *grid_;
    QLabel *totalCaption_, *total_;
    QString firstFjh_;
    std::optional<QString> secondFjh_;
    QList<TableMoves::MovedLine> lines_;
    bool linesLoaded_ = false;
};
