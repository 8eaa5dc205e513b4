#include "members/ui/CardUi.h"

#include "core/Money.h"
#include "core/spreadsheet/Export2Excel.h"
#include "core/spreadsheet/SheetText.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"

#include <optional>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QStatusBar>
#include <QTableWidget>

namespace CardUi {

QLineEdit *passwordBox(QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setEchoMode(QLineEdit::Password);
    return e;
}

void show(QWidget *parent, const CardNotice &n)
{
    Prompt::get().message(parent, n.title, n.text, Prompt::Icon::Information);
}

QTableWidget *makeGrid(QWidget *parent, const QList<Column> &columns)
{
    auto *g = new QTableWidget(parent);
    g->setColumnCount(int(columns.size()));
    QStringList titles;
    for (const Column &c : columns) titles << c.title;
    g->setHorizontalHeaderLabels(titles);
    for (int i = 0; i < columns.size(); ++i) g->setColumnHidden(i, columns[i].hidden);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    return g;
}

void fillGrid(QTableWidget *grid, const QList<Column> &columns, const Rows &rows)
{
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c)
        {
            const QString v = rows[r].value(columns[c].field.toLower());
            const bool money = columns[c].money && !v.isEmpty();
            grid->setItem(r, c, new QTableWidgetItem(money ? Money::fromDbText(v).toPlainString() : v));
        }
    if (!rows.isEmpty()) grid->setCurrentCell(0, 0);
}

QList<QLabel *> addStatusPairs(QStatusBar *bar, const QStringList &captions)
{
    QList<QLabel *> values;
    for (const QString &c : captions) {
        auto *caption = new QLabel(c, bar);
        auto *value = new QLabel(bar);
        value->setMinimumWidth(100);
        bar->addWidget(caption);
        bar->addWidget(value);
        values << value;
    }
    return values;
}

void exportRows(QWidget *parent, const QList<QStringList> &rows, const QString &name, const QString &waitText)
{
    const QString chosen =
        Prompt::get().saveFileName(parent, QStringLiteral("另存为"), name, QStringLiteral("Excel文件(*.xls)"));
    if (chosen.isEmpty()) return;
    bool replaced = false;
    {
        std::optional<PleaseWait> wait;
        if (!waitText.isEmpty()) wait.emplace(waitText);
        replaced = ExportRowsToXls(rows, chosen + QStringLiteral(".xls"));
    }
    Prompt::info(parent, SheetText::withReplacedNote(QStringLiteral("数据已经导出"), replaced));
}

}
