/*
 * Builds grid cells from stored figures and texts, reads back the cells a user changed, and
 * supplies the editors used to change them. An item from shownItem carries its first text under a
 * role of its own; edited compares the present text with that, and the take overloads touch their
 * field only when the two differ. Money items carry two texts instead, one to show and one for the
 * edit role. The delegates let an editor grow past its cell and commit it on Enter or Tab before
 * the grid acts on the key.
 */
#include "core/ui/GridCells.h"

#include "core/GridMoney.h"
#include "core/TypedNumber.h"

#include <QTableWidget>

namespace GridCells {

namespace {
constexpr int ShownRole = Qt::UserRole + 73;

QString title(const QTableWidget *grid, int column)
{
    const QTableWidgetItem *h = grid->horizontalHeaderItem(column);
    return h ? h->text() : QString();
}

// The base class keeps one value for the display and edit roles, so the second text needs a field
// and an override of data. Writing to the item later changes only the shown text; exported_ stays
// as constructed.
class MoneyItem : public QTableWidgetItem {
public:
    MoneyItem(const QString &shown, const QString &exported)
        : QTableWidgetItem(shown, UserType), exported_(exported)
    {
        setTextAlignment(GridMoney::alignment);
    }
    QVariant data(int role) const override
    {
        return role == Qt::EditRole ? QVariant(exported_) : QTableWidgetItem::data(role);
    }
    // Without this a copy made through clone would be a plain item and lose exported_.
    QTableWidgetItem *clone() const override { return new MoneyItem(*this); }

private:
    QString exported_;
};
}

QTableWidgetItem *shownItem(const QString &text)
{
    auto *item = new QTableWidgetItem(text);
    // Kept untrimmed, as edited trims both sides when it compares.
    item->setData(ShownRole, text);
    return item;
}

QString moneyText(Money exact)
{
    return GridMoney::text(exact);
}

QString priceText(Money exact)
{
    return exact.shownPrice();
}

void alignAsMoney(QTableWidgetItem *item)
{
    if (item) item->setTextAlignment(GridMoney::alignment);
}

QTableWidgetItem *moneyItem(const QString &stored)
{
    return new MoneyItem(GridMoney::text(stored), Money::plainDbText(stored));
}

QTableWidgetItem *moneyItem(const QString &stored, const QString &exported)
{
    return new MoneyItem(GridMoney::text(stored), exported);
}

QTableWidgetItem *priceItem(const QString &stored)
{
    const QString shown = GridMoney::priceText(stored);
    // One text for both roles, so an export matches the screen to the last decimal.
    return new MoneyItem(shown, shown);
}

// Works only on items already in the grid: call it after the rows are filled. Cells without an
// item are passed over by the overload for a single item.
void alignAsMoney(QTableWidget *grid, std::initializer_list<int> columns)
{
    for (int r = 0; r < grid->rowCount(); ++r)
        for (int c : columns) alignAsMoney(grid->item(r, c));
}

bool edited(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    // An item that never got ShownRole compares with an empty string, so it counts as edited once
    // it holds text other than blanks.
    return item && item->text().trimmed() != item->data(ShownRole).toString().trimmed();
}

QString text(const QTableWidget *grid, int row, int column)
{
    const QTableWidgetItem *item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

void take(const QTableWidget *grid, int row, int column, QString &field)
{
    if (edited(grid, row, column)) field = text(grid, row, column);
}

void take(const QTableWidget *grid, int row, int column, Money &field)
{
    // The reader throws before the assignment happens, so a text that does not read leaves the
    // field as it was.
    if (edited(grid, row, column)) field = ReadTypedMoney(text(grid, row, column), title(grid, column));
}

void take(const QTableWidget *grid, int row, int column, std::optional<Money> &field)
{
    if (!edited(grid, row, column)) return;
    const QString t = text(grid, row, column);
    // Clearing a cell is an edit of its own: "12.50" emptied gives nullopt, while a cell that was
    // empty from the start returned above and keeps the field.
    field = t.isEmpty() ? std::nullopt : std::optional<Money>(ReadTypedMoney(t, title(grid, column)));
}

void take(const QTableWidget *grid, int row, int column, int &field)
{
    if (edited(grid, row, column)) field = ReadTypedInteger(text(grid, row, column), title(grid, column));
}

void take(const QTableWidget *grid, int row, int column, std::optional<int> &field)
{
    if (!edited(grid, row, column)) return;
    const QString t = text(grid, row, column);
    field = t.isEmpty() ? std::nullopt : std::optional<int>(ReadTypedInteger(t, title(grid, column)));
}

void take(const QTableWidget *grid, int row, int column, std::optional<double> &field)
{
    if (!edited(grid, row, column)) return;
    const QString t = text(grid, row, column);
    field = t.isEmpty() ? std::nullopt : std::optional<double>(ReadTypedNumber(t, title(grid, column)));
}

}

#include <QAbstractItemView>
#include <QCoreApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextEdit>

namespace {

// The width a box needs for its text, never narrower than its cell nor
// wider than the room right of the cell.
void growToText(QWidget *editor)
{
    // Set by updateEditorGeometry. Until then it reads as 0, and the editor has no cell width to
    // grow from.
    const int cell = editor->property("velmoraCellWidth").toInt();
    if (cell <= 0) return;
    QString text;
    if (auto *e = qobject_cast<QLineEdit *>(editor)) text = e->text();
    else if (auto *c = qobject_cast<QComboBox *>(editor)) text = c->currentText();
    else return;
    // Room for the frame and caret, and for the arrow of a drop-down.
    int need = editor->fontMetrics().horizontalAdvance(text + QStringLiteral("MM"));
    if (qobject_cast<QComboBox *>(editor)) need += editor->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 8;
    int room = cell;
    // At least the cell's width, because std::clamp needs its lower bound not above the upper.
    // With a cell of 60 at x 300 in a view 400 wide, room is 100: a need of 80 gives 80, one of
    // 150 gives 100.
    if (QWidget *view = editor->parentWidget()) room = std::max(cell, view->width() - editor->x());
    editor->resize(std::clamp(need, cell, room), editor->height());
}

// Resizes on each change of text, so the editor also shrinks back towards its cell when text is
// deleted.
void followText(QWidget *editor)
{
    if (auto *e = qobject_cast<QLineEdit *>(editor))
        QObject::connect(e, &QLineEdit::textChanged, editor, [editor] { growToText(editor); });
    else if (auto *c = qobject_cast<QComboBox *>(editor))
        QObject::connect(c, &QComboBox::currentTextChanged, editor, [editor] { growToText(editor); });
}

} // namespace

QWidget *CellDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    if (editor) followText(editor);
    return editor;
}

void CellDelegate::updateEditorGeometry(QWidget *editor, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    QStyledItemDelegate::updateEditorGeometry(editor, option, index);
    // Recorded between the stock layout and the growing: taken after growToText, a widened editor
    // would become the new minimum and never shrink back.
    editor->setProperty("velmoraCellWidth", editor->width());
    growToText(editor);
}

bool CellDelegate::eventFilter(QObject *object, QEvent *event)
{
    // Multi-line editors are left to the stock handling, since Enter is text to them.
    auto *editor = qobject_cast<QWidget *>(object);
    if (editor && event->type() == QEvent::KeyPress && !qobject_cast<QTextEdit *>(editor)
        && !qobject_cast<QPlainTextEdit *>(editor)) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // The key goes on to the grid, which may move to the next cell.
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            return false;
        }
        // Tab leaves the grid from an open cell too, what was typed kept.
        if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
            // A cell editor's parent is the view's viewport, and the viewport's parent is the
            // view.
            auto *view = qobject_cast<QAbstractItemView *>(editor->parentWidget() ? editor->parentWidget()->parentWidget() : nullptr);
            // Where Tab walks from cell to cell, the stock delegate's handling is the right one.
            if (!view || view->tabKeyNavigation()) return QStyledItemDelegate::eventFilter(object, event);
            const auto *k = static_cast<QKeyEvent *>(event);
            QKeyEvent again(QEvent::KeyPress, k->key(), k->modifiers());
            emit commitData(editor);
            emit closeEditor(editor, QAbstractItemDelegate::NoHint);
            QCoreApplication::sendEvent(view, &again);
            // The view has had its copy of the key; returning false would deliver Tab a second
            // time.
            return true;
        }
    }
    return QStyledItemDelegate::eventFilter(object, event);
}

// Does not go through CellDelegate::createEditor, so it hooks up followText itself. The list is
// widened after the entries are added because widenList measures them.
QWidget *PickDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &, const QModelIndex &) const
{
    auto *box = new QComboBox(parent);
    box->setEditable(true);
    box->addItems(picks_);
    GridCells::widenList(box);
    followText(box);
    return box;
}

void PickDelegate::setEditorData(QWidget *editor, const QModelIndex &index) const
{
    // The box is editable, so a value that is not among the picks still appears. The cast relies
    // on createEditor above.
    static_cast<QComboBox *>(editor)->setCurrentText(index.data().toString());
}

void PickDelegate::setModelData(QWidget *editor, QAbstractItemModel *model, const QModelIndex &index) const
{
    model->setData(index, static_cast<QComboBox *>(editor)->currentText());
}

namespace GridCells {

void widenList(QComboBox *box)
{
    int widest = 0;
    const QFontMetrics fm = box->view()->fontMetrics();
    for (int i = 0; i < box->count(); ++i) widest = std::max(widest, fm.horizontalAdvance(box->itemText(i)));
    // Room for both frame edges, a scroll bar and some padding: with a frame of 1 and a bar of 17
    // this is 43, so a longest entry of 200 gives 243. Entries added later need another call.
    const int frame = 2 * box->view()->frameWidth() + box->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 24;
    box->view()->setMinimumWidth(widest + frame);
}

void useCellEditors(QAbstractItemView *grid)
{
    // Compares the exact class, so a grid with a derived delegate keeps it and a second call
    // changes nothing. A derived delegate must have Q_OBJECT to be told apart from the stock one.
    if (grid->itemDelegate() && grid->itemDelegate()->metaObject() != &QStyledItemDelegate::staticMetaObject) return;
    QAbstractItemDelegate *old = grid->itemDelegate();
    grid->setItemDelegate(new CellDelegate(grid));
    // A view does not own its delegate, so the old one is removed only if it was a child of this
    // grid; it might serve other views otherwise.
    if (old && old->parent() == grid) old->deleteLater();
}

}
