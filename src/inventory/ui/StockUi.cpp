#include "inventory/ui/StockUi.h"

#include "core/Session.h"
#include "core/db/Database.h"
#include "core/db/Query.h"

#include <QComboBox>
#include <QEvent>
#include <QHeaderView>
#include <QLabel>
#include <QStatusBar>
#include <QTableWidget>

namespace StockUi {

namespace {
constexpr int RowRole = Qt::UserRole + 1;
}

QTableWidget *makeGrid(QWidget *parent, const QList<Column> &columns)
{
    auto *grid = new QTableWidget(0, int(columns.size()), parent);
    QStringList titles;
    for (const Column &c : columns) titles << c.title;
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows keep the query's order until a column title is clicked.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->setSortingEnabled(true);
    return grid;
}

void fillGrid(QTableWidget *grid, const QList<Column> &columns, const QList<QVariantMap> &rows)
{
    grid->setSortingEnabled(false);
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r)
        for (int c = 0; c < columns.size(); ++c) {
            const QVariant v = rows[r].value(columns[c].field.toLower());
            auto *item = new QTableWidgetItem(v.isNull() ? QString() : v.toString());
            if (c == 0) item->setData(RowRole, rows[r]);
            grid->setItem(r, c, item);
        }
    grid->setSortingEnabled(true);
    if (!rows.isEmpty()) grid->setCurrentCell(0, 0);
}

QVariantMap rowAt(QTableWidget *grid, int r)
{
    if (r < 0 || r >= grid->rowCount() || !grid->item(r, 0)) return {};
    return grid->item(r, 0)->data(RowRole).toMap();
}

bool selectByKey(QTableWidget *grid, const QString &field, const QString &key)
{
    if (key.isEmpty()) return false;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (rowAt(grid, r).value(field).toString().startsWith(key, Qt::CaseInsensitive)) {
            grid->setCurrentCell(r, 0);
            return true;
        }
    return false;
}

void fillBranches(QComboBox *box, db::Database &server, bool withAll)
{
    box->clear();
    const QString all = QStringLiteral("所有");
    if (withAll) box->addItem(all);
    db::Query q(server, QStringLiteral("select fdmc from x_fdmcb order by ") +
                            server.dialect().orderByText(QStringLiteral("fdmc")));
    q.exec();
    while (q.next()) {
        const QString b = q.text(QStringLiteral("fdmc"));
        // The branch table holds "所有" itself; it is listed once, or not at all.
        if (b == all || box->findText(b) >= 0) continue;
        box->addItem(b);
    }
    const QString mine = Session::current().OperatorBranch;
    box->setEditable(true);
    box->setCurrentText(mine);
    box->setEnabled(mine == all);
}

void fillOperators(QComboBox *box, db::Database &server)
{
    box->clear();
    box->setEditable(true);
    box->addItem(QStringLiteral("所有"));
    db::Query q(server, QStringLiteral("select loginuser from userk order by ") +
                            server.dialect().orderByText(QStringLiteral("loginuser")));
    q.exec();
    while (q.next()) box->addItem(q.text(QStringLiteral("loginuser")));
    box->setCurrentText(QStringLiteral("所有"));
}

namespace {
class FocusButton : public QObject {
public:
    FocusButton(QWidget *box, QWidget *button) : QObject(box), box_(box), button_(button)
    {
        button->setFocusPolicy(Qt::NoFocus);
        button->hide();
        box->installEventFilter(this);
    }
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (o == box_ && e->type() == QEvent::FocusIn) button_->show();
        else if (o == box_ && e->type() == QEvent::FocusOut) button_->hide();
        return QObject::eventFilter(o, e);
    }

private:
    QWidget *box_;
    QWidget *button_;
};
}

void showWhileFocused(QWidget *box, QWidget *button)
{
    new FocusButton(box, button);
}

QString &selectedDocumentKey()
{
    static QString key;
    return key;
}

QList<QLabel *> addStatusPairs(QStatusBar *bar, const QStringList &captions)
{
    QList<QLabel *> values;
    for (const QString &c : captions) {
        bar->addWidget(new QLabel(c, bar));
        auto *v = new QLabel(QStringLiteral("0"), bar);
        v->setMinimumWidth(80);
        bar->addWidget(v);
        values << v;
    }
    return values;
}

} // namespace StockUi
