/*
 * Shows the record-section templates in a grid and lets the operator search, add, change, delete
 * and export them. query() sends the search text to the database and refills the grid; adding,
 * changing and deleting end with it, so the grid follows what is stored. Changing and deleting
 * start from the grid's current row and stop when there is none. The title last clicked is kept
 * outside the grid, because a refill replaces the rows and the changed template has to be found
 * again.
 */
#include "clinic/ui/TemplateListScreen.h"

#include "clinic/MedicalTemplates.h"
#include "clinic/ui/TemplateEditorDialog.h"
#include "core/DataModule.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/DataGrid.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QList<DataGrid::Column> kTemplateColumns{{QStringLiteral("_n"), QStringLiteral("序号")},
                                      {QStringLiteral("mbbt"), QStringLiteral("标题")},
                                      {QStringLiteral("pyzjh"), QStringLiteral("拼音助记符")},
                                      {QStringLiteral("mbnrx"), QStringLiteral("内容")},
                                      {QStringLiteral("lb"), QStringLiteral("类别")}};

} // namespace

// The first query comes last: it reads search and writes grid and count, so all three must exist
// by then.
TemplateListScreen::TemplateListScreen(QWidget *parent) : WorkScreen(QStringLiteral("电子病历模板设计"), parent)
{
    search = new QLineEdit(this);
    findButton = new QPushButton(QStringLiteral("查询"), this);
    addButton = new QPushButton(QStringLiteral("新增"), this);
    editButton = new QPushButton(QStringLiteral("修改"), this);
    deleteButton = new QPushButton(QStringLiteral("删除"), this);
    exportButton = new QPushButton(QStringLiteral("导出Excel"), this);
    backButton = new QPushButton(QStringLiteral("返回"), this);
    grid = DataGrid::make(this, kTemplateColumns);
    DataGrid::installWheelMovesRow(grid);
    auto *bar = new QStatusBar(this);
    count = StatusPairs::add(bar, {QStringLiteral("记录数：")}).value(0);

    auto *top = QueryPanel::line(this, {{QStringLiteral("标题或拼音助记符"), search}},
                                 {findButton, addButton, editButton, deleteButton, exportButton, backButton});
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addWidget(grid, 1);
    all->addWidget(bar);

    connect(findButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { query(); }); });
    connect(addButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { addTemplate(); }); });
    connect(editButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { editTemplate(); }); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { deleteTemplate(); }); });
    connect(exportButton, &QPushButton::clicked, this, [this] { guarded(this, [&] { exportList(); }); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeScreen(); });
    // A click that yields no row data leaves the earlier title in place.
    connect(grid, &QTableWidget::cellClicked, this, [this](int r) {
        const QVariantMap row = DataGrid::rowAt(grid, r);
        if (!row.isEmpty()) selectedRowKey = row.value(QStringLiteral("mbbt")).toString();
    });
    guarded(this, [&] { query(); });
}

void TemplateListScreen::query()
{
    QList<QVariantMap> rows = MedicalTemplates::list(DataModule::instance().server(), search->text());
    // The running number is made here, in the order the rows arrived: three rows get 1, 2 and 3.
    // It must go in before fill(), whose first column reads it.
    for (int i = 0; i < rows.size(); ++i) rows[i].insert(QStringLiteral("_n"), i + 1);
    DataGrid::fill(grid, kTemplateColumns, rows);
    count->setText(QString::number(rows.size()));
}

QVariantMap TemplateListScreen::currentRow() const
{
    return DataGrid::rowAt(grid, grid->currentRow());
}

void TemplateListScreen::addTemplate()
{
    {
        // The inner block destroys the editor before the list is read again. The reload does not
        // depend on how the dialog was closed.
        TemplateEditorDialog editor({}, this);
        runDialog(editor);
    }
    query();
}

void TemplateListScreen::editTemplate()
{
    const QVariantMap row = currentRow();
    if (row.isEmpty()) return;
    {
        TemplateEditorDialog editor(row, this);
        runDialog(editor);
    }
    query();
    // After the refill the row may stand elsewhere, so it is sought by title, not by its former
    // position.
    if (!selectedRowKey.isEmpty()) DataGrid::selectByKey(grid, QStringLiteral("mbbt"), selectedRowKey);
}

void TemplateListScreen::deleteTemplate()
{
    const QVariantMap row = currentRow();
    if (row.isEmpty()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除此条记录吗？"))) return;
    // iid has no column of its own; the delete relies on the row's map carrying it besides the
    // shown fields.
    MedicalTemplates::remove(DataModule::instance().server(), row.value(QStringLiteral("iid")).toLongLong());
    query();
}

void TemplateListScreen::exportList()
{
    // An empty grid exports nothing. The first column holds only the running number.
    if (grid->rowCount() > 0) ExportGridToXlsSkipFirstColumn(grid);
}
