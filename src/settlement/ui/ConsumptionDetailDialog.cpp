/*
 * Builds a fixed-size, read-only table from a set of bill lines handed in by the caller and offers
 * a print preview of them. The grid is filled once, in the constructor, from the shared rows; the
 * preview later lays out those same rows rather than reading the grid back.
 */
#include "settlement/ui/ConsumptionDetailDialog.h"

#include "core/report/ui/ReportOutput.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/GridCells.h"
#include "core/ui/Prompt.h"
#include "settlement/ConsumptionDetailReportLayout.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// Pairs of row field and column title, in display order; columns() in the manager screens takes
// its pairs the other way round, title first.
const char *const kDetailColumns[][2] = {
    {"bz", "备注"},     {"xmmcbz", "项目名称"}, {"dw", "单位"},   {"zkd", "打几折"},           {"sl", "数量"},
    {"yfhdj", "单价"}, {"zkhje", "实收金额"},  {"khkh", "客户卡号/签单"}, {"jzsj", "记帐时间"}, {"jzr", "操作员"},
};
}

ConsumptionDetailDialog::ConsumptionDetailDialog(std::shared_ptr<const report::RecordRows> lines, QWidget *parent)
    : QDialog(parent), lines_(std::move(lines))
{
    setWindowTitle(QStringLiteral("消费明细查询"));
    const int columns = int(std::size(kDetailColumns));
    grid = new QTableWidget(lines_->rowCount(), columns, this);
    QStringList titles;
    for (const auto &c : kDetailColumns) titles << QString::fromUtf8(c[1]);
    grid->setHorizontalHeaderLabels(titles);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    for (int r = 0; r < lines_->rowCount(); ++r)
        for (int c = 0; c < columns; ++c) {
            const QString field = QString::fromLatin1(kDetailColumns[c][0]);
            const QVariant v = lines_->value(r, field);
            const QString text = v.isNull() ? QString() : v.toString();
            // Only yfhdj and zkhje get the price and money items. The test is on the field name
            // and not the position, so the entries of kDetailColumns can be reordered freely.
            QTableWidgetItem *item = field == QLatin1String("yfhdj")   ? GridCells::priceItem(text)
                                     : field == QLatin1String("zkhje") ? GridCells::moneyItem(text)
                                                                       : new QTableWidgetItem(text);
            grid->setItem(r, c, item);
        }

    previewButton = new QPushButton(QStringLiteral("打印预览"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(previewButton);
    buttons->addWidget(backButton);
    auto *v = new QVBoxLayout(this);
    v->addWidget(grid, 1);
    v->addLayout(buttons);
    setFixedSize(900, 420);
    connect(previewButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { previewLines(); }); });
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this, EnterKeys::Nothing);
}

void ConsumptionDetailDialog::previewLines()
{
    // With no lines there is nothing to lay out, so the button does nothing.
    if (lines_->rowCount() == 0) return;
    report::ReportOutput::preview(this, ConsumptionDetailReportLayout(lines_));
}
