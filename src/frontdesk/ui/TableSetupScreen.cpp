/*
 * Edits the dining tables in a grid and can generate a whole run of them from a number range, a
 * type and a letter. rows_ mirrors the grid by row index: load() fills it from the server,
 * showRow() writes one entry into the cells, and storeRow() reads the cells back and saves them.
 * Both sides must therefore keep the same order. An iid of 0 marks a row that has nothing to
 * remove on the server. Generating, deleting and clearing change the server first and then reload.
 */
#include "frontdesk/ui/TableSetupScreen.h"

#include "core/ui/GridCells.h"
#include "core/DataModule.h"
#include "core/ui/CommonUi.h"
#include "core/ui/Help.h"
#include "core/ui/Prompt.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

TableSetupScreen::TableSetupScreen(QWidget *parent) : MasterGridScreen(QStringLiteral("餐台设置"), parent)
{
    const QStringList offered{QStringLiteral("0"), QStringLiteral("30"), QStringLiteral("60")};
    // The order must agree with the Col constants, by which showRow(), storeRow() and setPicks()
    // address the cells.
    setColumns({{QStringLiteral("序号"), Column::ReadOnly},
                {QStringLiteral("餐台号")},
                {QStringLiteral("名称")},
                {QStringLiteral("状态"), Column::Text, {QStringLiteral("空闲"), QStringLiteral("占用"), QStringLiteral("预订")}},
                {QStringLiteral("餐台类型")},
                {QStringLiteral("额定人数")},
                {QStringLiteral("是否收费"), Column::Check},
                {QStringLiteral("小于半小时算"), Column::Text, offered, true},
                {QStringLiteral("大于半小时算"), Column::Text, offered, true},
                {QStringLiteral("每小时包厢费")}});

    auto *batch = new QGroupBox(QStringLiteral("批量设置桌号"), this);
    auto *b = new QHBoxLayout(batch);
    from_ = new QLineEdit(batch);
    to_ = new QLineEdit(batch);
    installNumericKeyFilter(from_);
    installNumericKeyFilter(to_);
    type_ = new QComboBox(batch);
    letter_ = new QComboBox(batch);
    // Leaves out L, so the box offers 25 letters.
    for (char ch = 'A'; ch <= 'Z'; ++ch)
        if (ch != 'L') letter_->addItem(QString(QChar::fromLatin1(ch)));
    auto *start = new QPushButton(QStringLiteral("开始生成"), batch);
    b->addWidget(new QLabel(QStringLiteral("餐台号从"), batch));
    b->addWidget(from_);
    b->addWidget(new QLabel(QStringLiteral("到"), batch));
    b->addWidget(to_);
    b->addWidget(new QLabel(QStringLiteral("类型"), batch));
    b->addWidget(type_);
    b->addWidget(new QLabel(QStringLiteral("餐台号字母标识"), batch));
    b->addWidget(letter_);
    b->addWidget(start);
    // The cast is unchecked and relies on the base class having installed a QVBoxLayout. Position
    // 0 puts the batch box above everything already in it.
    auto *outer = static_cast<QVBoxLayout *>(layout());
    outer->insertWidget(0, batch);
    outer->addWidget(new QLabel(
        QStringLiteral("提示：餐台名称规则：是餐台号+空格+名称；如餐台号为A01的餐台，名称为：A01 大厅"), this));
    outer->addWidget(new QLabel(QStringLiteral("注：餐台号不能为中文！"), this));

    connect(start, &QPushButton::clicked, this, [this] { guarded(this, [this] { generate(); }); });
    connect(addButton(QStringLiteral("新增")), &QPushButton::clicked, this, [this] { guarded(this, [this] { addRow(); }); });
    connect(addButton(QStringLiteral("删除一条")), &QPushButton::clicked, this,
            [this] { guarded(this, [this] { deleteCurrent(); }); });
    connect(addButton(QStringLiteral("保存")), &QPushButton::clicked, this, [this] { guarded(this, [this] { saveCurrent(); }); });
    connect(addButton(QStringLiteral("返回")), &QPushButton::clicked, this, [this] { closeScreen(); });
    connect(addButton(QStringLiteral("清空餐台")), &QPushButton::clicked, this,
            [this] { guarded(this, [this] { clearAll(); }); });
    tools()->addWidget(Help::button(this, 2, QStringLiteral("帮助&H")));
    tools()->addStretch();

    // One guarded block: an exception while reading the types also skips reload(). The same list
    // serves the batch box and the picks of the type column.
    guarded(this, [this] {
        const QStringList types = TableSetup::tableTypes(server());
        type_->addItems(types);
        setPicks(ColFtlx, types);
        // No letter is preselected, so generate() passes an empty one until the operator picks.
        // The type box does keep its first entry.
        letter_->setCurrentIndex(-1);
        reload();
    });
}

void TableSetupScreen::load()
{
    rows_ = TableSetup::list(server());
}

void TableSetupScreen::appendNew()
{
    // The new row starts with the type currently chosen in the batch box.
    rows_ << TableSetup::newRow(type_->currentText());
}

void TableSetupScreen::showRow(int r)
{
    const DiningTableRow &t = rows_[r];
    // A sequence number of 0 is shown as an empty cell. The seats below differ: they are optional,
    // so only an unset value is blank and a stored 0 appears as "0".
    setText(r, ColXh, t.xh ? QString::number(t.xh) : QString());
    setText(r, ColFjh, t.fjh);
    setText(r, ColFjmc, t.fjmc);
    setText(r, ColFjzt, t.fjzt);
    setText(r, ColFtlx, t.ftlx);
    setFigure(r, ColEdrs, t.edrs ? QString::number(*t.edrs) : QString());
    setCheck(r, ColSfjf, t.sfjf);
    setFigure(r, ColXybxs, QString::number(t.xybxs));
    setFigure(r, ColDybxs, QString::number(t.dybxs));
    setFigure(r, ColBxfy, GridCells::priceText(t.bxfy));
}

std::optional<QString> TableSetupScreen::storeRow(int r)
{
    // Edits a copy, because save() needs the old row next to the new one. rows_ takes the copy
    // only after the save went through; on a refusal it keeps the former values and the message is
    // returned. The sequence number isn't read back, as its column is read-only.
    DiningTableRow t = rows_[r];
    take(r, ColFjh, t.fjh);
    take(r, ColFjmc, t.fjmc);
    take(r, ColFjzt, t.fjzt);
    take(r, ColFtlx, t.ftlx);
    take(r, ColEdrs, t.edrs);
    t.sfjf = checked(r, ColSfjf);
    take(r, ColXybxs, t.xybxs);
    take(r, ColDybxs, t.dybxs);
    take(r, ColBxfy, t.bxfy);
    if (const auto refusal = TableSetup::save(server(), rows_[r], t)) return refusal;
    rows_[r] = t;
    return std::nullopt;
}

void TableSetupScreen::flagFlipped(int r, int, bool value)
{
    // The fee flag is written at once, without waiting for a save of the row. The server comes
    // first, so an exception leaves rows_ unchanged.
    TableSetup::setRoomFee(server(), rows_[r].iid, value);
    rows_[r].sfjf = value;
}

void TableSetupScreen::enterAtEnd(int)
{
    addRow();
}

void TableSetupScreen::generate()
{
    // The boxes are passed on as raw text and judged by TableSetup::generate(). After a refusal
    // the grid isn't reloaded.
    if (const auto refusal = TableSetup::generate(server(), from_->text(), to_->text(), type_->currentText(),
                                                  letter_->currentText())) {
        Prompt::info(this, *refusal);
        return;
    }
    reload();
    Prompt::info(this, QStringLiteral("设置成功！"));
}

void TableSetupScreen::deleteCurrent()
{
    const int r = grid()->currentRow();
    // currentRow() is -1 when no cell is current.
    if (r < 0 || rows_.isEmpty()) return;
    // The name comes from the cell, not from rows_, so a rename not yet saved appears in the
    // question.
    if (!Prompt::ask(this, QStringLiteral("您确定要删除餐台名称为：") + text(r, ColFjmc) + QStringLiteral("吗？"))) return;
    // A row with iid 0 needs no server call; the reload alone takes it off the grid.
    if (rows_[r].iid != 0) TableSetup::remove(server(), rows_[r].iid);
    reload();
}

void TableSetupScreen::clearAll()
{
    // A single row with iid 0 counts as an empty list, so no question is asked. With two rows the
    // question comes even if one of them is new.
    if (rows_.isEmpty() || (rows_.size() == 1 && rows_[0].iid == 0)) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要清除所有桌台数据吗？"))) return;
    TableSetup::clear(server());
    reload();
}
