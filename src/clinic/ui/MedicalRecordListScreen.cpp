/*
 * Searches the medical records by name, card, phone and date range, and starts the work on the one
 * chosen. The constructor builds the widgets, presets the dates, takes the section titles from the
 * database and runs the first search. After that the buttons lead to query(), which refills the
 * grid, or to an action; editing, visits and pictures work on the grid's current row and do
 * nothing without one. The editor's saved() signal runs query() again, so row numbers from before
 * an edit may no longer fit afterwards.
 */
#include "clinic/ui/MedicalRecordListScreen.h"

#include "admin/StockPhrases.h"
#include "clinic/MedicalRecord.h"
#include "clinic/ui/MedicalRecordEditor.h"
#include "clinic/ui/TreatmentPicturesDialog.h"
#include "clinic/ui/VisitRecordsDialog.h"
#include "core/CommonRoutines.h"
#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/DataGrid.h"
#include "core/ui/QueryPanel.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The order matters: sixteen fixed columns, then the record sections, then doctor, pharmacist and
// price. kFirstSection counts on it.
QList<DataGrid::Column> recordColumns()
{
    QList<DataGrid::Column> c{
        {QStringLiteral("_n"), QStringLiteral("序号")},     {QStringLiteral("kh"), QStringLiteral("卡号")},
        {QStringLiteral("xm"), QStringLiteral("姓名")},     {QStringLiteral("dzblbh"), QStringLiteral("病历编号")},
        {QStringLiteral("kbrq"), QStringLiteral("日期")},   {QStringLiteral("xb"), QStringLiteral("性别")},
        {QStringLiteral("nl"), QStringLiteral("年龄")},     {QStringLiteral("csrq"), QStringLiteral("出生年月")},
        {QStringLiteral("zy"), QStringLiteral("职业")},     {QStringLiteral("jg"), QStringLiteral("籍贯")},
        {QStringLiteral("hyzk"), QStringLiteral("婚况")},   {QStringLiteral("whcd"), QStringLiteral("文化程度")},
        {QStringLiteral("sfzh"), QStringLiteral("身份证号")}, {QStringLiteral("addr"), QStringLiteral("住址")},
        {QStringLiteral("lxdh"), QStringLiteral("联系电话")}, {QStringLiteral("yzbm"), QStringLiteral("邮政编码")}};
    const QStringList design{QStringLiteral("主诉"),     QStringLiteral("现病史"),   QStringLiteral("即往史"),
                             QStringLiteral("体格检查"), QStringLiteral("专科检查"), QStringLiteral("临床功能检查"),
                             QStringLiteral("中医诊断"), QStringLiteral("中医论治"), QStringLiteral("针灸推拿"),
                             QStringLiteral("临床治疗")};
    // Sections and titles are paired by position, so `design` needs a title for each entry of
    // sections(). Section i lands in column 16 + i, the tenth one in column 25.
    const QList<RecordSection> &s = MedicalRecords::sections();
    for (int i = 0; i < s.size(); ++i) c << DataGrid::Column{s[i].extractColumn, design[i]};
    c << DataGrid::Column{QStringLiteral("ysxm"), QStringLiteral("医生姓名")}
      << DataGrid::Column{QStringLiteral("pyxm"), QStringLiteral("配药师")}
      << DataGrid::Column{QStringLiteral("je"), QStringLiteral("划价"), true, true};
    return c;
}

// Column index of the first section: the fixed columns run from 0 ("_n") to 15 ("yzbm"). Adding or
// removing a fixed column means changing this number too, or the titles from the database end up
// over the wrong columns.
constexpr int kFirstSection = 16;

} // namespace

MedicalRecordListScreen::MedicalRecordListScreen(QWidget *parent) : WorkScreen(QStringLiteral("电子病历管理"), parent)
{
    name = new QLineEdit(this);
    card = new QLineEdit(this);
    phone = new QLineEdit(this);
    from = new DateBox(this);
    to = new DateBox(this);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    addButton = new QPushButton(QStringLiteral("新增"), this);
    editButton = new QPushButton(QStringLiteral("修改"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    visitsButton = new QPushButton(QStringLiteral("就诊记录"), this);
    picturesButton = new QPushButton(QStringLiteral("拍片图管理"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    grid = DataGrid::make(this, recordColumns());
    grid->setToolTip(QStringLiteral("双击可以修改病历"));
    DataGrid::installWheelMovesRow(grid);

    auto *top = QueryPanel::line(this,
                                 {{QStringLiteral("姓名"), name},
                                  {QStringLiteral("卡号"), card},
                                  {QStringLiteral("联系电话"), phone},
                                  {QStringLiteral("日期从"), from},
                                  {QStringLiteral("到"), to}});
    // The buttons on a line of their own: beside the boxes they leave the
    // boxes no room on a small screen.
    auto *actions = QueryPanel::buttons(
        this, {findButton, addButton, editButton, exportButton, visitsButton, picturesButton, backButton});
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(actions);
    all->addWidget(grid, 1);

    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(addButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { addRecord(); }); });
    connect(editButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { editRecord(); }); });
    connect(grid, &QTableWidget::cellDoubleClicked, this, [this] { guarded(this, [&] { editRecord(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { exportList(); }); });
    connect(visitsButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { showVisits(); }); });
    connect(picturesButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { showPictures(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    // Remembers the record by its iid rather than its row number, because a new search can put it
    // in another row. editRecord() uses the iid to find it again.
    connect(grid, &QTableWidget::cellClicked, this, [this](int r) {
        const QVariantMap row = DataGrid::rowAt(grid, r);
        if (!row.isEmpty()) selectedRecordId = row.value(QStringLiteral("iid")).toLongLong();
    });
    connect(from, &DateBox::picked, this, [this] { to->edit()->setFocus(); });
    // The screen itself filters the card box's keys, so that Enter there starts a search; see
    // eventFilter().
    card->installEventFilter(this);

    // Must come before the first query(), which reads its date range from these two boxes.
    QueryPanel::setLastDays(from, to, 365);
    guarded(this, [&] {
        // The titles and the search both need an open connection, so it is restored first. If
        // reading the titles throws, the first search is skipped as well.
        if (!DataModule::instance().server().isOpen()) ReconnectServer();
        const QStringList titles = StockPhrases::sectionTitles(DataModule::instance().server());
        // Replaces the built-in titles with those from the database. The limit of ten keeps the
        // loop within columns 16 to 25, so the doctor's column after them keeps its title; with
        // fewer titles the remaining headers stay as built.
        for (int i = 0; i < titles.size() && i < 10; ++i)
            grid->horizontalHeaderItem(kFirstSection + i)->setText(titles[i]);
        query();
    });
}

void MedicalRecordListScreen::query()
{
    // Emptied before the search, so that a failed one leaves an empty grid and not the rows of the
    // previous search.
    grid->setRowCount(0);
    QList<QVariantMap> rows;
    try {
        rows = MedicalRecords::list(DataModule::instance().server(),
                                    {name->text(), card->text(), phone->text(), from->text(), to->text()});
    } catch (const RecordError &e) {
        // A RecordError is told to the user here; any other exception passes on to the caller.
        Prompt::info(this, e.message());
        return;
    }
    // The running number is not part of the record; it is put in under the field name of the first
    // column, starting at 1.
    for (int i = 0; i < rows.size(); ++i) rows[i].insert(QStringLiteral("_n"), i + 1);
    DataGrid::fill(grid, recordColumns(), rows);
}

QVariantMap MedicalRecordListScreen::currentRow() const
{
    return DataGrid::rowAt(grid, grid->currentRow());
}

void MedicalRecordListScreen::addRecord()
{
    MedicalRecordEditor editor({}, this);
    connect(&editor, &MedicalRecordEditor::saved, this, [this] { query(); });
    runDialog(editor);
}

void MedicalRecordListScreen::editRecord()
{
    // Taken as a map of its own before the editor opens, since saving refills the grid while the
    // editor is still using the record.
    const QVariantMap row = currentRow();
    if (row.isEmpty()) return;
    {
        // The inner block destroys the editor before the row is looked for again.
        MedicalRecordEditor editor(row, this);
        connect(&editor, &MedicalRecordEditor::saved, this, [this] { query(); });
        runDialog(editor);
    }
    DataGrid::complete(grid);
    // After a save the grid holds new rows, so the record is searched for by iid. If it no longer
    // matches the search, the loop finds nothing and the current cell stays where it was.
    for (int r = 0; r < grid->rowCount(); ++r)
        if (DataGrid::rowAt(grid, r).value(QStringLiteral("iid")).toLongLong() == selectedRecordId) {
            grid->setCurrentCell(r, 0);
            break;
        }
}

void MedicalRecordListScreen::exportList()
{
    // The column left out is the running number that query() adds. An empty grid exports nothing.
    if (grid->rowCount() > 0) ExportGridToXlsSkipFirstColumn(grid);
}

void MedicalRecordListScreen::showVisits()
{
    const QVariantMap row = currentRow();
    if (row.isEmpty()) return;
    // The record's own card, not whatever holds its number now.
    VisitRecordsDialog d(row.value(QStringLiteral("dzblbh")).toString(), CardHistory::ofRow(row, QStringLiteral("kh")), this);
    // The dialog is shown only when load() reports success.
    if (d.load()) runDialog(d);
}

void MedicalRecordListScreen::showPictures()
{
    const QVariantMap row = currentRow();
    if (row.isEmpty()) return;
    TreatmentPicturesDialog d(CardHistory::ofRow(row, QStringLiteral("kh")), row.value(QStringLiteral("xm")).toString(),
                              row.value(QStringLiteral("sjkbh")).toString(), this);
    runDialog(d);
}

bool MedicalRecordListScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == card && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Enter on an empty card box is not handled here and goes on to the base class. With a
        // card number the key is consumed, so nothing else reacts to the same press.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) && !card->text().isEmpty()) {
            guarded(this, [&] { query(); });
            return true;
        }
    }
    return WorkScreen::eventFilter(o, e);
}
