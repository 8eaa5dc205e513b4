/*
 * Takes orders for one table: the upper grid offers charge items, the lower one shows the table's
 * open lines. Both grids mirror a list by row index, shownItems_ and shownLines_, and the actions
 * look up their item or line there. Most changes go to the server and are followed by reloadLines,
 * which reads lines and total afresh, while an edit typed into a cell rereads only its own line.
 * Button, menu and signal handlers run inside guarded, and filling_ keeps the program's own cell
 * changes from being stored as user edits.
 */
#include "frontdesk/ui/OrderEntryDialog.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/CommonUi.h"
#include "core/ui/GridCells.h"
#include "core/ui/Prompt.h"
#include "frontdesk/ConsumptionLine.h"
#include "frontdesk/LineChanges.h"
#include "frontdesk/PreCheckoutBillLayout.h"
#include "frontdesk/TableBoard.h"
#include "frontdesk/ui/GiftDialog.h"
#include "frontdesk/ui/PackageDialog.h"
#include "frontdesk/ui/ReturnDialog.h"
#include "frontdesk/ui/OpeningEditDialog.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <stdexcept>

namespace {

QTableWidget *orderGrid(QWidget *parent, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->verticalHeader()->setDefaultSectionSize(22);
    return g;
}

// The database column behind each editable column of the line grid.
QString editColumn(int column)
{
    // The empty default doubles as the read-only mark: reloadLines takes the editable flag from
    // such columns and storeEdit ignores them. Quantity, price and amount are therefore closed to
    // typing.
    switch (column) {
    case OrderEntryDialog::ColXmmcbz: return QStringLiteral("xmmcbz");
    case OrderEntryDialog::ColDw: return QStringLiteral("dw");
    case OrderEntryDialog::ColCzy: return QStringLiteral("Czy");
    case OrderEntryDialog::ColDyf: return QStringLiteral("Dyf");
    case OrderEntryDialog::ColKwsm: return QStringLiteral("Kwsm");
    case OrderEntryDialog::ColFwy: return QStringLiteral("Fwy");
    default: return QString();
    }
}

// The print's left margin as stored: a value that is not a whole number
// stops the print.
int leftMargin()
{
    const QString text = Settings::instance().PrintLeftMargin;
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // An empty setting ends here as well, since toInt clears ok for it. The exception leaves
    // printPreCheckout before the bill is read.
    if (!ok) throw std::runtime_error(QStringLiteral("“%1”不是有效的整数").arg(text).toStdString());
    return v;
}

QString quantityText(double v)
{
    return QString::number(v, 'g', 15);
}

// The order must match LineColumn, because reloadLines and storeEdit use the position in this list
// as the grid column. A new column needs its place in the enum, here and in the header titles.
QStringList lineCells(const ConsumptionLine &line)
{
    return {QString::number(line.xh),   line.xmmcbz,
            line.dw,                    quantityText(line.Sl),
            GridCells::priceText(line.Yfhdj), GridCells::moneyText(line.Xsje),
            line.Dyf,                   line.Kwsm,
            line.Fwy,                   line.Czy};
}

} // namespace

OrderEntryDialog::OrderEntryDialog(const QString &fjh, const QString &caption, Money total, QWidget *parent)
    : QDialog(parent), fjh_(fjh), label_(caption)
{
    setWindowTitle(QStringLiteral("录入消费数据"));
    // With only the title hint given, the window asks for no close button; the return button, its
    // F5 key and the Escape handling of QDialog lead out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    resize(1000, 680);

    search_ = new QLineEdit(this);
    quantity_ = new QLineEdit(this);
    installNumericKeyFilter(quantity_);
    selectAllOnFocus(quantity_);
    category_ = new QComboBox(this);
    add_ = new QPushButton(QStringLiteral("添加"), this);
    items_ = orderGrid(this, {QStringLiteral("检索码"), QStringLiteral("项目名称"), QStringLiteral("销售单价"), QStringLiteral("单位")});
    items_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    items_->setToolTip(QStringLiteral("双击可以新增消费"));
    auto *picker = new QGroupBox(QStringLiteral("消费项目清单"), this);
    auto *p = new QGridLayout(picker);
    p->addWidget(new QLabel(QStringLiteral("拼音检索码/名称"), picker), 0, 0);
    p->addWidget(search_, 0, 1);
    p->addWidget(new QLabel(QStringLiteral("消费数量"), picker), 0, 2);
    p->addWidget(quantity_, 0, 3);
    p->addWidget(new QLabel(QStringLiteral("查看类别"), picker), 0, 4);
    p->addWidget(category_, 0, 5);
    p->addWidget(add_, 0, 6);
    p->addWidget(items_, 1, 0, 1, 7);
    p->addWidget(new QLabel(QStringLiteral("提示：双击网络中一条记录可以新增消费"), picker), 2, 0, 1, 7);

    lines_ = orderGrid(this, {QStringLiteral("序号"), QStringLiteral("项目名称"), QStringLiteral("单位"), QStringLiteral("数量"),
                         QStringLiteral("单价"), QStringLiteral("消费金额"), QStringLiteral("打印否"), QStringLiteral("口味说明"),
                         QStringLiteral("服务员"), QStringLiteral("操作员")});
    // A double click deletes; typing edits the open columns in place.
    lines_->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                            QAbstractItemView::SelectedClicked);
    lines_->setToolTip(QStringLiteral("双击可以删除一条记录"));
    lines_->setContextMenuPolicy(Qt::CustomContextMenu);
    total_ = new QLabel(total.shown(), this);
    auto *linesBox = new QGroupBox(caption + QStringLiteral("->消费清单"), this);
    auto *l = new QVBoxLayout(linesBox);
    l->addWidget(lines_);
    auto *foot = new QHBoxLayout;
    foot->addWidget(new QLabel(QStringLiteral("提示：双击删除一条记录,右键可设置重新打印到厨部"), linesBox));
    foot->addStretch();
    foot->addWidget(new QLabel(QStringLiteral("合计金额："), linesBox));
    foot->addWidget(total_);
    l->addLayout(foot);

    struct Action {
        const char *caption;
        Qt::Key key;
        void (OrderEntryDialog::*run)();
    };
    // A null run marks the entry that closes the dialog instead of calling a method.
    const Action actions[] = {
        {"修改客人信息", Qt::Key_F2, &OrderEntryDialog::editOpening},
        {"退单(F3)", Qt::Key_F3, &OrderEntryDialog::returnCurrent},
        {"套餐(F4)", Qt::Key_F4, &OrderEntryDialog::orderPackage},
        {"赠送(F6)", Qt::Key_F6, &OrderEntryDialog::giftCurrent},
        {"结帐前打印(F7)", Qt::Key_F7, &OrderEntryDialog::printPreCheckout},
        {"返回(F5)", Qt::Key_F5, nullptr},
        {"厨部打印(F9)", Qt::Key_F9, &OrderEntryDialog::sendToKitchen},
    };
    auto *buttons = new QHBoxLayout;
    for (const Action &a : actions) {
        auto *b = new QPushButton(QString::fromUtf8(a.caption), this);
        // Push buttons in a dialog are auto-default unless told otherwise, and Enter could then
        // set off one of these actions. Only add_ keeps that role.
        b->setAutoDefault(false);
        buttons->addWidget(b);
        // Copied out of the table because the lambda outlives the local actions array.
        auto run = a.run;
        if (run) connect(b, &QPushButton::clicked, this, [this, run] { guarded(this, [this, run] { (this->*run)(); }); });
        else connect(b, &QPushButton::clicked, this, &QDialog::reject);
        // The key clicks the button rather than calling the method, so keyboard and mouse share
        // one guarded path.
        connect(new QShortcut(QKeySequence(a.key), this), &QShortcut::activated, b, &QPushButton::click);
    }
    add_->setAutoDefault(true);

    menu_ = new QMenu(this);
    connect(menu_->addAction(QStringLiteral("设置允许重新打印到厨部")), &QAction::triggered, this,
            [this] { guarded(this, [this] { allowKitchenReprint(); }); });
    connect(menu_->addAction(QStringLiteral("厨部打印")), &QAction::triggered, this,
            [this] { guarded(this, [this] { sendToKitchen(); }); });
    connect(menu_->addAction(QStringLiteral("单条厨部打印")), &QAction::triggered, this,
            [this] { guarded(this, [this] { sendLineToKitchen(); }); });
    // A scroll area reports this position in viewport coordinates, so it is the viewport that must
    // map it; mapping from the grid itself would shift the menu by the headers.
    connect(lines_, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { menu_->popup(lines_->viewport()->mapToGlobal(at)); });

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(picker, 2);
    layout->addWidget(linesBox, 3);
    layout->addLayout(buttons);

    // Qt calls the filter installed last first. On quantity_ this dialog therefore puts in the
    // default 1 before the filter from selectAllOnFocus selects the text; installing them the
    // other way round would leave nothing to select.
    for (QWidget *w : std::initializer_list<QWidget *>{search_, quantity_, items_, lines_}) w->installEventFilter(this);
    connect(search_, &QLineEdit::textChanged, this, [this] { guarded(this, [this] { searchItems(); }); });
    // The activated signal comes only from a choice by the user, so filling the box below does not
    // trigger a query.
    connect(category_, &QComboBox::activated, this, [this] { guarded(this, [this] { chooseCategory(); }); });
    connect(add_, &QPushButton::clicked, this, [this] { guarded(this, [this] { addCurrentItem(); }); });
    connect(items_, &QTableWidget::cellDoubleClicked, this, [this] { guarded(this, [this] { addCurrentItem(); }); });
    connect(lines_, &QTableWidget::cellDoubleClicked, this,
            [this](int row) { guarded(this, [this, row] { deleteLine(row); }); });
    connect(lines_, &QTableWidget::itemChanged, this,
            [this](QTableWidgetItem *item) { guarded(this, [this, item] { storeEdit(item); }); });

    // The categories come first because searchItems reads the box's current text. This runs after
    // the connections are made, so reloadLines relies on filling_ to keep storeEdit quiet.
    guarded(this, [this] {
        category_->addItem(OrderEntry::AllCategories);
        category_->addItems(OrderEntry::categories(server()));
        category_->setCurrentIndex(0);
        reloadLines();
        searchItems();
    });
    search_->setFocus();
}

// Keeps shownItems_ and the grid rows in step: row r is items[r], which addCurrentItem depends on.
// The first row becomes current, so Enter can order the top match without any further selection.
void OrderEntryDialog::showItems(const QList<ChargeItemChoice> &items)
{
    shownItems_ = items;
    items_->setRowCount(int(items.size()));
    for (int r = 0; r < items.size(); ++r) {
        const ChargeItemChoice &i = items[r];
        const QStringList cells{i.Pyjsm, i.xmmc, GridCells::priceText(i.yhhdj), i.dw};
        for (int c = 0; c < cells.size(); ++c) items_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    GridCells::alignAsMoney(items_, {2});
    if (!items.isEmpty()) items_->setCurrentCell(0, 1);
    items_->resizeColumnsToContents();
}

void OrderEntryDialog::searchItems()
{
    showItems(OrderEntry::items(server(), search_->text().trimmed(), category_->currentText()));
}

// Leaves the search text out of the query, unlike searchItems. The next change in the search box
// applies text and category together again.
void OrderEntryDialog::chooseCategory()
{
    showItems(OrderEntry::items(server(), QString(), category_->currentText()));
}

void OrderEntryDialog::reloadLines()
{
    shownLines_ = OpenLines::ofTable(server(), fjh_);
    // Setting cells emits itemChanged just as typing does. Without the flag, each cell filled here
    // would be sent to the server as an edit.
    filling_ = true;
    lines_->setRowCount(int(shownLines_.size()));
    for (int r = 0; r < shownLines_.size(); ++r) {
        const ConsumptionLine &line = shownLines_[r];
        const QStringList cells = lineCells(line);
        const QColor ink = line.stands() ? QColor(96, 89, 74) : QColor(Qt::red);
        for (int c = 0; c < cells.size(); ++c) {
            auto *item = new QTableWidgetItem(cells[c]);
            item->setForeground(ink);
            // The item name is also locked on lines that returnCurrent and giftCurrent would
            // refuse; the other open columns stay editable on them.
            if (editColumn(c).isEmpty() || (c == ColXmmcbz && LineChanges::refuseReturnOrGift(line)))
                item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            if (c == ColXh) {
                item->setForeground(QColor(128, 0, 128));
                item->setBackground(QColor(Qt::lightGray));
            }
            lines_->setItem(r, c, item);
        }
    }
    GridCells::alignAsMoney(lines_, {ColYfhdj, ColXsje});
    filling_ = false;
    // The user's former row is not restored, so after a reload the current-line actions apply to
    // the last line until another is picked.
    if (!shownLines_.isEmpty()) lines_->setCurrentCell(int(shownLines_.size()) - 1, ColXmmcbz);
    lines_->resizeColumnsToContents();
    total_->setText(TableBoard::amount(server(), fjh_).shown());
}

// The pointer leads into shownLines_ and is dead once reloadLines replaces that list, so callers
// must finish with it first. An empty grid has current row -1 and gives nullptr.
const ConsumptionLine *OrderEntryDialog::currentLine() const
{
    const int r = lines_->currentRow();
    return r >= 0 && r < shownLines_.size() ? &shownLines_[r] : nullptr;
}

// Asks the server on each call instead of relying on what the dialog showed at opening. It shows
// the message itself, so callers simply return on true.
bool OrderEntryDialog::refusedNow()
{
    // Told before a line dialog opens; the change itself checks again under its lock.
    const std::optional<TableRow> table = TableBoard::table(server(), fjh_);
    QString refusal;
    // The order matters: the row must exist before its status is read, and the checkout choice is
    // queried only for an occupied table.
    if (!table) refusal = OrderEntry::TableGone;
    else if (table->fjzt != TableStatus::Occupied) refusal = OrderEntry::notOccupied(table->fjzt);
    else if (TableBoard::isChosen(server(), fjh_)) refusal = OrderEntry::ChosenForCheckout;
    if (refusal.isEmpty()) return false;
    Prompt::info(this, refusal);
    return true;
}

// Clearing a search box that held text emits textChanged, which runs searchItems and lists the
// items again. The emptied quantity gets its 1 back at the next focus.
void OrderEntryDialog::clearBoxes()
{
    search_->clear();
    quantity_->clear();
    search_->setFocus();
}

void OrderEntryDialog::addCurrentItem()
{
    // Whatever happens, the boxes are ready for the next item afterwards.
    struct Clear {
        // A destructor covers the early returns and a thrown exception alike, and runs only after
        // the quantity text has been used in a message.
        OrderEntryDialog *d;
        ~Clear() { d->clearBoxes(); }
    } clear{this};
    // A double click on an item can arrive without the quantity box ever having had the focus, so
    // the default is needed here too.
    if (quantity_->text().trimmed().isEmpty()) quantity_->setText(QStringLiteral("1"));
    const int r = items_->currentRow();
    if (shownItems_.isEmpty() || r < 0 || r >= shownItems_.size()) {
        // Called only for its message; with no item chosen there is nothing to add whatever it
        // returns.
        refusedNow();
        return;
    }
    const std::optional<double> quantity = OrderEntry::quantity(quantity_->text());
    if (!quantity) {
        Prompt::info(this, QStringLiteral("“%1”不是有效的数值").arg(quantity_->text()));
        return;
    }
    // There is no refusedNow before this call: a table that can't take the order is reported
    // through the refusal returned here.
    if (const auto refusal = OrderEntry::addLine(server(), fjh_, label_, shownItems_[r], *quantity,
                                                 {Session::current().OperatorName, QDateTime::currentDateTime()})) {
        Prompt::info(this, *refusal);
        return;
    }
    reloadLines();
}

void OrderEntryDialog::deleteLine(int row)
{
    if (refusedNow() || row < 0 || row >= shownLines_.size()) return;
    // A copy, so the iid deleted is that of the line named in the question, even if shownLines_
    // were refilled meanwhile.
    const ConsumptionLine line = shownLines_[row];
    if (!Prompt::ask(this, QStringLiteral("您确定要删除项目名称为：") + line.Xmmc + QStringLiteral("的记录吗？"))) return;
    // The lines are read again after a refusal too, so the grid shows what the server now holds.
    if (const auto refusal = OrderEntry::deleteLine(server(), fjh_, line.iid)) Prompt::info(this, *refusal);
    reloadLines();
}

// Checks the table first, then the line, and opens the dialog only when both pass. The reload
// follows however the dialog was closed, and giftCurrent keeps the same order.
void OrderEntryDialog::returnCurrent()
{
    if (refusedNow()) return;
    const ConsumptionLine *line = currentLine();
    if (!line) return;
    if (const auto refusal = LineChanges::refuseReturnOrGift(*line)) {
        Prompt::info(this, *refusal);
        return;
    }
    ReturnDialog dialog(*line, this);
    runDialog(dialog);
    reloadLines();
}

void OrderEntryDialog::giftCurrent()
{
    if (refusedNow()) return;
    const ConsumptionLine *line = currentLine();
    if (!line) return;
    if (const auto refusal = LineChanges::refuseReturnOrGift(*line)) {
        Prompt::info(this, *refusal);
        return;
    }
    GiftDialog dialog(*line, this);
    runDialog(dialog);
    reloadLines();
}

// Needs no current line, so a package can be ordered for a table whose list is still empty.
void OrderEntryDialog::orderPackage()
{
    if (refusedNow()) return;
    PackageDialog dialog(fjh_, this);
    runDialog(dialog);
    reloadLines();
}

void OrderEntryDialog::editOpening()
{
    // Read anew so that the form starts from the present values rather than those from when this
    // dialog opened.
    const std::optional<TableRow> table = TableBoard::table(server(), fjh_);
    if (!table) return;
    OpeningEditDialog dialog(*table, this);
    runDialog(dialog);
}

void OrderEntryDialog::printPreCheckout()
{
    // Read first, so that a bad setting stops the print before any query for the bill.
    const int margin = leftMargin();
    const std::unique_ptr<PreCheckoutBillLayout> bill = PreCheckoutBillLayout::forTable(server(), fjh_, margin);
    if (!bill) {
        Prompt::info(this, OrderEntry::NothingToPrint);
        return;
    }
    report::ReportOutput::preview(this, *bill);
}

// Works on the whole table whichever line is current; sendLineToKitchen is the one that takes the
// current line.
void OrderEntryDialog::sendToKitchen()
{
    if (const auto refusal = OrderEntry::sendToKitchen(server(), fjh_)) Prompt::info(this, *refusal);
    reloadLines();
}

void OrderEntryDialog::sendLineToKitchen()
{
    const ConsumptionLine *line = currentLine();
    if (!line) return;
    if (const auto refusal = OrderEntry::sendLineToKitchen(server(), *line)) {
        Prompt::info(this, *refusal);
        return;
    }
    reloadLines();
}

// Although offered in the line menu, this applies to the whole table: only fjh_ is passed on, not
// the current line.
void OrderEntryDialog::allowKitchenReprint()
{
    if (!Prompt::ask(this, QStringLiteral("您确定要设置为重新打印到厨部吗？"))) return;
    OrderEntry::allowKitchenReprint(server(), fjh_);
    reloadLines();
}

void OrderEntryDialog::storeEdit(QTableWidgetItem *item)
{
    if (filling_ || !item) return;
    const int r = item->row();
    const QString column = editColumn(item->column());
    if (column.isEmpty() || r < 0 || r >= shownLines_.size()) return;
    // A reference, so the line read back replaces the entry in shownLines_ and later actions see
    // the stored values.
    ConsumptionLine &line = shownLines_[r];
    // Sends one field of one line: an edit in the third column, ColDw, arrives as column dw with
    // the cell's text, addressed by the line's iid.
    const auto refusal = OrderEntry::editLine(server(), line.iid, column, item->text());
    if (!refusal) {
        if (auto stored = OpenLines::byIid(server(), line.iid)) line = *stored;
    }
    // The row shows what is stored, each value in its column: the line read
    // back, or the old value after a refusal.
    filling_ = true;
    const QStringList cells = lineCells(line);
    for (int c = 0; c < cells.size(); ++c)
        if (QTableWidgetItem *cell = lines_->item(r, c)) cell->setText(cells[c]);
    filling_ = false;
    // Told last, when the old values are back in the row and filling_ is cleared again.
    if (refusal) Prompt::info(this, *refusal);
}

bool OrderEntryDialog::eventFilter(QObject *o, QEvent *e)
{
    // The default quantity, selected by the shared filter so a typed one replaces it.
    if (e->type() == QEvent::FocusIn && o == quantity_ && quantity_->text().isEmpty()) quantity_->setText(QStringLiteral("1"));
    if (e->type() != QEvent::KeyPress) return QDialog::eventFilter(o, e);
    const int key = static_cast<QKeyEvent *>(e)->key();
    const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
    // Enter leads from the search text to the quantity and on to the add button, where a further
    // Enter orders. Returning true keeps the key from also reaching the default button.
    if (o == search_ && enter) {
        quantity_->setFocus();
        quantity_->selectAll();
        return true;
    }
    if (o == quantity_ && enter) {
        add_->setFocus();
        return true;
    }
    // The order list leaves Enter to no one: the dialog's default button
    // would order the chosen item again.
    if (o == lines_ && enter) return true;
    if (o == items_ && enter) {
        if (!shownItems_.isEmpty()) guarded(this, [this] { addCurrentItem(); });
        return true;
    }
    // Up and Down walk the item list from the boxes too.
    if ((key == Qt::Key_Up || key == Qt::Key_Down) && o != items_ && !shownItems_.isEmpty()) {
        // Clamped to the list: with five items, Down on row 4 stays at 4 and Up on row 0 stays at
        // 0, while Down with no current row (-1) goes to 0.
        const int r = std::clamp(items_->currentRow() + (key == Qt::Key_Up ? -1 : 1), 0, int(shownItems_.size()) - 1);
        items_->setFocus();
        items_->setCurrentCell(r, 1);
        return true;
    }
    return QDialog::eventFilter(o, e);
}
