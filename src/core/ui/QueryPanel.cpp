/*
 * Builds the parts of a query form from Qt layouts. Captioned boxes in a grid go through put,
 * which gives a pair two neighbouring columns, and the other grid functions count their columns by
 * that. No state is kept between calls; a layout returned by line or buttons has no parent until
 * the caller sets it on a widget or adds it to another layout.
 */
#include "core/ui/QueryPanel.h"

#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace QueryPanel {

void put(QGridLayout *grid, const QString &caption, QWidget *box, int line, int column)
{
    grid->addWidget(new QLabel(caption, grid->parentWidget()), line, column);
    grid->addWidget(box, line, column + 1);
}

void putTogether(QGridLayout *grid, const QList<QWidget *> &controls, int line, int column, int span)
{
    auto *l = new QHBoxLayout;
    for (QWidget *w : controls) l->addWidget(w);
    l->addStretch();
    grid->addLayout(l, line, column, 1, span);
}

void putDateRange(QGridLayout *grid, DateBox *from, DateBox *to, int line, int column, const QString &caption)
{
    put(grid, caption, from, line, column);
    put(grid, QStringLiteral("到"), to, line, column + 2);
}

int addFields(QGridLayout *grid, const QList<Field> &fields, int perLine, int firstLine)
{
    for (int i = 0; i < fields.size(); ++i)
        put(grid, fields[i].caption, fields[i].box, firstLine + i / perLine, (i % perLine) * 2);
    return firstLine + int((fields.size() + perLine - 1) / perLine);
}

QGroupBox *conditions(QWidget *parent, const QList<Field> &fields, int perLine, QGridLayout **grid)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), parent);
    auto *g = new QGridLayout(box);
    addFields(g, fields, perLine);
    if (grid) *grid = g;
    return box;
}

QHBoxLayout *line(QWidget *parent, const QList<Field> &fields, const QList<QPushButton *> &buttons)
{
    auto *l = new QHBoxLayout;
    for (const Field &f : fields) {
        l->addWidget(new QLabel(f.caption, parent));
        l->addWidget(f.box);
    }
    for (QPushButton *b : buttons) l->addWidget(b);
    l->addStretch();
    return l;
}

QHBoxLayout *buttons(QWidget *parent, const QList<QPushButton *> &buttons, const QString &hint)
{
    auto *l = new QHBoxLayout;
    for (QPushButton *b : buttons) l->addWidget(b);
    if (!hint.isEmpty()) l->addWidget(new QLabel(hint, parent));
    l->addStretch();
    return l;
}

QList<QPushButton *> addActions(QWidget *owner, QBoxLayout *line, const QList<Action> &actions)
{
    QList<QPushButton *> made;
    for (const Action &a : actions) {
        auto *b = new QPushButton(a.caption, owner);
        line->addWidget(b);
        // The lambda holds its own copy of the action, so `actions` may go after the call; with
        // `owner` as context the connection ends when `owner` is destroyed.
        QObject::connect(b, &QPushButton::clicked, owner, [owner, run = a.run] { guarded(owner, run); });
        made << b;
    }
    return made;
}

QString clickQueryFirst()
{
    return QStringLiteral("提示：请先点击“查询”按钮！");
}

void setLastDays(DateBox *from, DateBox *to, int daysBack)
{
    // Both ends count: 6 days back spans seven days, 0 only today.
    from->setDate(QDate::currentDate().addDays(-daysBack));
    to->setDate(QDate::currentDate());
}

}
