#include "members/ui/BirthdayQueryScreen.h"

#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/Prompt.h"
#include "members/CardQueries.h"
#include "members/ui/CardUi.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
db::Database &server() { return DataModule::instance().server(); }
const QList<CardUi::Column> kColumns{{"khkh", "卡号"}, {"khmc", "客户名称"}, {"tell", "联系电话"}, {"csrq", "生日"}};
}

BirthdayQueryScreen::BirthdayQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("生日查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    from = new DateBox(box);
    to = new DateBox(box);
    g->addWidget(new QLabel(QStringLiteral("日期从"), box), 0, 0);
    g->addWidget(from, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("到"), box), 0, 2);
    g->addWidget(to, 0, 3);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    exportButton = new QPushButton(QStringLiteral("数据导出"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {findButton, exportButton, backButton}) buttons->addWidget(b);
    buttons->addStretch();
    grid = CardUi::makeGrid(this, kColumns);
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
    connect(backButton, &QPushButton::clicked, this, &QWidget::close);
    from->setDate(QDate::currentDate());
    to->setDate(QDate::currentDate());
    guarded(this, [this] { query(); });
}

void BirthdayQueryScreen::query()
{
    if (from->text().isEmpty() || to->text().isEmpty()) return;
    rows_ = CardQueries::birthdays(server(), CardQueries::dateOf(from->text()), CardQueries::dateOf(to->text()));
    CardUi::fillGrid(grid, kColumns, rows_);
    countPanel->setText(QString::number(rows_.size()));
}

void BirthdayQueryScreen::exportList()
{
    const Rows rows = CardQueries::birthdays(server(), CardQueries::dateOf(from->text()), CardQueries::dateOf(to->text()));
    if (rows.isEmpty()) {
        Prompt::info(this, QStringLiteral("请先点击查询!"));
        return;
    }
    CardUi::exportRows(this, CardQueries::birthdaysExport(rows), QStringLiteral("会员生日"),
                       QStringLiteral("系统正在导出数据,请稍候..."));
}
