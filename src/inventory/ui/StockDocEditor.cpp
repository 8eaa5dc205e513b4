/*
 * Runs the entry form for one stock-in or stock-out document: the header lives in the boxes, the
 * lines in a local work table. Adding, editing, importing and deleting write to StockWorkTable,
 * and refresh() rebuilds the grid and totals from it, so the grid is a view and not the store.
 * save() and print() take the header from header() and do nothing while the table is empty.
 * loading_ tells a rebuild of the grid from typing in it, and openedIid_ carries the loaded
 * document from browse() or ini2() to save().
 */
#include "inventory/ui/StockDocEditor.h"

#include "core/TypedNumber.h"
#include "core/DataModule.h"
#include "core/DocumentNumbers.h"
#include "core/Dates.h"
#include "core/Session.h"
#include "core/Settings.h"
#include "core/db/Query.h"
#include "core/report/Document.h"
#include "core/report/ui/ReportDesigner.h"
#include "core/report/ui/ReportOutput.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DatePickerDialog.h"
#include "core/ui/GridCells.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "core/ProgramFolder.h"
#include "inventory/StockDocPrint.h"
#include "inventory/StockDocSave.h"
#include "inventory/SheetRows.h"
#include "inventory/StockLineImport.h"
#include "inventory/StockQueries.h"
#include "inventory/ui/LineEditDialog.h"
#include "inventory/ui/StockPickers.h"
#include "core/ui/FocusButton.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/EnterKeys.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>
#include <stdexcept>

namespace {

// The header labels and the texts in refresh() follow this order, so a new column has to be added
// in all three places. ColQty is also a boundary: the columns before it are read-only and
// gridEdited() ignores them. ColCount must stay last.
enum Col { ColCode, ColName, ColSpec, ColUnit, ColQty, ColPrice, ColAmount, ColRemark, ColCount };

// Turns typed text into a number, or throws with the offending text in the message. Callers parse
// the whole line before they write it, so a bad value leaves the work table as it was.
double numberOf(const QString &text)
{
    const auto v = TypedNumber::read(text);
    if (!v) throw std::runtime_error(QStringLiteral("'%1' 不是有效的数值").arg(text).toStdString());
    return *v;
}

Money moneyOf(const QString &text)
{
    if (auto m = Money::parse(text)) return *m;
    throw std::runtime_error(QStringLiteral("'%1' 不是有效的数值").arg(text).toStdString());
}

// The amount the work line holds, which its cell shows to the fen.
Money storedAmount(const QTableWidget *grid, int row)
{
    return Money::fromDbText(grid->item(row, ColAmount)->data(Qt::UserRole).toString());
}

// The unit price the work line holds, which its cell shows with its decimals:
// what the cell still shows stands for it, anything typed over it is the new price.
Money priceOf(const QTableWidget *grid, int row)
{
    const QTableWidgetItem *cell = grid->item(row, ColPrice);
    const Money stored = Money::fromDbText(cell->data(Qt::UserRole).toString());
    // This is the text refresh() shows for the stored price. An untouched cell therefore gives
    // back the stored price in full, and editing the quantity does not cut the price down to the
    // decimals on screen.
    if (cell->text() == GridCells::priceText(stored)) return stored;
    return moneyOf(cell->text());
}

} // namespace

// Both kinds of document share one set of widgets: boxes that do not apply to a kind are created
// all the same and hidden, so header(), setHeader() and ini() need no null checks. No data is
// loaded here; ini(), ini2() or browse() does that.
StockDocEditor::StockDocEditor(StockDocKind kind, QWidget *parent) : QDialog(parent), kind_(kind)
{
    const bool in = kind == StockDocKind::In;
    setWindowTitle(in ? QStringLiteral("编辑入库单(点保存后，库存自动增加)")
                      : QStringLiteral("编辑出库单(点保存后，库存自动减少)"));
    resize(980, 640);

    auto *head = new QGroupBox(this);
    auto *hg = new QGridLayout(head);
    auto edit = [&](const QString &label, int row, int col) {
        auto *e = new QLineEdit(head);
        hg->addWidget(new QLabel(label, head), row, col);
        hg->addWidget(e, row, col + 1);
        return e;
    };
    dateBox = edit(QStringLiteral("日期"), 0, 0);
    dateButton = new QPushButton(QStringLiteral(">>>"), head);
    dateButton->setFixedWidth(36);
    hg->addWidget(dateButton, 0, 2);
    numberBox = edit(in ? QStringLiteral("入库单号") : QStringLiteral("出库单号"), 0, 3);
    numberBox->setReadOnly(true);
    partnerCode = edit(in ? QStringLiteral("供货商编号") : QStringLiteral("客户编号"), 0, 5);
    partnerButton = new QPushButton(QStringLiteral(">>>"), head);
    partnerButton->setFixedWidth(36);
    hg->addWidget(partnerButton, 0, 7);
    addSupplierButton = new QPushButton(QStringLiteral("先添加供货商"), head);
    hg->addWidget(addSupplierButton, 0, 8);
    partnerName = edit(in ? QStringLiteral("供货商名") : QStringLiteral("客户名称"), 1, 0);
    contact = edit(QStringLiteral("联系人"), 1, 3);
    phone = edit(QStringLiteral("电话"), 1, 5);
    address = edit(QStringLiteral("地址"), 2, 0);
    remark = edit(QStringLiteral("备注说明"), 2, 3);
    branch = new QComboBox(head);
    hg->addWidget(new QLabel(QStringLiteral("分店名称"), head), 2, 5);
    hg->addWidget(branch, 2, 6);
    orderNumber = edit(QStringLiteral("订单号"), 3, 0);
    orderNumber->setReadOnly(true);
    // These three boxes are not in the layout and stay hidden. They hold header values that
    // setHeader() writes and header() reads back.
    purchaseOrder = new QLineEdit(head);
    purchaseOrder->setReadOnly(true);
    purchaseOrder->hide();
    contract = new QLineEdit(head);
    contract->hide();
    salesman = new QComboBox(head);
    salesman->setEditable(true);
    salesman->hide();
    if (in) {
        // The label was created inside edit() and has no variable, so it is found again by its
        // grid cell. Moving the order number box means changing 3, 0 here too; 2, 5 below is the
        // branch label.
        for (QWidget *w : {static_cast<QWidget *>(orderNumber), hg->itemAtPosition(3, 0)->widget()}) w->hide();
    } else {
        addSupplierButton->hide();
        branch->hide();
        hg->itemAtPosition(2, 5)->widget()->hide();
    }

    auto *lineGroup = new QGroupBox(in ? QStringLiteral("输入一行入库单") : QStringLiteral("输入一行出库单"), this);
    auto *lg = new QGridLayout(lineGroup);
    auto lineEdit = [&](const QString &label, int row, int col) {
        auto *e = new QLineEdit(lineGroup);
        lg->addWidget(new QLabel(label, lineGroup), row, col);
        lg->addWidget(e, row, col + 1);
        return e;
    };
    goodsCode = lineEdit(QStringLiteral("商品编号"), 0, 0);
    goodsButton = new QPushButton(QStringLiteral(">>>"), lineGroup);
    goodsButton->setFixedWidth(36);
    lg->addWidget(goodsButton, 0, 2);
    goodsName = lineEdit(QStringLiteral("商品名称"), 0, 3);
    goodsSpec = lineEdit(QStringLiteral("型号规格"), 0, 5);
    unit = new QComboBox(lineGroup);
    unit->setEditable(true);
    lg->addWidget(new QLabel(QStringLiteral("单位"), lineGroup), 0, 7);
    lg->addWidget(unit, 0, 8);
    quantity = lineEdit(QStringLiteral("数量"), 1, 0);
    price = lineEdit(QStringLiteral("单价"), 1, 3);
    amount = lineEdit(QStringLiteral("金额"), 1, 5);
    lineRemark = lineEdit(QStringLiteral("备注说明"), 1, 7);
    lineRemark->setMaxLength(235);
    auto *hint1 = new QLabel(QStringLiteral("提示:输入一行记录后，点“输入完一行确定”"), lineGroup);
    auto *hint2 = new QLabel(QStringLiteral("按钮整张单录入完后点“保存整张单据”按钮！"), lineGroup);
    for (QLabel *l : {hint1, hint2}) l->setStyleSheet(QStringLiteral("color: red"));
    lg->addWidget(hint1, 2, 0, 1, 5);
    lg->addWidget(hint2, 3, 0, 1, 5);
    addLineButton = new QPushButton(QStringLiteral("输入完一行确定"), lineGroup);
    clearLineButton = new QPushButton(QStringLiteral("重填一行"), lineGroup);
    editLineButton = new QPushButton(QStringLiteral("修改"), lineGroup);
    deleteLineButton = new QPushButton(QStringLiteral("删除一行"), lineGroup);
    auto *lb = new QHBoxLayout;
    for (QPushButton *b : {addLineButton, clearLineButton, editLineButton, deleteLineButton}) lb->addWidget(b);
    lg->addLayout(lb, 2, 5, 2, 4);
    if (!in)
        for (QLineEdit *e : {quantity, price, amount}) installNumericKeyFilter(e);

    grid = new QTableWidget(0, ColCount, this);
    grid->setHorizontalHeaderLabels({QStringLiteral("商品编号"), QStringLiteral("商品名称"), QStringLiteral("型号规格"),
                                     QStringLiteral("单位"), QStringLiteral("数量"), QStringLiteral("单价"),
                                     QStringLiteral("金额"), QStringLiteral("备注说明")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    // A double click opens the line dialog; typing edits the editable cells.
    grid->setEditTriggers(QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed |
                          QAbstractItemView::SelectedClicked);

    auto *right = new QVBoxLayout;
    resetButton = new QPushButton(in ? QStringLiteral("重填入库单") : QStringLiteral("重填出库单"), this);
    previewButton = new QPushButton(QStringLiteral("打印预览"), this);
    saveButton = new QPushButton(in ? QStringLiteral("保存整张入库单") : QStringLiteral("保存整张单据"), this);
    previousButton = new QPushButton(QStringLiteral("前一张"), this);
    nextButton = new QPushButton(QStringLiteral("后一张"), this);
    designButton = new QPushButton(in ? QStringLiteral("报表设计") : QStringLiteral("出库单报表设计"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    for (QPushButton *b : {resetButton, previewButton, saveButton, previousButton, nextButton, designButton, backButton})
        right->addWidget(b);
    right->addStretch();

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    status->addWidget(new QLabel(QStringLiteral("总数量"), status));
    totalQuantity = new QLabel(QStringLiteral("0"), status);
    status->addWidget(totalQuantity);
    status->addWidget(new QLabel(QStringLiteral("总金额"), status));
    totalAmount = new QLabel(QStringLiteral("0"), status);
    status->addWidget(totalAmount);

    auto *left = new QVBoxLayout;
    left->addWidget(head);
    left->addWidget(lineGroup);
    left->addWidget(new QLabel(QStringLiteral("双击可以修改一条记录"), this));
    left->addWidget(grid, 1);
    auto *body = new QHBoxLayout;
    body->addLayout(left, 1);
    body->addLayout(right);
    auto *v = new QVBoxLayout(this);
    v->addLayout(body, 1);
    v->addWidget(status);

    showWhileFocused(partnerCode, partnerButton);
    showWhileFocused(goodsCode, goodsButton);
    // Qt does not support exceptions leaving a slot, and these methods can throw, for example on
    // text that is not a number, so they run inside guarded(). fn is captured by value because
    // on() has returned before the click comes.
    auto on = [this](QPushButton *b, void (StockDocEditor::*fn)()) {
    connect(b, &QPushButton::clicked, this, [this, fn] { guarded(this, [&] { (this->*fn)(); }); });
    };
    connect(dateButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { pickDate(); }); });
    on(partnerButton, &StockDocEditor::searchPartner);
    on(addSupplierButton, &StockDocEditor::pickAnySupplier);
    on(goodsButton, &StockDocEditor::searchGoods);
    on(addLineButton, &StockDocEditor::addLine);
    on(clearLineButton, &StockDocEditor::clearLine);
    on(editLineButton, &StockDocEditor::editLine);
    on(deleteLineButton, &StockDocEditor::deleteLine);
    on(resetButton, &StockDocEditor::ini);
    on(previewButton, &StockDocEditor::preview);
    on(saveButton, &StockDocEditor::save);
    connect(previousButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { browse(-1); }); });
    connect(nextButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { browse(1); }); });
    on(designButton, &StockDocEditor::design);
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    // textChanged also fires on setText(), so the amount follows when fillGoods() sets price and
    // quantity, not only when the user types.
    connect(quantity, &QLineEdit::textChanged, this, [this] { computeAmount(); });
    connect(price, &QLineEdit::textChanged, this, [this] { computeAmount(); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { guarded(this, [&] { editLine(); }); });
    enterActsAsDoubleClick(grid);
    connect(grid, &QTableWidget::cellChanged, this, [this](int r, int c) { gridEdited(r, c); });
    setUpEnterKeys(this, EnterKeys::Nothing);
    if (!in) installEnterOrder();
}

// Reads the boxes afresh on each call, so checks, saving and printing see what the form holds at
// that moment. Branch and purchase order are filled for stock-in, the order number for stock-out;
// the fields of the other kind keep their defaults.
StockDocHeader StockDocEditor::header() const
{
    StockDocHeader h;
    h.kind = kind_;
    h.number = numberBox->text().trimmed();
    h.date = dateBox->text().trimmed();
    h.partnerCode = partnerCode->text().trimmed();
    h.partnerName = partnerName->text().trimmed();
    h.contact = contact->text().trimmed();
    h.phone = phone->text().trimmed();
    h.address = address->text().trimmed();
    h.remark = remark->text().trimmed();
    h.contract = contract->text().trimmed();
    h.salesman = salesman->currentText().trimmed();
    if (kind_ == StockDocKind::In) {
        h.branch = branch->currentText().trimmed();
        h.purchaseOrder = purchaseOrder->text().trimmed();
    } else {
        h.orderNumber = orderNumber->text().trimmed();
    }
    return h;
}

// The reverse of header(). browse() passes a default header to empty the text boxes when nothing
// is stored under a number.
void StockDocEditor::setHeader(const StockDocHeader &h)
{
    numberBox->setText(h.number);
    dateBox->setText(h.date);
    partnerCode->setText(h.partnerCode);
    partnerName->setText(h.partnerName);
    contact->setText(h.contact);
    phone->setText(h.phone);
    address->setText(h.address);
    remark->setText(h.remark);
    contract->setText(h.contract);
    salesman->setCurrentText(h.salesman);
    purchaseOrder->setText(h.purchaseOrder);
    orderNumber->setText(h.orderNumber);
    if (kind_ == StockDocKind::In) branch->setCurrentText(h.branch);
}

// Starts a new document with today's date and a new number of its kind. openedIid_ goes back to 0
// so that save() does not get the document opened before.
void StockDocEditor::ini()
{
    const bool in = kind_ == StockDocKind::In;
    dateBox->setText(Dates::dateText(QDate::currentDate()));
    numberBox->setText(in ? NextStockInNumber() : NextStockOutNumber());
    for (QLineEdit *e : {partnerCode, partnerName, contact, phone, address, remark, purchaseOrder, contract, orderNumber})
        e->clear();
    for (QLineEdit *e : {goodsCode, goodsName, goodsSpec, quantity, price, amount, lineRemark}) e->clear();
    unit->setCurrentText(QString());
    // Has to come before refresh(), which would otherwise put the old lines back into the grid.
    StockWorkTable(local(), kind_).clear();
    openedIid_ = 0;
    refresh();
    unit->clear();
    db::Query q(server(), QStringLiteral("select distinct dw from dd_spmcb order by dw"));
    q.exec();
    while (q.next()) unit->addItem(q.text(QStringLiteral("dw")));
    // Adding the first item to an empty combo box makes it current, so the text is blanked again
    // after filling.
    unit->setCurrentText(QString());
    if (in) LookupBoxes::fillBranches(branch, server(), true);
}

// Prepares the form for a document already under way: number, partner, contact and both order
// numbers stay, the other line and header boxes are emptied and the date becomes today. Unlike
// ini() it leaves the work table alone, so lines placed there beforehand appear with refresh().
void StockDocEditor::ini2(qint64 openedIid)
{
    const QStringList kept{numberBox->text(), partnerCode->text(), partnerName->text(), contact->text(),
                           purchaseOrder->text(), orderNumber->text()};
    for (QLineEdit *e : {phone, address, remark, contract, goodsCode, goodsName, goodsSpec, quantity, price, amount,
                         lineRemark})
        e->clear();
    numberBox->setText(kept[0]);
    partnerCode->setText(kept[1]);
    partnerName->setText(kept[2]);
    contact->setText(kept[3]);
    purchaseOrder->setText(kept[4]);
    orderNumber->setText(kept[5]);
    dateBox->setText(Dates::dateText(QDate::currentDate()));
    openedIid_ = openedIid;
    unit->clear();
    db::Query q(server(), QStringLiteral("select distinct dw from dd_spmcb order by dw"));
    q.exec();
    while (q.next()) unit->addItem(q.text(QStringLiteral("dw")));
    unit->setCurrentText(QString());
    if (kind_ == StockDocKind::In) LookupBoxes::fillBranches(branch, server(), false);
    refresh();
}

// Rebuilds the grid and the totals from the work table. What stands only in a cell is lost, so a
// change has to be written to the table first. loading_ is set because setItem() raises
// cellChanged, which gridEdited() would take for typing.
void StockDocEditor::refresh()
{
    loading_ = true;
    const QList<StockDocLine> lines = StockWorkTable(local(), kind_).lines();
    const int keep = grid->currentRow();
    grid->clearContents();
    grid->setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const StockDocLine &l = lines[r];
        // The amount shows to the fen, the unit price with the decimals it
        // keeps; the line keeps its own, which an edit of another cell writes
        // back.
        const QStringList texts{l.spbh, l.spmc, l.xhgg, l.dw, quantityText(l.sl),
                                GridCells::priceText(l.dj), GridCells::moneyText(l.je), l.bzsm};
        for (int c = 0; c < ColCount; ++c) {
            auto *item = new QTableWidgetItem(texts[c]);
            if (c < ColQty) item->setFlags(item->flags() & ~Qt::ItemIsEditable);
            // Values kept behind the cells: currentIid() and gridEdited() find the line by the iid
            // in column 0, while priceOf() and storedAmount() read the full price and amount.
            if (c == 0) item->setData(Qt::UserRole, l.iid);
            if (c == ColAmount) item->setData(Qt::UserRole, l.je.toPlainString());
            if (c == ColPrice) item->setData(Qt::UserRole, l.dj.toPlainString());
            grid->setItem(r, c, item);
        }
    }
    GridCells::alignAsMoney(grid, {ColPrice, ColAmount});
    // Keeps the selection near its old place. If row 4 of 5 lines was deleted, 4 lines remain and
    // qBound(0, 4, 3) selects row 3; with no current row, -1 becomes 0.
    if (!lines.isEmpty()) grid->setCurrentCell(qBound(0, keep, int(lines.size()) - 1), 0);
    const StockTotals t = StockWorkTable(local(), kind_).totals();
    totalQuantity->setText(quantityText(t.quantity));
    totalAmount->setText(t.shown.shown());
    loading_ = false;
}

// Returns 0 when no row is current, which deleteLine() takes as nothing selected.
qint64 StockDocEditor::currentIid() const
{
    const int r = grid->currentRow();
    if (r < 0 || !grid->item(r, 0)) return 0;
    return grid->item(r, 0)->data(Qt::UserRole).toLongLong();
}

void StockDocEditor::gridEdited(int row, int column)
{
    if (loading_ || column < ColQty) return;
    // Errors of in-place editing are dropped; the line keeps its stored values.
    try {
        const qint64 iid = grid->item(row, 0)->data(Qt::UserRole).toLongLong();
        const double sl = numberOf(grid->item(row, ColQty)->text());
        const Money dj = priceOf(grid, row);
        // A remark edit keeps the stored amount, which may have been entered by hand. An edit of
        // another cell computes it anew, so quantity 4 at price 2.5 gives 10, and a figure typed
        // into the amount cell gives way to the product.
        const Money je = column == ColRemark ? storedAmount(grid, row) : dj.times(sl);
        StockWorkTable(local(), kind_).updateLine(iid, sl, dj, je, grid->item(row, ColRemark)->text());
    } catch (...) {
    }
    // Runs after a dropped error too, so a rejected entry gives way to the stored value. It is
    // queued because refresh() replaces the table's items, which must not happen while the table
    // is still reporting a change in one of them.
    QMetaObject::invokeMethod(this, [this] { guarded(this, [&] { refresh(); }); }, Qt::QueuedConnection);
}

void StockDocEditor::pickDate()
{
    if (auto d = DatePickerDialog::pick(this)) {
        dateBox->setText(Dates::dateText(*d));
        partnerCode->setFocus();
    }
}

// Looks suppliers up by the text in the code box. One match is taken at once, several open the
// picker, and none moves on to the goods with the typed text left in place. Cancelling the picker
// changes nothing.
void StockDocEditor::searchPartner()
{
    // The stock-out customer box has no search of its own: Enter goes on to the name.
    if (kind_ == StockDocKind::Out) {
        partnerName->setFocus();
        return;
    }
    const auto rows = StockQueries::suppliers(server(), partnerCode->text(), false);
    std::optional<QVariantMap> chosen;
    if (rows.size() == 1) chosen = rows.first();
    else if (rows.size() > 1) chosen = StockPickers::supplier(this, rows);
    else {
        goodsCode->setFocus();
        return;
    }
    if (!chosen) return;
    partnerCode->setText(chosen->value(QStringLiteral("gysbh")).toString());
    partnerName->setText(chosen->value(QStringLiteral("gysmc")).toString());
    contact->setText(chosen->value(QStringLiteral("lxr")).toString());
    phone->setText(chosen->value(QStringLiteral("lxdh")).toString());
    address->setText(chosen->value(QStringLiteral("gysdz")).toString());
    goodsCode->setFocus();
}

void StockDocEditor::pickAnySupplier()
{
    db::Query q(server(), QStringLiteral("select * from dd_gysmcb order by ") +
                              server().dialect().orderByText(QStringLiteral("gysmc")));
    q.exec();
    // Opened on an empty list too: its "新增" is how a clinic adds its first supplier.
    const auto chosen = StockPickers::supplier(this, readRows(q), true);
    if (!chosen) return;
    partnerCode->setText(chosen->value(QStringLiteral("gysbh")).toString());
    partnerName->setText(chosen->value(QStringLiteral("gysmc")).toString());
    contact->setText(chosen->value(QStringLiteral("lxr")).toString());
    phone->setText(chosen->value(QStringLiteral("lxdh")).toString());
    address->setText(chosen->value(QStringLiteral("gysdz")).toString());
    goodsCode->setFocus();
}

// Copies one goods record into the line boxes, with jhdj as the price for stock-in and xsdj for
// stock-out. The changes run computeAmount(), so price 12 with quantity 1 gives amount 12. Nothing
// reaches the work table until addLine().
void StockDocEditor::fillGoods(const GoodsRecord &g)
{
    goodsCode->setText(g.spbh);
    goodsName->setText(g.spmc);
    goodsSpec->setText(g.xhgg);
    price->setText((kind_ == StockDocKind::In ? g.jhdj : g.xsdj).toPlainString());
    unit->setCurrentText(g.dw);
    quantity->setText(QStringLiteral("1"));
    quantity->setFocus();
}

// A single result, found or marked in the picker, goes into the line boxes, where it can still be
// changed. Several marked goods become work table lines right away, each with quantity 1 and its
// price as the amount.
void StockDocEditor::searchGoods()
{
    const bool in = kind_ == StockDocKind::In;
    const Goods::GoodsPage page = Goods::pickerSearch(server(), goodsCode->text());
    if (page.rows.isEmpty()) {
        goodsName->setFocus();
        return;
    }
    if (page.rows.size() == 1) {
        fillGoods(page.rows.first());
        return;
    }
    const auto marked = StockPickers::markedGoods(this, page, in);
    if (!marked) return;
    if (marked->size() == 1) {
        fillGoods(marked->first());
        return;
    }
    const StockDocHeader h = header();
    for (const GoodsRecord &g : *marked) {
        StockWorkTable::NewLine l;
        l.spbh = g.spbh;
        l.spmc = g.spmc;
        l.xhgg = g.xhgg;
        l.dw = g.dw;
        l.sl = 1;
        l.dj = in ? g.jhdj : g.xsdj;
        l.je = l.dj;
        l.jhdj = g.jhdj;
        StockWorkTable(local(), kind_).addLine(h, l, Session::current().OperatorNameForRecords);
    }
    refresh();
}

// An empty box or a plain 0 gives amount 0, 3 at 2.5 gives 7.5, and text that does not parse
// leaves the previous amount. A hand-typed amount stays until quantity or price changes, which is
// why addLine() reads the amount box and does not multiply.
void StockDocEditor::computeAmount()
{
    const QString q = quantity->text().trimmed(), p = price->text().trimmed();
    if (q.isEmpty() || p.isEmpty() || q == u"0" || p == u"0") {
        amount->setText(QStringLiteral("0"));
        return;
    }
    const auto qv = TypedNumber::read(q);
    const auto pv = Money::parse(p);
    if (qv && pv) amount->setText(pv->times(*qv).toPlainString());
}

// Moves the line boxes into the work table. Header and goods are checked first, then the numbers
// are parsed and checked, and the write comes last, so a failure on the way leaves the boxes
// filled for correction.
void StockDocEditor::addLine()
{
    const StockDocHeader h = header();
    if (refused(StockDocs::refusal(h, StockDocs::Action::AddLine, goodsCode->text(), goodsName->text()))) return;
    // Blank boxes count as 0, so the parsing below meets no empty text. Filling quantity or price
    // also runs computeAmount(), which sets the amount to 0.
    for (QLineEdit *e : {quantity, price, amount})
        if (e->text().trimmed().isEmpty()) e->setText(QStringLiteral("0"));
    StockWorkTable::NewLine l;
    l.spbh = goodsCode->text().trimmed();
    l.spmc = goodsName->text().trimmed();
    l.xhgg = goodsSpec->text().trimmed();
    l.dw = unit->currentText().trimmed();
    l.sl = numberOf(quantity->text());
    l.dj = moneyOf(price->text());
    l.je = moneyOf(amount->text());
    if (const QString why = StockDocs::lineRefusal(l.sl, l.dj, l.je); !why.isEmpty()) {
        refuseAt(this, l.dj.isNegative() ? price : amount, why);
        return;
    }
    l.bzsm = lineRemark->text();
    l.jhdj = GoodsLookup::purchasePrice(server(), l.spbh);
    StockWorkTable(local(), kind_).addLine(h, l, Session::current().OperatorNameForRecords);
    clearLine();
    goodsCode->setFocus();
}

// Shows a refusal at the box it concerns and returns true, so callers can simply leave. An empty
// message means the action is allowed. A box value that is not in this chain is passed on as
// nullptr, so a new one needs its own entry.
bool StockDocEditor::refused(const StockDocs::Refusal &r)
{
    if (r.message.isEmpty()) return false;
    using B = StockDocs::Box;
    QWidget *box = r.box == B::Date          ? static_cast<QWidget *>(dateBox)
                   : r.box == B::Number      ? numberBox
                   : r.box == B::PartnerCode ? partnerCode
                   : r.box == B::PartnerName ? partnerName
                   : r.box == B::GoodsCode   ? goodsCode
                   : r.box == B::GoodsName   ? goodsName
                   : r.box == B::Branch      ? static_cast<QWidget *>(branch)
                                             : nullptr;
    refuseAt(this, box, r.message);
    return true;
}

void StockDocEditor::clearLine()
{
    for (QLineEdit *e : {goodsCode, goodsName, goodsSpec, quantity, price, amount, lineRemark}) e->clear();
    refresh();
}

// Edits the current line in a dialog. The amount is stored as it stands there, so unlike after an
// edit in the grid it may differ from quantity times price. A line that lineRefusal() objects to
// is not stored, and the dialog is closed by then.
void StockDocEditor::editLine()
{
    const int r = grid->currentRow();
    if (r >= 0 && grid->item(r, 0)) {
        LineEditDialog dlg(this);
        dlg.code->setText(grid->item(r, ColCode)->text());
        dlg.name->setText(grid->item(r, ColName)->text());
        dlg.spec->setText(grid->item(r, ColSpec)->text());
        dlg.unit->setText(grid->item(r, ColUnit)->text());
        dlg.quantity->setText(grid->item(r, ColQty)->text());
        // Price and amount get their full stored values, not the cell texts. The amount has to be
        // set after quantity and price, because setting those makes the dialog recompute it and
        // would overwrite an amount entered by hand.
        dlg.price->setText(priceOf(grid, r).toPlainString());
        dlg.amount->setText(storedAmount(grid, r).toPlainString());
        dlg.remark->setText(grid->item(r, ColRemark)->text());
        if (runDialog(dlg) == QDialog::Accepted) {
            const qint64 iid = currentIid();
            const double sl = numberOf(dlg.quantity->text());
            const Money dj = moneyOf(dlg.price->text());
            const Money je = moneyOf(dlg.amount->text());
            if (const QString why = StockDocs::lineRefusal(sl, dj, je); !why.isEmpty()) Prompt::warn(this, why);
            else StockWorkTable(local(), kind_).updateLine(iid, sl, dj, je, dlg.remark->text());
        }
    }
    refresh();
}

void StockDocEditor::deleteLine()
{
    const qint64 iid = currentIid();
    if (!iid) return;
    if (Prompt::ask(this, QStringLiteral("您确定要删除你选择的这条记录吗"))) StockWorkTable(local(), kind_).deleteLine(iid);
    refresh();
}

// Moves to the document whose sequence is one step away, within today's numbers of the current
// operator. The work table is cleared before the stored lines are loaded, so it does not mix the
// lines of two documents.
void StockDocEditor::browse(int step)
{
    const bool in = kind_ == StockDocKind::In;
    if (numberBox->text().trimmed().isEmpty()) ini();
    const QString prefix = (in ? QStringLiteral("RK") : QStringLiteral("CK")) +
                           QDate::currentDate().toString(QStringLiteral("yyMMdd")) + Session::current().OperatorId;
    // The number is made of two letters, six date digits, the operator id and four sequence
    // digits. With an id of three characters the sequence starts at 2 + 6 + 3 = 11; an ending of
    // 0007 reads as 7, and step -1 gives 0006.
    const int sequence = numberBox->text().mid(11, 4).toInt() + step;
    // Checked before anything is cleared, so at sequence 1 the current lines survive the message.
    if (step < 0 && sequence < 1) {
        Prompt::info(this, QStringLiteral("已经是今天第一张了！"));
        return;
    }
    StockWorkTable work(local(), kind_);
    work.clear();
    numberBox->setText(prefix + QStringLiteral("%1").arg(sequence, 4, 10, QLatin1Char('0')));
    const qint64 opened = work.loadStored(server(), numberBox->text());
    const auto h = StockDocs::storedHeader(server(), kind_, numberBox->text());
    StockDocHeader shown = h.value_or(StockDocHeader{});
    shown.number = numberBox->text();
    if (!h && in) shown.branch = QString();
    setHeader(shown);
    openedIid_ = opened;
    refresh();
    // No lines after a step forward means the end of today's documents, and ini() sets up a new
    // one in place of the empty form.
    if (step > 0 && work.isEmpty()) {
        Prompt::info(this, QStringLiteral("已经是今天最后一张了！"));
        ini();
    }
}

// Hands header, work table and openedIid_ to StockDocSave and starts the next document on success.
// If the save is refused, boxes and lines stay for correction, unless the user agrees below to
// clear lines that are stored already.
void StockDocEditor::save()
{
    StockWorkTable work(local(), kind_);
    if (work.isEmpty()) return;
    StockDocHeader h = header();
    if (refused(StockDocs::refusal(h, StockDocs::Action::Save))) return;
    const Session &s = Session::current();
    const auto r = StockDocSave::save(server(), local(), h, openedIid_, s.OperatorNameForRecords, s.OperatorId);
    if (!r.saved) {
        if (r.alreadySaved) {
            // A save whose local step failed earlier: its lines are stored already.
            if (Prompt::ask(this, r.refusal + QStringLiteral("\n是否清除本机的待存明细？"))) ini();
        } else if (!r.refusal.isEmpty()) {
            Prompt::info(this, r.refusal);
        }
        return;
    }
    // Number and iid go into the form before printing, because print() reads the number back
    // through header().
    numberBox->setText(r.number);
    openedIid_ = r.headerIid;
    refresh();
    // Printing has to come before ini(), which empties the boxes and the work table that print()
    // needs. A notice is shown in place of printing, not in addition to it.
    if (!r.notice.isEmpty()) Prompt::info(this, r.notice);
    else if (Settings::instance().PrintOnSave == QStringLiteral("是")) print(false);
    ini();
    // The next document starts at its header: a line would be refused without one.
    partnerCode->setFocus();
}

void StockDocEditor::preview() { print(true); }

void StockDocEditor::print() { print(false); }

// One path for preview and paper; the refusal check and the output at the end differ. fill() has
// to run before document(), since both work on the local database and the report is built from
// what is there.
void StockDocEditor::print(bool preview)
{
    StockWorkTable work(local(), kind_);
    if (work.isEmpty()) return;
    const StockDocHeader h = header();
    if (refused(StockDocs::refusal(h, preview ? StockDocs::Action::Preview : StockDocs::Action::Print))) return;
    Settings &st = Settings::instance();
    StockDocPrint::fill(local(), h, st.StockDocLinesPerPage, Session::current().OperatorNameForRecords,
                        {st.CompanyName, st.CompanyPhone, st.CompanyAddress});
    refresh();
    const auto doc = StockDocPrint::document(local(), StockDocPrint::templateName(kind_, st.PaperChoice));
    if (!doc) return;
    if (preview) {
        report::ReportOutput::preview(this, *doc);
        return;
    }
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    if (runDialog(dialog) == QDialog::Accepted) report::ReportOutput::print(printer, *doc);
}

void StockDocEditor::design()
{
    const QString name = StockDocPrint::templateName(kind_, Settings::instance().PaperChoice);
    if (name.isEmpty()) return;
    report::ReportDesigner::edit(this, name, &local(), report::PrintBinding::headerAndLines());
}

void StockDocEditor::importLines()
{
    const QString file = Prompt::get().openFileName(this, QStringLiteral("导入(从Excel导入)"), ProgramFolder::path(),
                                                    QStringLiteral("Excel files (*.xls);;All files (*.*)"));
    if (file.isEmpty()) return;
    StockLineImport::Result done;
    // The grid is reloaded on failure too, so it shows what the work table holds at that point;
    // the error then goes on to the caller.
    try {
        done = StockLineImport::importFile(server(), local(), header(), file, Session::current().OperatorNameForRecords);
    } catch (...) {
        clearLine();
        throw;
    }
    clearLine();
    if (done.added == 0)
        Prompt::info(this, SheetRows::nothingImported(done.note));
    else if (!done.note.isEmpty())
        Prompt::info(this, QStringLiteral("已导入%1行。\n").arg(done.added) + done.note);
}

void StockDocEditor::exportGrid()
{
    if (grid->rowCount() > 0) ExportGridToXls(grid);
}

// Clears the lines only. The header boxes, the number and openedIid_ stay, so the same document
// can be filled again.
void StockDocEditor::deleteAll()
{
    if (grid->rowCount() == 0) return;
    if (Prompt::ask(this, QStringLiteral("您确定要全部删除吗？"))) StockWorkTable(local(), kind_).clear();
    refresh();
}

// Each step says what Enter does in one box. The two code boxes run their search, which chooses
// the next box itself: searchPartner() goes to the partner name, searchGoods() to the goods name
// if nothing is found or to the quantity once goods are filled in.
void StockDocEditor::installEnterOrder()
{
    // Stock-out: Enter walks the boxes in the order of the paper form.
    struct Step {
        QWidget *from;
        std::function<void()> go;
    };
    auto focus = [](QWidget *w) { return [w] { w->setFocus(); }; };
    const QList<Step> steps{
        {partnerCode, [this] { guarded(this, [&] { searchPartner(); }); }},
        {partnerName, focus(contact)},
        {contact, focus(phone)},
        {phone, focus(address)},
        {address, focus(remark)},
        {remark, focus(goodsCode)},
        {goodsCode, [this] { guarded(this, [&] { searchGoods(); }); }},
        {goodsName, focus(goodsSpec)},
        {goodsSpec, focus(unit)},
        {unit, focus(quantity)},
        {quantity, focus(price)},
        {price, focus(amount)},
        {amount, focus(lineRemark)},
        {lineRemark, focus(addLineButton)},
    };
    // go is copied into the filter because steps is local and gone before the first key arrives.
    // Enter comes as character 0x0D and is blanked through the reference before the step runs.
    for (const Step &s : steps) new KeyCharFilter(s.from, [go = s.go](QChar &c) {
            if (c == QChar(0x0D)) {
                c = QChar();
                go();
            }
        });
}
