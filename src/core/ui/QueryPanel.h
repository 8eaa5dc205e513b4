#pragma once

#include <QList>
#include <QString>
#include <functional>

class DateBox;
class QBoxLayout;
class QGridLayout;
class QGroupBox;
class QHBoxLayout;
class QPushButton;
class QWidget;

// The query panel above a list: captioned condition boxes, a date range and
// the line of "查询", "打印", "导出", "返回" buttons.
namespace QueryPanel {

struct Field {
    QString caption;
    QWidget *box;
};

// The caption at (line, column), its box beside it.
void put(QGridLayout *grid, const QString &caption, QWidget *box, int line, int column);
// Controls that belong together (a choice of radio buttons) side by side from
// (line, column) over `span` cells, so the grid's wide columns never part them.
void putTogether(QGridLayout *grid, const QList<QWidget *> &controls, int line, int column, int span);
// `caption` from "到" to, on four cells from (line, column) on.
void putDateRange(QGridLayout *grid, DateBox *from, DateBox *to, int line, int column,
                  const QString &caption = QStringLiteral("日期从"));
// Puts the fields into `grid` as caption and box, `perLine` pairs to a line,
// from line `firstLine` on; returns the first line left free.
int addFields(QGridLayout *grid, const QList<Field> &fields, int perLine, int firstLine = 0);
// A "查询条件" group holding the fields `perLine` to a line; `grid` gets its
// layout for the caller's extra rows.
QGroupBox *conditions(QWidget *parent, const QList<Field> &fields, int perLine, QGridLayout **grid = nullptr);
// One line: the captioned boxes, then the buttons, then empty room.
QHBoxLayout *line(QWidget *parent, const QList<Field> &fields, const QList<QPushButton *> &buttons = {});
// The buttons, then `hint` when given, then empty room.
QHBoxLayout *buttons(QWidget *parent, const QList<QPushButton *> &buttons, const QString &hint = {});
struct Action {
    QString caption;
    std::function<void()> run;
};
// A button an action, added to `line`; a click runs the action with its
// errors shown over `owner`.
QList<QPushButton *> addActions(QWidget *owner, QBoxLayout *line, const QList<Action> &actions);
// The hint beside the buttons of the screens that load nothing until asked.
QString clickQueryFirst();

// From `daysBack` days ago to today.
void setLastDays(DateBox *from, DateBox *to, int daysBack);

}
