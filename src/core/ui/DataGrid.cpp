#include "core/ui/DataGrid.h"

#include "core/HeaderRoles.h"
#include "core/Money.h"
#include "core/spreadsheet/ModelSheet.h"
#include "core/ui/GridCells.h"

#include <QApplication>
#include <QDateTime>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QResizeEvent>
#include <QHash>
#include <QSet>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>

namespace {
class WheelFilter : public QObject {
public:
    explicit WheelFilter(QTableWidget *grid) : QObject(grid), grid_(grid) {}
    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() != QEvent::Wheel || !grid_->hasFocus()) return false;
        const int dy = static_cast<QWheelEvent *>(e)->angleDelta().y();
        const int r = grid_->currentRow() + (dy > 0 ? -1 : 1);
        if (r >= 0 && r < grid_->rowCount()) grid_->setCurrentCell(r, std::max(0, grid_->currentColumn()));
        return true;
    }

private:
    QTableWidget *grid_;
};
}

namespace DataGrid {

namespace {
const char *const WrappedTitles = "velmoraWrappedTitles";

// The narrowest width that holds `title` in two lines.
int twoLineWidth(const QFontMetrics &fm, const QString &title)
{
    int best = fm.horizontalAdvance(title);
    for (int i = 1; i < title.size(); ++i)
        best = std::min(best, std::max(fm.horizontalAdvance(title.left(i)), fm.horizontalAdvance(title.mid(i))));
    return best;
}

// The width a column's cells need, without its title.
struct ContentPeek : QTableView {
    static int width(const QTableView *grid, int column)
    {
        int (QTableView::*hint)(int) const = &ContentPeek::sizeHintForColumn;
        return (grid->*hint)(column);
    }
};

// A column of figures: its title says so, or its cells are right-aligned as money.
bool holdsFigures(const QTableView *grid, int column)
{
    const QAbstractItemModel *m = grid->model();
    if (m->headerData(column, Qt::Horizontal, HeaderRoles::NumberColumn).toBool()) return true;
    return m->rowCount() > 0
           && (m->index(0, column).data(Qt::TextAlignmentRole).value<Qt::Alignment>() & Qt::AlignRight);
}

// The width a column of figures needs for its widest figure in any row, not
// only the rows a size hint looks at. Figures of one length differ only in
// their digits and marks, so the rows are compared by length and only the
// longest figures' shapes (every digit drawn as the widest digit) are
// measured.
int widestFigure(const QTableView *grid, int column)
{
    const QAbstractItemModel *m = grid->model();
    qsizetype longest = 0;
    int longestRow = -1;
    QSet<QString> shapes;
    for (int r = 0, rows = m->rowCount(); r < rows; ++r) {
        QString t = m->index(r, column).data().toString();
        if (t.size() < longest || t.isEmpty()) continue;
        if (t.size() > longest) {
            longest = t.size();
            longestRow = r;
            shapes.clear();
        }
        if (shapes.size() >= 16) continue;
        for (QChar &ch : t)
            if (ch.isDigit()) ch = u'0';
        shapes.insert(t);
    }
    if (longestRow < 0) return 0;
    const QModelIndex at = m->index(longestRow, column);
    QFont font = grid->font();
    if (const QVariant f = at.data(Qt::FontRole); f.isValid()) font = f.value<QFont>();
    const QFontMetrics fm(font);
    QChar widestDigit = u'0';
    for (QChar d = u'0'; d <= u'9'; d = QChar(d.unicode() + 1))
        if (fm.horizontalAdvance(d) > fm.horizontalAdvance(widestDigit)) widestDigit = d;
    int widest = 0;
    for (QString shape : shapes)
        widest = std::max(widest, fm.horizontalAdvance(shape.replace(u'0', widestDigit)));
    // The cell's margins as the row's own hint has them.
    const int shown = fm.horizontalAdvance(at.data().toString());
    const int hint = grid->sizeHintForIndex(at).width();
    return widest + std::max(0, hint - shown) + (grid->showGrid() ? 1 : 0);
}

// The width a column's cells need, without its title: a figure whole in any row.
int contentWidth(const QTableView *grid, int column)
{
    const int peek = ContentPeek::width(grid, column);
    return holdsFigures(grid, column) ? std::max(peek, widestFigure(grid, column)) : peek;
}

void wrapTitles(QHeaderView *h, bool wrap)
{
    if (h->property(WrappedTitles).toBool() == wrap) return;
    h->setProperty(WrappedTitles, wrap);
    const Qt::Alignment a = h->defaultAlignment();
    if (!wrap) {
        h->setDefaultAlignment(a & ~Qt::Alignment(Qt::TextWordWrap));
        h->setMinimumHeight(0);
        return;
    }
    const int oneLine = h->sizeHint().height();
    h->setDefaultAlignment(a | Qt::Alignment(Qt::TextWordWrap));
    h->setMinimumHeight(oneLine + h->fontMetrics().lineSpacing());
}

// The width a column's title needs. Qt keeps room for a sort arrow in every
// title while arrows are shown, but one is drawn only in the sorted column.
int titleWidth(QHeaderView *h, int column)
{
    if (!h->isSortIndicatorShown() || h->sortIndicatorSection() == column) return h->sectionSizeHint(column);
    h->setSortIndicatorShown(false);
    const int width = h->sectionSizeHint(column);
    h->setSortIndicatorShown(true);
    return width;
}

void sizeColumns(QTableView *grid, int cap, int keep)
{
    QHeaderView *h = grid->horizontalHeader();
    if (!h || h->sectionResizeMode(0) == QHeaderView::Stretch) return;
    const bool stretchLast = h->stretchLastSection();
    h->setStretchLastSection(false);
    int total = 0;
    QList<int> sized;
    QHash<int, int> content; // by column
    QSet<int> figures;
    for (int c = 0; c < h->count(); ++c) {
        if (grid->isColumnHidden(c)) continue;
        if (h->sectionResizeMode(c) == QHeaderView::Interactive && c != keep) {
            const int title = h->isHidden() ? 0 : titleWidth(h, c);
            // A figure is never cut: the cap is for texts.
            const int cells = content[c] = contentWidth(grid, c);
            const bool figure = holdsFigures(grid, c);
            if (figure) figures.insert(c);
            grid->setColumnWidth(c, std::max(std::min(cap, std::max(cells, title)), figure ? cells : 0));
            sized << c;
        }
        total += grid->columnWidth(c);
    }
    // Too wide together for the grid: titles take two lines, so a column
    // whose title is wider than its values gives up that width and the last
    // columns come into view.
    const bool wrap = grid->isVisible() && total > grid->viewport()->width();
    wrapTitles(h, wrap);
    if (wrap) {
        QFont bold = h->font();
        bold.setBold(true); // a title may be drawn bold; sized for that
        const QFontMetrics fm(bold);
        const int margin = h->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, h);
        QList<std::pair<int, int>> narrower; // width given up, column
        for (int c : sized) {
            const QString title = grid->model()->headerData(c, Qt::Horizontal).toString();
            // Just the room of the two lines, so that the title breaks in the middle.
            int need = twoLineWidth(fm, title) + 2 * margin + 2;
            if (h->isSortIndicatorShown() && h->sortIndicatorSection() == c) need += h->height() / 2 + 2 * margin;
            const int narrow = std::max({content[c], need, h->minimumSectionSize()});
            const int saved = grid->columnWidth(c) - std::max(std::min(cap, narrow), figures.contains(c) ? content[c] : 0);
            if (saved > 0) narrower.append({saved, c});
        }
        // The titles that give up most first, until the columns fit.
        std::sort(narrower.begin(), narrower.end(), std::greater<>());
        for (const auto &[saved, c] : narrower) {
            if (total <= grid->viewport()->width()) break;
            grid->setColumnWidth(c, grid->columnWidth(c) - saved);
            total -= saved;
        }
    }
    h->setStretchLastSection(stretchLast);
}

constexpr int RowRole = Qt::UserRole + 1;
const char *const PendingName = "velmoraPendingRows";
// Set on a grid while a fill is still making its rows: sized once they are all there.
const char *const Filling = "velmoraFilling";

// Watches the grid's model; a fill emits many signals, the sizing runs once
// when control is back in the event loop.
class ColumnSizer : public QObject {
public:
    explicit ColumnSizer(QTableView *grid) : QObject(grid), grid_(grid)
    {
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] {
            if (!grid_ || grid_->property(Filling).toBool()) return;
            // Not the column the user types into: it would jump under the
            // caret. Once the focus leaves that editor (Enter opens the next
            // cell's) the column fits what was typed.
            const int editing = editedColumn();
            if (editing >= 0 && !waiting_) {
                waiting_ = true;
                connect(qApp, &QApplication::focusChanged, this, [this] {
                    waiting_ = false;
                    timer_.start();
                }, Qt::SingleShotConnection);
            }
            sizeColumns(grid_, 320, editing);
        });
        watch();
        // A grid that narrows or widens may need its titles wrapped or no longer.
        grid->viewport()->installEventFilter(this);
    }

    bool eventFilter(QObject *, QEvent *e) override
    {
        if (e->type() == QEvent::Resize) {
            const auto *r = static_cast<QResizeEvent *>(e);
            if (r->size().width() != r->oldSize().width() && !fitsUnwrapped(r->size().width())) timer_.start();
        }
        return false;
    }

    // Sized just now: a pass still pending would size the same rows again.
    void cancel() { timer_.stop(); }

    void watch()
    {
        QAbstractItemModel *m = grid_->model();
        if (!m || m == model_) return;
        if (model_) disconnect(model_, nullptr, this, nullptr);
        model_ = m;
        const auto later = [this] { timer_.start(); };
        connect(m, &QAbstractItemModel::modelReset, this, later);
        connect(m, &QAbstractItemModel::rowsInserted, this, later);
        connect(m, &QAbstractItemModel::layoutChanged, this, later);
        connect(m, &QAbstractItemModel::dataChanged, this, later);
        connect(m, &QAbstractItemModel::headerDataChanged, this, later);
        timer_.start();
    }

private:
    // Columns that fit without wrapped titles keep their widths at any wider
    // or narrower grid: sizing them again would come to the same widths.
    bool fitsUnwrapped(int width) const
    {
        const QHeaderView *h = grid_->horizontalHeader();
        if (!h || h->property(WrappedTitles).toBool()) return false;
        int total = 0;
        for (int c = 0; c < h->count(); ++c)
            if (!grid_->isColumnHidden(c)) total += grid_->columnWidth(c);
        return total <= width;
    }

    // The column whose editor has the focus; -1 when none.
    int editedColumn() const
    {
        QWidget *w = QApplication::focusWidget();
        if (!w || !grid_->viewport()->isAncestorOf(w)) return -1;
        while (w->parentWidget() != grid_->viewport()) w = w->parentWidget();
        const QModelIndex at = grid_->indexAt(w->geometry().topLeft() + QPoint(1, 1));
        return at.isValid() ? at.column() : grid_->currentIndex().column();
    }

    QPointer<QTableView> grid_;
    QPointer<QAbstractItemModel> model_;
    QTimer timer_;
    bool waiting_ = false;
};

class GridWatcher : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject *o, QEvent *e) override
    {
        if (e->type() == QEvent::Show || e->type() == QEvent::Polish)
            if (auto *grid = qobject_cast<QTableView *>(o)) {
                // Tab and Shift+Tab leave a grid; its cells move with the arrows.
                grid->setTabKeyNavigation(false);
                keepColumnsSized(grid);
                GridCells::useCellEditors(grid);
            }
        return false;
    }
};

// Found by name: the sizer has no meta-object of its own for findChild to tell it apart.
const char *const SizerName = "velmoraColumnSizer";

ColumnSizer *sizerOf(const QTableView *grid)
{
    return static_cast<ColumnSizer *>(grid->findChild<QObject *>(QLatin1String(SizerName), Qt::FindDirectChildrenOnly));
}
} // namespace

void sizeColumnsToContent(QTableView *grid, int cap)
{
    sizeColumns(grid, cap, -1);
    if (ColumnSizer *sizer = sizerOf(grid)) sizer->cancel();
}

void keepColumnsSized(QTableView *grid)
{
    if (ColumnSizer *sizer = sizerOf(grid)) {
        sizer->watch();
        return;
    }
    (new ColumnSizer(grid))->setObjectName(QLatin1String(SizerName));
}

void keepEveryGridSized(QApplication &app)
{
    app.installEventFilter(new GridWatcher(&app));
}

QTableWidget *make(QWidget *parent, const QList<Column> &columns)
{
    auto *grid = new QTableWidget(0, int(columns.size()), parent);
    QStringList titles;
    for (const Column &c : columns) titles << c.title;
    grid->setHorizontalHeaderLabels(titles);
    for (int c = 0; c < columns.size(); ++c)
        grid->horizontalHeaderItem(c)->setData(ModelSheet::NumberColumnRole, columns[c].number);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // Rows keep the query's order until a column title is clicked.
    grid->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    grid->setSortingEnabled(true);
    keepColumnsSized(grid);
    return grid;
}

namespace {

enum class Shown : char { AsText, Quantity, Amount, UnitPrice };

void makeRows(QTableWidget *grid, const QStringList &fields, const QList<Shown> &shown, const QList<QVariantMap> &rows,
              int from, int to)
{
    for (int r = from; r < to; ++r)
        for (int c = 0; c < fields.size(); ++c) {
            const QVariant v = rows[r].value(fields[c]);
            // A time from the server reads as the clinic writes it, not in Qt's "T" form.
            const QString text = v.isNull()                            ? QString()
                                 : v.typeId() == QMetaType::QDateTime ? v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                                       : v.toString();
            QTableWidgetItem *item = shown[c] == Shown::Amount      ? GridCells::moneyItem(text)
                                     : shown[c] == Shown::UnitPrice ? GridCells::priceItem(text)
                                                                    : new QTableWidgetItem(text);
            // A quantity lines up with the figures beside it.
            if (shown[c] == Shown::Quantity) GridCells::alignAsMoney(item);
            if (c == 0) item->setData(RowRole, rows[r]);
            grid->setItem(r, c, item);
        }
}

// Made at once: more than a screenful. A longer list makes the rest a batch
// each turn of the event loop, so a month of bills shows at once and the
// screen answers while the rest arrives.
constexpr int FirstRows = 200;
constexpr int MoreRows = 500;

// The rows of a long fill still to be made. Sorting waits for them: a click on
// a title first makes the rest, then sorts.
class PendingRows : public QObject {
public:
    PendingRows(QTableWidget *grid, int count, int next, std::function<void(int, int)> make, bool sortable)
        : QObject(grid), grid_(grid), make_(std::move(make)), count_(count), next_(next), sortable_(sortable)
    {
        setObjectName(QLatin1String(PendingName));
        grid->setProperty(Filling, true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, [this] { step(MoreRows); });
        timer_.start();
        if (sortable)
            connect(grid->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
                QTableWidget *g = grid_;
                finish();
                g->sortByColumn(section, Qt::AscendingOrder);
            });
    }
    void finish() { step(INT_MAX); }
    // A new fill replaces these rows.
    void drop()
    {
        done_ = true;
        timer_.stop();
        setObjectName(QString());
        deleteLater();
        grid_->setProperty(Filling, false);
    }

private:
    void step(int most)
    {
        if (done_) return;
        const int to = int(std::min<qint64>(count_, qint64(next_) + most));
        make_(next_, to);
        next_ = to;
        if (next_ < count_) return;
        drop();
        if (sortable_) grid_->setSortingEnabled(true);
        sizeColumnsToContent(grid_);
    }

    QTableWidget *grid_;
    std::function<void(int, int)> make_;
    int count_, next_;
    bool sortable_;
    QTimer timer_;
    bool done_ = false;
};

PendingRows *pendingRows(QTableWidget *grid)
{
    return static_cast<PendingRows *>(grid->findChild<QObject *>(QLatin1String(PendingName), Qt::FindDirectChildrenOnly));
}

} // namespace

void fillRows(QTableWidget *grid, int count, const std::function<void(int, int)> &make, bool sortable)
{
    if (PendingRows *p = pendingRows(grid)) p->drop();
    grid->setSortingEnabled(false);
    grid->clearContents();
    grid->setRowCount(count);
    const int first = std::min(count, FirstRows);
    make(0, first);
    if (first < count) new PendingRows(grid, count, first, make, sortable);
    else if (sortable) grid->setSortingEnabled(true);
}

void fill(QTableWidget *grid, const QList<Column> &columns, const QList<QVariantMap> &rows)
{
    QStringList fields;
    QList<Shown> shown;
    for (const Column &c : columns) {
        fields << c.field.toLower();
        shown << (c.unitPrice ? Shown::UnitPrice
                  : c.money   ? Shown::Amount
                  : c.number  ? Shown::Quantity
                              : Shown::AsText);
    }
    fillRows(grid, int(rows.size()),
             [grid, fields, shown, rows](int from, int to) { makeRows(grid, fields, shown, rows, from, to); }, true);
    sizeColumnsToContent(grid);
    if (!rows.isEmpty()) grid->setCurrentCell(0, 0);
}

void complete(QTableWidget *grid)
{
    if (PendingRows *p = pendingRows(grid)) p->finish();
}

QVariantMap rowAt(QTableWidget *grid, int r)
{
    if (r < 0 || r >= grid->rowCount() || !grid->item(r, 0)) return {};
    return grid->item(r, 0)->data(RowRole).toMap();
}

bool selectByKey(QTableWidget *grid, const QString &field, const QString &key)
{
    if (key.isEmpty()) return false;
    complete(grid);
    for (int r = 0; r < grid->rowCount(); ++r)
        if (rowAt(grid, r).value(field).toString().startsWith(key, Qt::CaseInsensitive)) {
            grid->setCurrentCell(r, 0);
            return true;
        }
    return false;
}

void installWheelMovesRow(QTableWidget *grid)
{
    grid->viewport()->installEventFilter(new WheelFilter(grid));
}

}
