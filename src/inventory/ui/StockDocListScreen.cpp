/*
 * Shows stored stock documents in a header grid with the lines of one document below it, for
 * either stock-in or stock-out. The kind given to the constructor picks the labels, filter boxes,
 * columns and queries. query() turns the boxes into a filter, fills the header grid and totals,
 * then passes the current row to showLines(), which reads the document number back from the grid.
 * Adding and editing run a StockDocEditor and finish with query(), so the grid is read from the
 * server again whether or not something was saved. Button handlers run inside guarded(), and the
 * methods let exceptions pass to it.
 */
#include "inventory/ui/StockDocListScreen.h"

#include "core/DataModule.h"
#include "core/Dates.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/FocusButton.h"
#include "inventory/StockDocSave.h"
#include "inventory/StockQueries.h"
#include "inventory/ui/StockDocEditor.h"
#include "inventory/ui/StockPickers.h"
#include "inventory/ui/StockUi.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
// One hook shared by the screens of both kinds. Being a function-local static it is built on first
// use, so setEditorHook() can be called before a screen exists.
std::function<void(StockDocEditor &)> &editorHook()
{
    static std::function<void(StockDocEditor &)> hook;
    return hook;
}
using C = DataGrid::Column;
}

// The hook stays set until it is replaced; an empty function brings back the modal dialog in
// runEditor().
void StockDocListScreen::setEditorHook(std::function<void(StockDocEditor &)> hook) { editorHook() = std::move(hook); }

// Widgets and column lists are built first, because the guarded block at the end already runs
// query(), which reads the boxes and fills both grids.
StockDocListScreen::StockDocListScreen(StockDocKind kind, QWidget *parent)
    : WorkScreen(kind == StockDocKind::In ? QStringLiteral("入库管理(采购单入库加库存)") : QStringLiteral("出库单管理"),
                 parent),
      kind_(kind)
{
    const bool in = kind == StockDocKind::In;
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    auto edit = [&](const QString &label, int row, int col) {
        auto *e = new QLineEdit(box);
        QueryPanel::put(g, label, e, row, col);
        return e;
    };
    partner = edit(in ? QStringLiteral("供货商编号或名称") : QStringLiteral("客户编号或名称"), 0, 0);
    partnerButton = new QPushButton(QStringLiteral(">>>"), box);
    partnerButton->setFixedWidth(36);
    g->addWidget(partnerButton, 0, 2);
    from = new DateBox(box);
    to = new DateBox(box);
    QueryPanel::putDateRange(g, from, to, 0, 3);
    remark = edit(QStringLiteral("备注"), 1, 0);
    // All three boxes are created for both kinds so that the public pointers are valid. Those that
    // do not apply are hidden, and query() does not read them.
    number = new QLineEdit(box);
    contract = new QLineEdit(box);
    orderNumber = new QLineEdit(box);
    if (in) {
        QueryPanel::put(g, QStringLiteral("入库单号"), number, 1, 3);
        contract->hide();
        orderNumber->hide();
    } else {
        QueryPanel::put(g, QStringLiteral("合同号"), contract, 1, 3);
        QueryPanel::put(g, QStringLiteral("订单号"), orderNumber, 1, 5);
        number->hide();
    }
    operatorBox = new QComboBox(box);
    branch = new QComboBox(box);
    QueryPanel::put(g, QStringLiteral("操作员"), operatorBox, 2, 0);
    if (in) {
        QueryPanel::put(g, QStringLiteral("分店名称"), branch, 2, 3);
    } else {
        branch->hide();
    }

    findButton = new QPushButton(QStringLiteral("查询"), this);
    addButton = new QPushButton(QStringLiteral("新增"), this);
    editButton = new QPushButton(QStringLiteral("修改"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    deleteButton = new QPushButton(QStringLiteral("删除"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons =
        QueryPanel::buttons(this, {findButton, addButton, editButton, exportButton, deleteButton, backButton});

    // The first string of each column is the field name in the query's rows. The document number
    // is ddbh for stock-in and xsdh for stock-out, matching keyColumn().
    if (in) {
        headerColumns_ = {C{"ddbh", "入库单号"}, C{"khbh", "供货商编号"}, C{"khmc", "供货商名称"}, C{"khdz", "地址"},
                          C{"lxr", "联系人"},    C{"lxdh", "电话"},       C{"sl", "数量", true},         C{"je", "金额", true, true},
                          C{"yfkje", "已付款金额", true, true}, C{"wfkje", "未付款金额", true, true}, C{"drq", "日期"},   C{"bzsm", "备注说明"},
                          C{"cgdh", "采购单号"}, C{"ywy", "业务员"},     C{"czy", "操作员"},       C{"fdmc", "分店名称"}};
        lineColumns_ = {C{"ddbh", "入库单号"}, C{"spbh", "商品编号"}, C{"spmc", "商品名称"}, C{"xhgg", "型号规格"},
                        C{"dw", "单位"},       C{"sl", "数量", true},       C{"dj", "单价", true, false, true},       C{"je", "金额", true, true},
                        C{"czy", "操作员"},    C{"bzsm", "备注"},     C{"cgdh", "采购单号"}, C{"fdmc", "分店名称"}};
    } else {
        headerColumns_ = {C{"xsdh", "出库单号"}, C{"khbh", "客户编号"}, C{"khmc", "客户名称"}, C{"khdz", "地址"},
                          C{"lxr", "联系人"},    C{"lxdh", "电话"},     C{"sl", "数量", true},       C{"je", "金额", true, true},
                          C{"drq", "日期"},      C{"bzsm", "备注说明"}, C{"czy", "操作员"}};
        lineColumns_ = {C{"xsdh", "出库单号"}, C{"spbh", "商品编号"}, C{"spmc", "商品名称"}, C{"xhgg", "型号规格"},
                        C{"dw", "单位"},       C{"sl", "数量", true},       C{"dj", "单价", true, false, true},       C{"je", "金额", true, true},
                        C{"czy", "操作员"},    C{"bzsm", "备注"}};
    }
    auto *headBox = new QGroupBox(in ? QStringLiteral("采购入库单汇总列表") : QStringLiteral("出库单汇总列表"), this);
    headers = DataGrid::make(headBox, headerColumns_);
    auto *hv = new QVBoxLayout(headBox);
    hv->addWidget(headers);
    auto *status = new QStatusBar(headBox);
    status->setSizeGripEnabled(false);
    // The labels come back in the order given, so values[0] is the quantity and values[1] the
    // amount.
    const auto values = StatusPairs::add(status, {QStringLiteral("总数量"), QStringLiteral("总金额")});
    totalQuantity = values[0];
    totalAmount = values[1];
    hv->addWidget(status);

    auto *lineBox = new QGroupBox(in ? QStringLiteral("入库单明细列表") : QStringLiteral("出库单明细列表"), this);
    auto *tabs = new QTabWidget(lineBox);
    lines = DataGrid::make(tabs, lineColumns_);
    tabs->addTab(lines, in ? QStringLiteral("入库单明细") : QStringLiteral("出库单明细"));
    (new QVBoxLayout(lineBox))->addWidget(tabs);

    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(headBox, 3);
    v->addWidget(lineBox, 2);

    // A table receives wheel events on its viewport, so the filter has to sit there and not on the
    // table itself. Stock-in grids get no filter and scroll as usual.
    if (!in)
        for (QTableWidget *t : {headers, lines}) t->viewport()->installEventFilter(this);

    showWhileFocused(partner, partnerButton);
    connect(partnerButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { searchPartner(); }); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(addButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { addDocument(); }); });
    connect(editButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { editDocument(); }); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { deleteDocument(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { exportList(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    // The clicked document's number is stored before its lines are read, so it is remembered even
    // when reading them fails. editDocument() uses it to find the row again.
    connect(headers, &QTableWidget::cellClicked, this, [this](int row, int) {
        const QVariantMap r = DataGrid::rowAt(headers, row);
        if (r.isEmpty()) return;
        StockUi::selectedDocumentKey() = r.value(keyColumn()).toString();
        guarded(this, [&] { showLines(row); });
    });
    connect(from->edit(), &QLineEdit::returnPressed, this, [this] { to->edit()->setFocus(); });

    // The lookups and the 15-day range come before query(), which reads the operator, branch and
    // date boxes. A failure in one step skips those after it, the first listing included.
    guarded(this, [&] {
        LookupBoxes::fillOperators(operatorBox, server());
        if (in) LookupBoxes::fillBranches(branch, server(), true);
        QueryPanel::setLastDays(from, to, 15);
        query();
    });
}

QString StockDocListScreen::keyColumn() const
{
    return kind_ == StockDocKind::In ? QStringLiteral("ddbh") : QStringLiteral("xsdh");
}

bool StockDocListScreen::eventFilter(QObject *o, QEvent *e)
{
    // Stock-out grids: one notch of the wheel moves the current row by one.
    if (e->type() == QEvent::Wheel)
        for (QTableWidget *t : {headers, lines})
            if (o == t->viewport() && t->rowCount() > 0) {
                // A positive delta means the wheel turned away from the user, which moves up one
                // row.
                const int step = static_cast<QWheelEvent *>(e)->angleDelta().y() > 0 ? -1 : 1;
                // Clamping keeps the row inside the grid: with no current row (-1), a step down
                // gives 0 and a step up gives -2, raised to 0. The column is -1 in that case too
                // and becomes 0. Returning true afterwards stops the normal scrolling.
                t->setCurrentCell(qBound(0, t->currentRow() + step, t->rowCount() - 1), qMax(0, t->currentColumn()));
                return true;
            }
    return WorkScreen::eventFilter(o, e);
}

// Only the boxes that belong to the kind go into the filter. The totals come with the listing and
// are not added up from the grid.
void StockDocListScreen::query()
{
    StockQueries::DocFilter f;
    f.partner = partner->text();
    f.from = from->text();
    f.to = to->text();
    f.remark = remark->text();
    f.operatorName = operatorBox->currentText();
    StockQueries::Listing l;
    if (kind_ == StockDocKind::In) {
        f.number = number->text();
        f.branch = branch->currentText();
        l = StockQueries::stockInHeaders(server(), f);
    } else {
        f.contract = contract->text();
        f.orderNumber = orderNumber->text();
        l = StockQueries::stockOutHeaders(server(), f);
    }
    DataGrid::fill(headers, headerColumns_, l.rows);
    totalQuantity->setText(quantityText(l.sums.quantity));
    totalAmount->setText(l.sums.amount.shown());
    showLines(headers->currentRow());
}

// A row without a document number, as in an empty listing, clears the lines grid without asking
// the server.
void StockDocListScreen::showLines(int row)
{
    const QString key = DataGrid::rowAt(headers, row).value(keyColumn()).toString();
    QList<QVariantMap> rows;
    if (!key.isEmpty())
        rows = kind_ == StockDocKind::In ? StockQueries::stockInLines(server(), key) : StockQueries::stockOutLines(server(), key);
    DataGrid::fill(lines, lineColumns_, rows);
}

// Completes the typed text to a partner name. For stock-in, a single supplier is taken at once and
// several go to the picker; cancelling it leaves text and focus alone. With no match the typed
// text stays as the filter and the focus moves on to the start date.
void StockDocListScreen::searchPartner()
{
    const QString text = partner->text();
    if (kind_ == StockDocKind::In) {
        const auto rows = StockQueries::suppliers(server(), text, true);
        if (rows.isEmpty()) {
            from->edit()->setFocus();
            return;
        }
        const auto chosen = rows.size() == 1 ? std::optional<QVariantMap>(rows.first()) : StockPickers::supplier(this, rows);
        if (!chosen) return;
        partner->setText(chosen->value(QStringLiteral("gysmc")).toString());
    } else {
        const auto rows = StockQueries::customers(server(), text);
        // Several customers: nothing is taken, the typed text stays.
        if (rows.size() > 1) return;
        if (rows.size() == 1) partner->setText(rows.first().value(QStringLiteral("khmc")).toString());
    }
    from->edit()->setFocus();
}

// Reports no result, so callers refresh the list after a cancelled editor as well as after a saved
// one.
void StockDocListScreen::runEditor(StockDocEditor &editor)
{
    if (editorHook()) editorHook()(editor);
    else runDialog(editor);
}

// The inner block destroys the editor before the closing query(). If the editor fails, the list is
// still refreshed and the exception goes on to the guarded() caller.
void StockDocListScreen::addDocument()
{
    {
        StockDocEditor editor(kind_, this);
        try {
            editor.ini();
            runEditor(editor);
        } catch (...) {
            query();
            throw;
        }
    }
    query();
}

void StockDocListScreen::editDocument()
{
    const QVariantMap row = DataGrid::rowAt(headers, headers->currentRow());
    if (row.isEmpty()) return;
    const QString key = row.value(keyColumn()).toString();
    // query() refills the grid and may move the document to another row, so it is selected again
    // by number. The lines are then loaded once more, since query() showed those of whichever row
    // was current before that.
    auto finish = [this] {
        query();
        DataGrid::selectByKey(headers, keyColumn(), StockUi::selectedDocumentKey());
        showLines(headers->currentRow());
    };
    try {
        // The lines must be in the local work table before the editor opens on them; loadStored()
        // also returns the id that ini2() needs to treat the document as a stored one.
        const qint64 opened = StockWorkTable(local(), kind_).loadStored(server(), key);
        const auto h = StockDocs::storedHeader(server(), kind_, key);
        StockDocEditor editor(kind_, this);
        editor.ini2(opened);
        // When no header is found the editor starts from a blank one. Kind and number are set from
        // the selected row in both cases.
        StockDocHeader shown = h.value_or(StockDocHeader{});
        shown.kind = kind_;
        shown.number = key;
        editor.setHeader(shown);
        editor.refresh();
        runEditor(editor);
    } catch (...) {
        finish();
        throw;
    }
    finish();
}

// Does nothing without a selected row or when the question is declined. The iid is not a displayed
// column, so the header queries must keep supplying it; a missing one would convert to 0.
void StockDocListScreen::deleteDocument()
{
    const QVariantMap row = DataGrid::rowAt(headers, headers->currentRow());
    if (row.isEmpty()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除你选择的这条记录吗？"))) return;
    const QString refusal =
        StockDocSave::remove(server(), kind_, row.value(keyColumn()).toString(), row.value(QStringLiteral("iid")).toLongLong());
    // The list is refreshed before the message, so the grid behind it already shows the present
    // state. An empty text means there is nothing to tell.
    query();
    if (!refusal.isEmpty()) Prompt::info(this, refusal);
}

// Exports the header grid only, and does nothing when it is empty.
void StockDocListScreen::exportList()
{
    if (headers->rowCount() > 0) ExportGridEhToXls(headers);
}
