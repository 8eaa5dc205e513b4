/*
 * Lists the members whose birthday falls between two dates and exports that list. The constructor
 * builds the widgets, fills in the dates and runs a first query, so the screen opens with a
 * result. query updates rows_, the grid and the count together, while exportList asks the database
 * again.
 */
#include "members/ui/BirthdayQueryScreen.h"

#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/TextGrid.h"
#include "members/CardQueries.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
// The first name of each pair is the field in the rows, the second the heading. The same list
// makes the grid and fills it, which keeps headings and cells matched.
const QList<TextGrid::Column> kBirthdayColumns{{"khkh", "卡号"}, {"khmc", "客户名称"}, {"tell", "联系电话"}, {"csrq", "生日"}};
}

BirthdayQueryScreen::BirthdayQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("生日查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    from = new DateBox(box);
    to = new DateBox(box);
    QueryPanel::putDateRange(g, from, to, 0, 0);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    exportButton = new QPushButton(QStringLiteral("数据导出"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = QueryPanel::buttons(this, {findButton, exportButton, backButton});
    grid = TextGrid::make(this, kBirthdayColumns);
    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    countPanel = new QLabel(QStringLiteral("总人数"), status);
    status->addWidget(countPanel);
    status->addWidget(new QLabel(status));
    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(new QLabel(QStringLiteral("查询结果"), this));
    v->addWidget(grid, 1);
    v->addWidget(status);

    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { query(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [this] { exportList(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    // The dates must be set before this first query, because query returns at once while either
    // box is empty.
    QueryPanel::setLastDays(from, to, 0);
    guarded(this, [this] { query(); });
}

void BirthdayQueryScreen::query()
{
    // With a date missing, the earlier rows, grid and count stay as they are.
    if (from->text().isEmpty() || to->text().isEmpty()) return;
    rows_ = CardQueries::birthdays(server(), CardQueries::dateOf(from->text()), CardQueries::dateOf(to->text()));
    TextGrid::fill(grid, kBirthdayColumns, rows_);
    countPanel->setText(QString::number(rows_.size()));
}

void BirthdayQueryScreen::exportList()
{
    // Read afresh from the dates now in the boxes, not from rows_, so the export follows a changed
    // date even if the grid has not been queried again.
    const Rows rows = CardQueries::birthdays(server(), CardQueries::dateOf(from->text()), CardQueries::dateOf(to->text()));
    if (rows.isEmpty()) {
        Prompt::info(this, QStringLiteral("请先点击查询!"));
        return;
    }
    ExportRowsAskingName(this, CardQueries::birthdaysExport(rows), QStringLiteral("会员生日"),
                         QStringLiteral("系统正在导出数据,请稍候..."));
}
