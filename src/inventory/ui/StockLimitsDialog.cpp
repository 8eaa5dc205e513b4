#include "inventory/ui/StockLimitsDialog.h"

#include "core/TypedNumber.h"
#include "core/DataModule.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "inventory/StockDocument.h"
#include "inventory/StockQueries.h"
#include "inventory/ui/StockListScreen.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
db::Database &server() { return DataModule::instance().server(); }
enum Col { ColMark, ColCode, ColName, ColSpec, ColUnit, ColQty, ColBranch, ColUpper, ColLower, ColStatus, ColCount };

}

LimitsEntryDialog::LimitsEntryDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("提示"));
    auto *form = new QFormLayout;
    upper = new QLineEdit(this);
    lower = new QLineEdit(this);
    form->addRow(QStringLiteral("库存上限"), upper);
    form->addRow(QStringLiteral("库存下限"), lower);
    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    auto *cancel = new QPushButton(QStringLiteral("取消"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(buttons);
    setFixedSize(sizeHint());
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this);
}

StockLimitsDialog::StockLimitsDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("库存上下线设置"));
    resize(900, 560);
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *h = new QHBoxLayout(box);
    h->addWidget(new QLabel(QStringLiteral("商品编号或名称或型号"), box));
    goods = new QLineEdit(box);
    h->addWidget(goods);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    oneButton = new QPushButton(QStringLiteral("单个设置库存上下限"), this);
    batchButton = new QPushButton(QStringLiteral("批量设置库存上下限"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    allBox = new QCheckBox(QStringLiteral("全选"), this);
    auto *buttons = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{findButton, oneButton, batchButton, backButton, allBox}) buttons->addWidget(w);
    buttons->addStretch();

    grid = new QTableWidget(0, ColCount, this);
    grid->setHorizontalHeaderLabels({QStringLiteral("选择"), QStringLiteral("商品编号"), QStringLiteral("商品名称"),
                                     QStringLiteral("型号规格"), QStringLiteral("单位"), QStringLiteral("库存数量"),
                                     QStringLiteral("分店名称"), QStringLiteral("上限"), QStringLiteral("下限"),
                                     QStringLiteral("库存状态")});
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(grid, 1);

    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(oneButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { setOne(); }); });
    connect(batchButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { setMarked(); }); });
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(allBox, &QCheckBox::clicked, this, [this](bool on) { guarded(this, [&] { selectAll(on); }); });
    connect(grid, &QTableWidget::itemChanged, this, [this](QTableWidgetItem *item) {
        if (loading_ || item->column() != ColMark) return;
        // The tick is the shared row's selection mark.
        guarded(this, [&] {
            StockQueries::markStockRow(server(), item->data(Qt::UserRole).toLongLong(),
                                       item->checkState() == Qt::Checked);
        });
    });
    setUpEnterKeys(this);
}

void StockLimitsDialog::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    if (shown_) return;
    shown_ = true;
    guarded(this, [&] { query(); });
}

void StockLimitsDialog::put(int r, const QVariantMap &row)
{
    const char *fields[] = {"sfxz", "spbh", "spmc", "xhgg", "dw", "kcsl", "fdmc", "sx", "xx", "kczt"};
    for (int c = 0; c < ColCount; ++c) {
        const QVariant v = row.value(QLatin1String(fields[c]));
        auto *item = new QTableWidgetItem(c == ColMark ? QString() : v.toString());
        if (c == ColMark) {
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
            const QString t = v.toString();
            item->setCheckState(t == u"1" || t == u"true" ? Qt::Checked : Qt::Unchecked);
            item->setData(Qt::UserRole, row.value(QStringLiteral("iid")));
        }
        grid->setItem(r, c, item);
    }
}

void StockLimitsDialog::load(const QList<QVariantMap> &rows)
{
    loading_ = true;
    grid->clearContents();
    grid->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) put(r, rows[r]);
    colourByStatus(grid, ColStatus);
    if (!rows.isEmpty()) grid->setCurrentCell(0, 1);
    loading_ = false;
}

void StockLimitsDialog::query()
{
    if (allBox->isChecked()) {
        allBox->setChecked(false);
        selectAll(false);
    }
    load(StockQueries::limitRows(server(), goods->text(), true));
}

void StockLimitsDialog::reopen()
{
    load(StockQueries::limitRows(server(), goods->text(), false));
}

void StockLimitsDialog::selectAll(bool marked)
{
    if (grid->rowCount() == 0) return;
    StockQueries::markAllStockRows(server(), marked);
    // The listed rows show the mark as written; nothing else of them changed.
    loading_ = true;
    for (int r = 0; r < grid->rowCount(); ++r)
        if (QTableWidgetItem *i = grid->item(r, ColMark)) i->setCheckState(marked ? Qt::Checked : Qt::Unchecked);
    loading_ = false;
}

bool StockLimitsDialog::ask(double &upper, double &lower, int row)
{
    LimitsEntryDialog dlg(this);
    dlg.upper->setText(quantityText(grid->item(row, ColUpper)->text().toDouble()));
    dlg.lower->setText(quantityText(grid->item(row, ColLower)->text().toDouble()));
    if (runDialog(dlg) != QDialog::Accepted) return false;
    upper = ReadTypedNumber(dlg.upper->text(), QStringLiteral("库存上限"));
    lower = ReadTypedNumber(dlg.lower->text(), QStringLiteral("库存下限"));
    return true;
}

void StockLimitsDialog::setOne()
{
    const int row = grid->currentRow();
    if (row < 0 || !grid->item(row, ColMark)) return;
    if (grid->item(row, ColMark)->checkState() != Qt::Checked) {
        Prompt::info(this, QStringLiteral("请先钩选一条记录！"));
        return;
    }
    double upper = 0, lower = 0;
    if (!ask(upper, lower, row)) return;
    const qint64 iid = grid->item(row, ColMark)->data(Qt::UserRole).toLongLong();
    StockQueries::setLimits(server(), iid, upper, lower);
    // Only this row changed: it is read again, the others stay as shown.
    const QVariantMap now = StockQueries::limitRow(server(), iid);
    if (now.isEmpty()) return reopen();
    loading_ = true;
    put(row, now);
    colourRowByStatus(grid, row, ColStatus);
    loading_ = false;
}

void StockLimitsDialog::setMarked()
{
    const int row = grid->currentRow();
    if (row < 0 || !grid->item(row, ColMark)) return;
    if (StockQueries::markedStockRows(server()) == 0) {
        Prompt::info(this, QStringLiteral("至少要钩选一条记录！"));
        return;
    }
    double upper = 0, lower = 0;
    if (!ask(upper, lower, row)) return;
    StockQueries::setMarkedLimits(server(), upper, lower);
    reopen();
}
