/*
 * Queries consumption records by date, card, card kind, technician and branch, and previews,
 * exports or details what was found. query() collects the boxes into a filter, keeps the answer in
 * result_ and has fill() copy it into the grid. The preview and the details read result_, while
 * the export reads the grid, so the two must stay in step: grid row r is row r of result_. The
 * constructor ends with open(), which prepares the server data and the branch box before the user
 * can search.
 */
#include "settlement/ui/BusinessQueryScreen.h"

#include "core/CommonRoutines.h"
#include "core/DataModule.h"
#include "core/Money.h"
#include "core/Dates.h"
#include "core/db/Database.h"
#include "core/report/ui/ReportOutput.h"
#include "core/spreadsheet/ModelSheet.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridCells.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/DataGrid.h"
#include "core/ui/LookupBoxes.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"
#include "settlement/BusinessReportLayout.h"
#include "settlement/ui/ConsumptionDetailDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// One entry gives a column its title, the field it reads and its format. The flags are
// independent: 打几折 is aligned as a number but not shown as money.
struct GridColumn {
    const char *field;
    const char *title;
    bool number = false; // exported as number cells
    bool money = false;  // shown to the fen
};

// Column 0 is the row number; the rest are fields of the result.
const GridColumn kBusinessColumns[] = {
    {"", "序号"},           {"xhpzh", "自动流水号"},    {"khkh", "会员卡号/病历号"}, {"khmc", "姓名"},
    {"xhje", "消费金额", true, true},   {"kzk", "打几折", true},          {"yhhje", "折扣后金额", true, true},     {"yye", "会员原余额/次数", true},
    {"xye", "会员现余额/次数", true}, {"sfcsk", "是否次数卡"}, {"drq", "消费日期"},         {"czy", "操作员"},
};

}

BusinessQueryScreen::BusinessQueryScreen(QWidget *parent) : WorkScreen(QStringLiteral("营业查询"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *g = new QGridLayout(box);
    from = new DateBox(box);
    to = new DateBox(box);
    card = new QLineEdit(box);
    QueryPanel::putDateRange(g, from, to, 0, 0);
    QueryPanel::put(g, QStringLiteral("卡号"), card, 0, 4);

    auto *kinds = new QHBoxLayout;
    auto *group = new QButtonGroup(this);
    allKinds = new QRadioButton(QStringLiteral("所有"), box);
    storedValue = new QRadioButton(QStringLiteral("储值卡"), box);
    countCard = new QRadioButton(QStringLiteral("次数卡"), box);
    walkIn = new QRadioButton(QStringLiteral("非会员"), box);
    // The group makes the four buttons exclusive across the layout, which cardKind() relies on.
    for (QRadioButton *b : {allKinds, storedValue, countCard, walkIn}) {
        group->addButton(b);
        kinds->addWidget(b);
    }
    allKinds->setChecked(true);
    // Made after the kinds before them on the screen, as Tab reads them.
    technician = new QLineEdit(box);
    branch = new QComboBox(box);
    g->addLayout(kinds, 1, 0, 1, 4);
    QueryPanel::put(g, QStringLiteral("技师姓名"), technician, 1, 4);
    QueryPanel::put(g, QStringLiteral("分店名称"), branch, 1, 6);

    findButton = new QPushButton(QStringLiteral("查询"), this);
    previewButton = new QPushButton(QStringLiteral("打印预览"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    detailsButton = new QPushButton(QStringLiteral("消费明细"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    detailsButton->hide();
    auto *buttons = QueryPanel::buttons(this, {findButton, previewButton, exportButton, detailsButton, backButton});

    grid = new QTableWidget(0, int(std::size(kBusinessColumns)), this);
    QStringList titles;
    for (const GridColumn &c : kBusinessColumns) titles << QString::fromUtf8(c.title);
    grid->setHorizontalHeaderLabels(titles);
    // The export is handed nothing but the grid, so the number flag has to travel on the header
    // items.
    for (int c = 0; c < int(std::size(kBusinessColumns)); ++c)
        grid->horizontalHeaderItem(c)->setData(ModelSheet::NumberColumnRole, kBusinessColumns[c].number);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The details are opened for one record, the current row.
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->hide();
    DataGrid::installWheelMovesRow(grid);

    auto *status = new QStatusBar(this);
    status->setSizeGripEnabled(false);
    // The labels come back in the order of the captions, so index 0 is the gross total and index 1
    // the discounted one.
    const auto values =
        StatusPairs::add(status, {QStringLiteral("消费金额合计："), QStringLiteral("折扣后金额合计：")}, Money().shown());
    grossTotal = values[0];
    discountedTotal = values[1];

    auto *v = new QVBoxLayout(this);
    v->addWidget(box);
    v->addLayout(buttons);
    v->addWidget(grid, 1);
    v->addWidget(status);

    // A picked date moves the focus on: from date, to date, card box.
    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    connect(to, &DateBox::picked, this, [this] { card->setFocus(); });
    // walkIn is left out because query() itself writes the walk-in card number into the box.
    // Changing to another kind clears it, so that number does not go on filtering.
    for (QRadioButton *b : {allKinds, storedValue, countCard})
        connect(b, &QRadioButton::toggled, this, [this](bool on) {
            // Changing the choice fires toggled twice, once for the button going off and once for
            // the one going on; only the latter acts.
            if (on) card->clear();
        });
    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(previewButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { previewList(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { exportList(); }); });
    connect(detailsButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { showDetails(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });

    QueryPanel::setLastDays(from, to, 0);
    card->clear();
    // Comes last because it fills the branch box, which has to exist by then.
    guarded(this, [&] { open(); });
}

void BusinessQueryScreen::open()
{
    // Reconnects only when the connection is closed; an open one is used as it is.
    if (!server().isOpen()) ReconnectServer();
    // Stops here when the server is out of reach: the branch box stays empty.
    BusinessQuery::correctWalkInRows(server());
    LookupBoxes::fillBranches(branch, server());
}

BusinessQuery::CardKind BusinessQueryScreen::cardKind() const
{
    using K = BusinessQuery::CardKind;
    // Exactly one button is checked, so the order of the tests does not matter and 所有 is what
    // remains.
    if (storedValue->isChecked()) return K::StoredValue;
    if (countCard->isChecked()) return K::CountCard;
    if (walkIn->isChecked()) return K::WalkIn;
    return K::All;
}

void BusinessQueryScreen::query()
{
    BusinessQuery::Filter f;
    f.from = from->text();
    f.to = to->text();
    // Both ends of the range are required, and a box holding only spaces counts as empty. The
    // exception leaves before result_ is touched, so the earlier result stays usable.
    if (f.from.trimmed().isEmpty() || f.to.trimmed().isEmpty()) throw BusinessQuery::Refused(QStringLiteral("日期不能为空！"));
    // Must come before the card is read into the filter. It replaces whatever was typed, and the
    // user sees the number that is searched for.
    if (cardKind() == BusinessQuery::CardKind::WalkIn) card->setText(BusinessQuery::walkInCard());
    f.card = card->text();
    f.kind = cardKind();
    f.technician = technician->text();
    f.branch = branch->currentText();
    BusinessQuery::Result r = BusinessQuery::query(server(), f);
    if (r.isEmpty()) {
        Prompt::info(this, QStringLiteral("没有查询到您需要的数据！"));
        // With result_ reset, preview, export and details return at once until a later query finds
        // something.
        result_ = {};
        fill();
        return;
    }
    // Assigned before fill(), which takes its rows from result_ alone.
    result_ = r;
    fill();
    grossTotal->setText(r.gross.shown());
    discountedTotal->setText(r.discounted.shown());
}

void BusinessQueryScreen::fill()
{
    grid->clearContents();
    // `rows` is null before the first successful query and after a reset; that counts as zero
    // rows, so fill() then empties the grid.
    const int rows = result_.rows ? result_.rows->rowCount() : 0;
    grid->setRowCount(rows);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < int(std::size(kBusinessColumns)); ++c) {
            // Column 0 has no field and shows the position counted from 1, so row 0 reads "1".
            const QVariant v =
                c == 0 ? QVariant(r + 1) : result_.rows->value(r, QString::fromLatin1(kBusinessColumns[c].field));
            // A database null is shown as a blank cell.
            const QString text = v.isNull() ? QString() : v.toString();
            QTableWidgetItem *item = kBusinessColumns[c].money ? GridCells::moneyItem(text) : new QTableWidgetItem(text);
            if (kBusinessColumns[c].number) GridCells::alignAsMoney(item);
            grid->setItem(r, c, item);
        }
    // Column 1 is the first with data. Making a row current lets the details open without a click.
    if (rows > 0) grid->setCurrentCell(0, 1);
}

// Returns one record keyed by field name, read from result_ and not from the cell texts, so values
// keep their type and are not formatted for display.
QVariantMap BusinessQueryScreen::rowAt(int r) const
{
    // currentRow() is -1 when no row is current. The emptiness test stands first because the row
    // count is read through `rows`, which may be null. The empty map tells the caller that there
    // is no record.
    if (result_.isEmpty() || r < 0 || r >= result_.rows->rowCount()) return {};
    QVariantMap m;
    // The row number's field is the empty string, so its first character is 0 and it is skipped:
    // 12 columns give 11 keys.
    for (const GridColumn &c : kBusinessColumns)
        if (*c.field) m.insert(QString::fromLatin1(c.field), result_.rows->value(r, QString::fromLatin1(c.field)));
    return m;
}

void BusinessQueryScreen::previewList()
{
    if (result_.isEmpty()) return;
    // The layout gets the rows of the last query, so boxes edited since then do not change the
    // printout.
    report::ReportOutput::preview(this, BusinessReportLayout(result_.rows));
}

void BusinessQueryScreen::exportList()
{
    // Tests result_ although the grid is exported; fill() keeps both at the same rows.
    if (result_.isEmpty()) return;
    ExportGridToXlsSkipFirstColumn(grid);
}

void BusinessQueryScreen::showDetails()
{
    const QVariantMap row = rowAt(grid->currentRow());
    if (row.isEmpty()) return;
    // `xhpzh` is the number that ties a listed record to its detail lines.
    const auto lines = BusinessQuery::details(server(), row.value(QStringLiteral("xhpzh")).toString());
    // A record without lines gets a message instead of an empty dialog.
    if (lines->rowCount() == 0) {
        Prompt::info(this, QStringLiteral("没有找到您需要的数据！"));
        return;
    }
    ConsumptionDetailDialog dialog(lines, this);
    runDialog(dialog);
}
