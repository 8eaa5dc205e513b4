/*
 * Maintains the list of treatment items with a searchable grid and a dialog that adds or changes
 * one item. runQuery() loads rows_ and fills the grid from it, and modify and delete use the
 * grid's current row as an index into rows_. The dialog collects its boxes into a TreatmentItem,
 * and save() stores it or shows the refusal text it gets back. Add reloads the list after each
 * stored item through saved(), while Modify reloads it once the dialog has returned.
 */
#include "clinic/ui/TreatmentItemScreen.h"

#include "clinic/TreatmentItems.h"
#include "clinic/ui/StaffGrid.h"
#include "core/DataModule.h"
#include "core/Pinyin.h"
#include "core/ui/CommonUi.h"
#include "core/ui/DateBox.h"
#include "core/ui/GridExport.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/SaveEnding.h"
#include "core/ui/QueryPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QList<StaffGrid::Column> &itemColumns()
{
    static const QList<StaffGrid::Column> c{
        {QStringLiteral("lb"), QStringLiteral("类别")},         {QStringLiteral("ypmc"), QStringLiteral("药品名称")},
        {QStringLiteral("yfyl"), QStringLiteral("用法用量")},   {QStringLiteral("dj"), QStringLiteral("单价"), true, false, true},
        {QStringLiteral("pyzjh"), QStringLiteral("拼音助记符")}, {QStringLiteral("sfdz"), QStringLiteral("打折否")}};
    return c;
}

} // namespace

// Both modes share the boxes, but the pinyin link, the price key filter and the empty start values
// belong to Add. In Modify the caller supplies the categories and values through fillCategories()
// and setItem().
TreatmentItemDialog::TreatmentItemDialog(Mode mode, QWidget *parent) : QDialog(parent), mode_(mode)
{
    setWindowTitle(mode == Mode::Add ? QStringLiteral("新增") : QStringLiteral("修改"));
    category_ = new QComboBox(this);
    category_->setEditable(true);
    name_ = new QLineEdit(this);
    usage_ = new QLineEdit(this);
    pinyin_ = new QLineEdit(this);
    discount_ = new QComboBox(this);
    discount_->setEditable(true);
    discount_->addItems({QStringLiteral("是"), QStringLiteral("否")});
    price_ = new QLineEdit(this);
    save_ = new QPushButton(QStringLiteral("保存"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);

    auto *form = new QFormLayout;
    auto *categoryRow = new QHBoxLayout;
    categoryRow->addWidget(category_, 1);
    if (mode == Mode::Add) categoryRow->addWidget(new QLabel(QStringLiteral("(可以直接输入类别)"), this));
    form->addRow(QStringLiteral("类别"), categoryRow);
    form->addRow(QStringLiteral("药品名称"), name_);
    form->addRow(QStringLiteral("用法用量"), usage_);
    form->addRow(QStringLiteral("拼音助记符"), pinyin_);
    form->addRow(QStringLiteral("是否打折"), discount_);
    form->addRow(QStringLiteral("单价"), price_);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(back);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(save_, &QPushButton::clicked, this, [this] { guarded(this, [this] { save(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this, EnterKeys::Nothing);
    if (mode == Mode::Add) {
        // The boxes were created as category, name, usage, pinyin, discount, price. These calls
        // pull price and then discount up behind usage, so Tab goes category, name, usage, price,
        // discount, and pinyin, which the name fills in, comes after them.
        setTabOrder(category_, name_);
        setTabOrder(name_, usage_);
        setTabOrder(usage_, price_);
        setTabOrder(price_, discount_);
        installEnterMovesNext(this);
        // Each change of the name rewrites the pinyin box, so a correction by hand has to come
        // after the name is final. Modify has no such link, which keeps the stored pinyin when
        // setItem() sets the name.
        connect(name_, &QLineEdit::textChanged, this, [this](const QString &t) { pinyin_->setText(PinyinInitials(t)); });
        // Digits and the point only; Enter still moves on.
        new KeyCharFilter(price_, [](QChar &c) {
            // Backspace (0x08), Escape (0x1B) and Enter (0x0D) arrive as characters too and have
            // to pass; anything else becomes 0, as the letter in 12a would.
            if (!(c.isDigit() || c == u'.' || c == QChar(0x08) || c == QChar(0x1B) || c == QChar(0x0D))) c = QChar(0);
        });
        fillCategories();
        category_->setCurrentText(QString());
        // addItems() on the empty box selected its first entry, so the text is cleared to leave
        // the choice to the user.
        discount_->setCurrentText(QString());
    }
}

void TreatmentItemDialog::fillCategories()
{
    // Refilling a combo box selects its first entry, so the text is kept before clear() and put
    // back at the end. A category missing from the list survives too, because the box is editable.
    const QString typed = category_->currentText();
    category_->clear();
    category_->addItems(TreatmentItems::categories(server()));
    category_->setCurrentText(typed);
}

void TreatmentItemDialog::setItem(const Row &row)
{
    category_->setCurrentText(row.value(QStringLiteral("lb")));
    name_->setText(row.value(QStringLiteral("ypmc")));
    pinyin_->setText(row.value(QStringLiteral("pyzjh")));
    usage_->setText(row.value(QStringLiteral("yfyl")));
    price_->setText(row.value(QStringLiteral("dj")));
    discount_->setCurrentText(row.value(QStringLiteral("sfdz")));
}

TreatmentItem TreatmentItemDialog::item() const
{
    // Initialised by position, so the order must match the fields of TreatmentItem. All six
    // arguments are strings, and the compiler wouldn't notice two of them swapped.
    return TreatmentItem{category_->currentText(), name_->text(), usage_->text(), pinyin_->text(),
                         discount_->currentText(), price_->text()};
}

// Checks the price, then stores by mode; an empty answer from add() or modify() means success. On
// a refusal the boxes keep what was typed and saved() is not emitted, so the user can correct the
// entry and try again.
void TreatmentItemDialog::save()
{
    // A blank price counts as 0. It is written into the box because item() reads the price from
    // there.
    if (price_->text().trimmed().isEmpty()) price_->setText(QStringLiteral("0"));
    if (!readsAsTyped(this, {{price_, TypedNumber::Kind::UnitPrice, QStringLiteral("单价")}})) return;
    const QString refusal = mode_ == Mode::Add ? TreatmentItems::add(server(), item()) : TreatmentItems::modify(server(), item());
    if (!refusal.isEmpty()) {
        Prompt::info(this, refusal);
        return;
    }
    emit saved();
    // Ready for the next item, the new category offered at once.
    endSave(this, mode_ == Mode::Modify, [this] {
        // name_ goes first: clearing it triggers the pinyin link in Add mode, and pinyin_ is
        // cleared after that.
        for (QLineEdit *e : {name_, pinyin_, usage_, price_}) e->clear();
        // Has to precede fillCategories(), which would otherwise put the category just saved back
        // into the box.
        category_->setCurrentText(QString());
        fillCategories();
        discount_->setCurrentText(QString());
        category_->setFocus();
    }, QString());
}

TreatmentItemScreen::TreatmentItemScreen(QWidget *parent) : WorkScreen(QStringLiteral("药品信息治疗信息管理"), parent)
{
    auto *box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto *top = new QHBoxLayout(box);
    top->addWidget(new QLabel(QStringLiteral("药品名称或拼音助记符"), box));
    search_ = new QLineEdit(box);
    top->addWidget(search_, 1);
    QueryPanel::addActions(this, top,
                           {{QStringLiteral("查询"), [this] { runQuery(); }},
                            {QStringLiteral("新增"), [this] { addItems(); }},
                            {QStringLiteral("修改"), [this] { modifyCurrent(); }},
                            {QStringLiteral("删除"), [this] { deleteCurrent(); }},
                            {QStringLiteral("导出Excel"), [this] { exportGrid(); }},
                            {QStringLiteral("返回"), [this] { close(); }}});
    grid_ = StaffGrid::make(this, itemColumns());
    auto *status = new QStatusBar(this);
    count_ = new QLabel(this);
    status->addWidget(count_);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(grid_, 1);
    layout->addWidget(status);
    connect(grid_, &QTableWidget::cellClicked, this, [this](int r) {
        // Remembers the clicked item's name, by which modifyCurrent() selects a row after its
        // reload.
        if (r >= 0 && r < rows_.size()) StaffGrid::selectedRowKey() = rows_[r].value(QStringLiteral("ypmc"));
    });
    guarded(this, [this] { runQuery(); });
}

// Compares the exact caption and returns the first match among the buttons below the screen, or
// null if there is none, so callers must check.
QPushButton *TreatmentItemScreen::button(const QString &caption) const
{
    for (QPushButton *b : findChildren<QPushButton *>())
        if (b->text() == caption) return b;
    return nullptr;
}

// rows_ and the grid are replaced together, so grid row r is rows_[r]. Modify and delete depend on
// that; sorting the grid alone would make them act on another item.
void TreatmentItemScreen::runQuery()
{
    rows_ = TreatmentItems::list(server(), search_->text());
    StaffGrid::fill(grid_, itemColumns(), rows_);
    count_->setText(QStringLiteral("总记录数：%1").arg(rows_.size()));
}

void TreatmentItemScreen::addItems()
{
    TreatmentItemDialog dialog(TreatmentItemDialog::Mode::Add, this);
    connect(&dialog, &TreatmentItemDialog::saved, this, [this] { runQuery(); });
    runDialog(dialog);
}

void TreatmentItemScreen::modifyCurrent()
{
    TreatmentItemDialog dialog(TreatmentItemDialog::Mode::Modify, this);
    dialog.fillCategories();
    const int r = grid_->currentRow();
    if (r >= 0 && r < rows_.size()) dialog.setItem(rows_[r]);
    runDialog(dialog);
    // Runs whether or not the dialog saved, and refills the grid, so the row has to be selected
    // again.
    runQuery();
    StaffGrid::select(grid_, rows_, QStringLiteral("ypmc"), StaffGrid::selectedRowKey());
}

void TreatmentItemScreen::deleteCurrent()
{
    const int r = grid_->currentRow();
    // currentRow() is -1 while no row is current; the check keeps that from indexing rows_.
    if (r < 0 || r >= rows_.size()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除此条记录吗？"))) return;
    TreatmentItems::remove(server(), rows_[r].value(QStringLiteral("ypmc")));
    runQuery();
}

void TreatmentItemScreen::exportGrid()
{
    if (rows_.isEmpty()) return;
    ExportGridViaExcel(grid_);
}
