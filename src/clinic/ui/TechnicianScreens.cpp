/*
 * Runs the technician master data and the service ranking: a list with an editor for adding and
 * changing, and a ranking by count or amount. The screens read their condition boxes, pass the
 * texts to Technicians and put the result into a StaffGrid. The list keeps its rows, because
 * changing and deleting look up the current grid row in them. The editor tells a new technician
 * from an opened one by its stored row id, and its saved signal makes the list query again while
 * the editor is still open. An editor has to be reset before it is loaded or shown, since that
 * fills its lists.
 */
#include "clinic/ui/TechnicianScreens.h"

#include "clinic/Technicians.h"
#include "clinic/ui/StaffGrid.h"
#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/SaveEnding.h"
#include "core/ui/QueryPanel.h"
#include "core/ui/StatusPairs.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QString kAll = QStringLiteral("所有");

// Built on the first call and kept, so make() and fill() work from the same columns. There is no
// row number here, unlike in the ranking.
const QList<StaffGrid::Column> &listColumns()
{
    static const QList<StaffGrid::Column> c{
        {QStringLiteral("jsbh"), QStringLiteral("技师编号")}, {QStringLiteral("jsxm"), QStringLiteral("姓名")},
        {QStringLiteral("xb"), QStringLiteral("性别")},       {QStringLiteral("nl"), QStringLiteral("年龄")},
        {QStringLiteral("tell"), QStringLiteral("电话")},     {QStringLiteral("addr"), QStringLiteral("住址")},
        {QStringLiteral("byxx"), QStringLiteral("毕业学校")}, {QStringLiteral("xl"), QStringLiteral("学历")},
        {QStringLiteral("zy"), QStringLiteral("专业")},       {QStringLiteral("xgah"), QStringLiteral("性格爱好")},
        {QStringLiteral("zc"), QStringLiteral("职称")},       {QStringLiteral("jb"), QStringLiteral("级别")},
        {QStringLiteral("zw"), QStringLiteral("职务")},       {QStringLiteral("zs"), QStringLiteral("证书")},
        {QStringLiteral("qtsm"), QStringLiteral("其它说明")}, {QStringLiteral("rzrq"), QStringLiteral("入职日期")},
        {QStringLiteral("drq"), QStringLiteral("登记日期")},  {QStringLiteral("fdmc"), QStringLiteral("分店名")}};
    return c;
}

const QList<StaffGrid::Column> &rankingColumns()
{
    // The fields must match the column names of the ranking rows. The empty field in front is the
    // row number, which is why this grid has its own export call.
    static const QList<StaffGrid::Column> c{{QString(), QStringLiteral("序号")},
                                            {QStringLiteral("jsbh"), QStringLiteral("技师编号")},
                                            {QStringLiteral("jsxm"), QStringLiteral("技师姓名")},
                                            {QStringLiteral("expr1001"), QStringLiteral("总次数"), true},
                                            {QStringLiteral("expr1002"), QStringLiteral("小计金额"), true, true}};
    return c;
}

// The labels come back through `values`, and the callers pick them by position in the order of the
// captions.
QStatusBar *statusPairs(QWidget *owner, const QStringList &captions, QList<QLabel *> &values)
{
    auto *bar = new QStatusBar(owner);
    values = StatusPairs::add(bar, captions, QString(), 0);
    return bar;
}

} // namespace

// ---- editor

TechnicianEditorDialog::TechnicianEditorDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("技师编辑"));
    auto *grid = new QGridLayout;
    // The column name is the key in edits_ or combos_ and also the field read from a Row, so one
    // more entry here is loaded by setTechnician() without further code; technician() has to name
    // it too.
    struct Box { const char *column; const char *caption; bool combo; };
    const Box boxes[] = {{"jsbh", "技师编号", false}, {"jsxm", "技师姓名", false}, {"xb", "性别", true},
                         {"nl", "年龄", false},       {"tell", "联系电话", false}, {"addr", "住址", false},
                         {"byxx", "毕业学校", false}, {"xl", "学历", true},       {"zy", "专业", true},
                         {"xgah", "性格爱好", false}, {"jb", "级别", true},       {"zw", "职务", true},
                         {"zs", "证书", false},       {"fdmc", "分店名称", true}};
    int row = 0;
    for (const Box &b : boxes) {
        const QString column = QString::fromLatin1(b.column);
        QWidget *w;
        if (b.combo) {
            auto *c = new QComboBox(this);
            // The other combo boxes take free text; the branch can only be one of the listed
            // names.
            c->setEditable(column != QStringLiteral("fdmc"));
            combos_.insert(column, c);
            w = c;
        } else {
            auto *e = new QLineEdit(this);
            edits_.insert(column, e);
            w = e;
        }
        grid->addWidget(new QLabel(QString::fromUtf8(b.caption), this), row / 2, (row % 2) * 2);
        grid->addWidget(w, row / 2, (row % 2) * 2 + 1);
        ++row;
    }
    combos_.value(QStringLiteral("xb"))->addItems({QStringLiteral("男"), QStringLiteral("女")});
    joined_ = new DateBox(this);
    // Always offered here, not only while the box has the focus.
    joined_->button()->setVisible(true);
    joined_->edit()->removeEventFilter(joined_);
    grid->addWidget(new QLabel(QStringLiteral("入职日期"), this), row / 2, (row % 2) * 2);
    grid->addWidget(joined_, row / 2, (row % 2) * 2 + 1);
    ++row;
    row += row % 2;
    grid->addWidget(new QLabel(QStringLiteral("(直接输入后自动保存)"), this), row / 2, 1);
    ++row;
    row += row % 2;
    remarks_ = new QPlainTextEdit(this);
    grid->addWidget(new QLabel(QStringLiteral("其它说明"), this), row / 2, 0);
    grid->addWidget(remarks_, row / 2, 1, 1, 3);

    reset_ = new QPushButton(QStringLiteral("重填"), this);
    save_ = new QPushButton(QStringLiteral("保存"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    for (QPushButton *b : {reset_, save_, back}) buttons->addWidget(b);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(reset_, &QPushButton::clicked, this, [this] { guarded(this, [this] { reset(); }); });
    connect(save_, &QPushButton::clicked, this, [this] { guarded(this, [this] { save(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this, EnterKeys::MoveOn, save_);
}

// Turns the editor into an empty form for a new technician. It is used before the editor is shown,
// by the reset button and as the clearing step handed to endSave().
void TechnicianEditorDialog::reset()
{
    // Zero means that no stored technician is open, so the next save() passes no `opened` and is
    // not a change of an existing row.
    openedIid_ = 0;
    openedNumber_.clear();
    for (QLineEdit *e : edits_) e->clear();
    remarks_->clear();
    // Only the text is emptied; the two entries were added once in the constructor, while the
    // lists below are read from the server again.
    combos_.value(QStringLiteral("xb"))->setCurrentText(QString());
    joined_->setDate(QDate::currentDate());
    for (const QString &column : {QStringLiteral("xl"), QStringLiteral("zy"), QStringLiteral("jb"), QStringLiteral("zw")}) {
        QComboBox *c = combos_.value(column);
        c->clear();
        c->addItems(Technicians::choices(server(), column));
        // Adding entries to an empty combo box makes the first one current, so without this a new
        // technician would start with values nobody chose.
        c->setCurrentText(QString());
    }
    StaffGrid::fillBranches(combos_.value(QStringLiteral("fdmc")), server());
}

// Needs the lists from reset(): the branch box is not editable, so setting its text only selects a
// name already listed.
void TechnicianEditorDialog::setTechnician(const Row &row)
{
    openedIid_ = row.value(QStringLiteral("iid")).toLongLong();
    // Kept apart from the number box, which the operator may edit; save() passes both the number
    // as opened and the number as typed.
    openedNumber_ = row.value(QStringLiteral("jsbh"));
    for (auto it = edits_.cbegin(); it != edits_.cend(); ++it) it.value()->setText(row.value(it.key()));
    for (auto it = combos_.cbegin(); it != combos_.cend(); ++it) it.value()->setCurrentText(row.value(it.key()));
    joined_->setText(row.value(QStringLiteral("rzrq")));
    remarks_->setPlainText(row.value(QStringLiteral("qtsm")));
}

// The values are taken as typed, without trimming or checks.
Technician TechnicianEditorDialog::technician() const
{
    // A column asked of the wrong map would give a null pointer: `xl` is a combo box and `tell` a
    // text box.
    const auto e = [this](const char *c) { return edits_.value(QString::fromLatin1(c))->text(); };
    const auto c = [this](const char *n) { return combos_.value(QString::fromLatin1(n))->currentText(); };
    // Filled by position, so the order must follow the members of Technician. All the values are
    // QStrings, and two swapped ones would still compile.
    return Technician{e("jsbh"), e("jsxm"), c("xb"), e("nl"),   e("tell"), e("addr"),         e("byxx"), c("xl"),
                      c("zy"),   e("xgah"), c("jb"), c("zw"), e("zs"),   remarks_->toPlainText(), joined_->text(),
                      c("fdmc")};
}

// A refusal has three outcomes here. With `stored` the editor reloads that row and stays open,
// with `gone` it closes after the message, and with neither the typed values stay and no signal is
// sent.
void TechnicianEditorDialog::save()
{
    std::optional<Technicians::Opened> opened;
    if (openedIid_ != 0) opened = Technicians::Opened{openedIid_, openedNumber_};
    const auto result = Technicians::save(server(), technician(), QDate::currentDate(), opened);
    if (!result.refusal.isEmpty()) {
        // Changed elsewhere: shown as it is now, for the user to change again.
        if (result.stored) setTechnician(*result.stored);
        // Sent before the message, so the list behind is already up to date while the operator
        // reads it.
        if (result.stored || result.gone) emit saved();
        Prompt::info(this, result.refusal);
        if (result.gone) reject();
        return;
    }
    emit saved();
    // The reset handed over also forgets the opened id, so whatever is entered after it counts as
    // a new technician.
    endSave(this, result.modified, [this] { reset(); });
}

// ---- list

TechnicianScreen::TechnicianScreen(QWidget *parent) : WorkScreen(QStringLiteral("技师管理"), parent)
{
    number_ = new QLineEdit(this);
    name_ = new QLineEdit(this);
    from_ = new DateBox(this);
    to_ = new DateBox(this);
    branch_ = new QComboBox(this);
    QGridLayout *g = nullptr;
    auto *box = QueryPanel::conditions(this,
                                       {{QStringLiteral("技师编号"), number_},
                                        {QStringLiteral("姓名"), name_},
                                        {QStringLiteral("登记日期从"), from_},
                                        {QStringLiteral("到"), to_},
                                        {QStringLiteral("分店名称"), branch_}},
                                       3, &g);
    auto *buttons = new QHBoxLayout;
    QueryPanel::addActions(this, buttons,
                           {{QStringLiteral("查询"), [this] { runQuery(); }},
                            {QStringLiteral("导出Excel"), [this] { exportGrid(); }},
                            {QStringLiteral("返回"), [this] { close(); }},
                            {QStringLiteral("新增"), [this] { addTechnician(); }},
                            {QStringLiteral("修改"), [this] { modifyCurrent(); }},
                            {QStringLiteral("删除"), [this] { deleteCurrent(); }}});
    // Below the boxes, three to a line: beside the navigation bar a 1024-wide screen has no room for more.
    g->addLayout(buttons, 2, 0, 1, 6);
    connect(from_, &DateBox::picked, this, [this] { to_->edit()->setFocus(); });

    grid_ = StaffGrid::make(this, listColumns());
    QList<QLabel *> values;
    auto *status = statusPairs(this, {QStringLiteral("总记录数：")}, values);
    count_ = values.first();
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(grid_, 1);
    layout->addWidget(status);

    // The dates must be in the boxes before the first runQuery(), which reads them.
    QueryPanel::setLastDays(from_, to_, 90);
    guarded(this, [this] {
        // Comes first because runQuery() filters by the branch shown; if reading the branches
        // throws, the query is skipped.
        StaffGrid::fillBranches(branch_, server());
        runQuery();
    });
}

// rows_ and the grid change together here, and the other actions rely on grid row r being
// rows_[r]. If the query throws, both keep the former result.
void TechnicianScreen::runQuery()
{
    rows_ = Technicians::list(server(), {number_->text(), name_->text(), from_->text(), to_->text(), branch_->currentText()});
    StaffGrid::fill(grid_, listColumns(), rows_);
    count_->setText(QString::number(rows_.size()));
}

void TechnicianScreen::addTechnician()
{
    TechnicianEditorDialog editor(this);
    editor.reset();
    // The editor lives on the stack and the connection ends with it; until then each save
    // refreshes the list behind the open dialog.
    connect(&editor, &TechnicianEditorDialog::saved, this, [this] { guarded(this, [this] { runQuery(); }); });
    runDialog(editor);
}

void TechnicianScreen::modifyCurrent()
{
    // -1 when no row is current; the button then does nothing.
    const int r = grid_->currentRow();
    if (r < 0 || r >= rows_.size()) return;
    TechnicianEditorDialog editor(this);
    // Must come before setTechnician(): it fills the lists and would wipe the loaded values and
    // the opened id.
    editor.reset();
    // A reset would set the opened id to 0 and turn the change into a new entry.
    editor.resetButton()->hide();
    // The editor copies what it needs out of the row, so runQuery() may replace rows_ while the
    // dialog is open.
    editor.setTechnician(rows_[r]);
    connect(&editor, &TechnicianEditorDialog::saved, this, [this] { guarded(this, [this] { runQuery(); }); });
    runDialog(editor);
}

void TechnicianScreen::deleteCurrent()
{
    const int r = grid_->currentRow();
    if (r < 0 || r >= rows_.size()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除选择的这条记录吗？"))) return;
    // Deletes by row id, not by the number shown. If this throws, the list is not read again and
    // stays as it was.
    Technicians::remove(server(), rows_[r].value(QStringLiteral("iid")).toLongLong());
    runQuery();
}

void TechnicianScreen::exportGrid()
{
    if (rows_.isEmpty()) return;
    ExportGridViaExcel(grid_);
}

// ---- ranking

TechnicianRankingScreen::TechnicianRankingScreen(QWidget *parent)
    : WorkScreen(QStringLiteral("技师服务统计排名"), parent)
{
    number_ = new QLineEdit(this);
    name_ = new QLineEdit(this);
    from_ = new DateBox(this);
    to_ = new DateBox(this);
    branch_ = new QComboBox(this);
    byCount_ = new QRadioButton(QStringLiteral("按次数排名"), this);
    byAmount_ = new QRadioButton(QStringLiteral("按金额排名"), this);
    // Only the state of byAmount_ is passed to the query, so this default means the amount order
    // is off.
    byCount_->setChecked(true);
    QGridLayout *g = nullptr;
    auto *box = QueryPanel::conditions(this,
                                       {{QStringLiteral("技师编号"), number_},
                                        {QStringLiteral("姓名"), name_},
                                        {QStringLiteral("消费日期从"), from_},
                                        {QStringLiteral("到"), to_},
                                        {QStringLiteral("分店名称"), branch_}},
                                       3, &g);
    // The choice after 分店名称, the buttons on a line of their own.
    QueryPanel::putTogether(g, {byCount_, byAmount_}, 1, 4, 2);
    auto *buttons = new QHBoxLayout;
    QueryPanel::addActions(this, buttons,
                           {{QStringLiteral("查询"), [this] { runQuery(); }},
                            {QStringLiteral("导出Excel"), [this] { exportGrid(); }},
                            {QStringLiteral("返回"), [this] { close(); }}});
    buttons->addStretch();
    g->addLayout(buttons, 2, 0, 1, 6);
    connect(from_, &DateBox::picked, this, [this] { to_->edit()->setFocus(); });

    grid_ = StaffGrid::make(this, rankingColumns());
    QList<QLabel *> values;
    auto *status = statusPairs(this, {QStringLiteral("总次数"), QStringLiteral("总金额")}, values);
    totalCount_ = values[0];
    totalAmount_ = values[1];
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(grid_, 1);
    layout->addWidget(status);

    QueryPanel::setLastDays(from_, to_, 90);
    // No query at opening, unlike the list: the grid stays empty, and rowCount_ at 0, until the
    // operator asks for the ranking.
    guarded(this, [this] { StaffGrid::fillBranches(branch_, server()); });
}

// The rows are not kept, only their count for exportGrid(). The totals come with the result and
// are not added up from the grid.
void TechnicianRankingScreen::runQuery()
{
    const auto r = Technicians::rank(server(), {number_->text(), name_->text(), from_->text(), to_->text(),
                                                branch_->currentText()},
                                     byAmount_->isChecked());
    StaffGrid::fill(grid_, rankingColumns(), r.rows);
    rowCount_ = int(r.rows.size());
    totalCount_->setText(QString::number(r.totalCount));
    totalAmount_->setText(r.totalAmount.shown());
}

void TechnicianRankingScreen::exportGrid()
{
    if (rowCount_ == 0) return;
    ExportGridToXlsSkipFirstColumn(grid_);
}
