/*
 * Runs two maintenance screens on top of StockPhrases, which does the reading and writing while
 * the screens gather input and show the outcome. In the first, every load goes through fill(),
 * which replaces the grid and rows_ together, so that a grid row can be turned back into a record
 * key when deleting. The second shows ten title boxes and hands them over in one save. Button
 * clicks that reach the database run through guarded().
 */
#include "admin/ui/StockPhrasesScreen.h"

#include "core/DataModule.h"
#include "core/ui/Prompt.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

StockPhrasesScreen::StockPhrasesScreen(QWidget *parent)
    : WorkScreen(QStringLiteral("辅助参数设置"), parent), category_(new QComboBox(this)), phrase_(new QLineEdit(this)),
      grid_(new QTableWidget(this))
{
    // An editable box lets the user enter a category the list does not offer, so save() reads the
    // text and not the index.
    category_->setEditable(true);
    category_->addItems(StockPhrases::categories());
    auto *entry = new QGroupBox(QStringLiteral("数据录入"), this);
    auto *g = new QGridLayout(entry);
    g->addWidget(new QLabel(QStringLiteral("标志"), entry), 0, 0);
    g->addWidget(category_, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("内容"), entry), 1, 0);
    g->addWidget(phrase_, 1, 1);
    auto *buttons = new QHBoxLayout;
    const std::pair<const char *, std::function<void()>> actions[] = {
        {"保存", [this] { save(); }},
        {"删除", [this] { removeSelected(); }},
        {"刷新所有记录", [this] { showAll(); }},
        {"返回", [this] { closeScreen(); }}};
    for (const auto &[caption, fn] : actions) {
        auto *b = new QPushButton(QString::fromUtf8(caption), entry);
        // The init capture copies the action into the lambda. The array it comes from is gone once
        // the constructor returns, while the click comes later.
        connect(b, &QPushButton::clicked, this, [this, fn = fn] { guarded(this, fn); });
        buttons->addWidget(b);
    }
    g->addLayout(buttons, 2, 0, 1, 2);

    grid_->setColumnCount(2);
    grid_->setHorizontalHeaderLabels({QStringLiteral("标志"), QStringLiteral("内容")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->horizontalHeader()->setStretchLastSection(true);
    auto *v = new QVBoxLayout(this);
    v->addWidget(entry);
    v->addWidget(grid_);

    // Filling an empty combo box selects its first entry, so the text is cleared to open with a
    // blank category.
    category_->setEditText(QString());
    phrase_->clear();
    showAll();
}

// Keeps rows_[r] and grid row r the same record. Anything that reorders the grid alone, such as
// sorting, would make removeSelected() delete another record.
void StockPhrasesScreen::fill(const QList<StockPhrases::Phrase> &rows)
{
    rows_ = rows;
    grid_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        grid_->setItem(r, 0, new QTableWidgetItem(rows[r].bt));
        grid_->setItem(r, 1, new QTableWidgetItem(rows[r].nr));
    }
    // Makes row 0 current, so a delete straight after loading acts on the first record. With no
    // rows, currentRow() is -1.
    if (!rows.isEmpty()) grid_->selectRow(0);
}

void StockPhrasesScreen::showAll()
{
    fill(StockPhrases::all(server()));
}

void StockPhrasesScreen::save()
{
    const QString category = category_->currentText();
    // An empty message means success. Otherwise both fields keep their text for correction. After
    // a success the category stays for the next phrase and the grid narrows to it.
    if (const QString msg = StockPhrases::save(server(), category, phrase_->text()); !msg.isEmpty()) {
        Prompt::get().message(this, QString(), msg, Prompt::Icon::None);
        return;
    }
    phrase_->clear();
    fill(StockPhrases::of(server(), category));
}

void StockPhrasesScreen::removeSelected()
{
    const int row = grid_->currentRow();
    if (row < 0 || row >= rows_.size()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删除你选择的这条记录吗？"))) return;
    StockPhrases::remove(server(), rows_[row].iid);
    showAll();
}

SectionTitlesScreen::SectionTitlesScreen(QWidget *parent) : WorkScreen(QStringLiteral("自定义显示内容"), parent)
{
    auto *g = new QGridLayout(this);
    const QStringList sections = StockPhrases::defaultSectionTitles();
    // This list may be shorter than ten, because value(i) gives an empty string past its end. The
    // default titles are indexed directly and must number at least ten.
    const QStringList stored = StockPhrases::sectionTitles(server());
    for (int i = 0; i < 10; ++i) {
        boxes_[i] = new QLineEdit(this);
        // An empty table leaves every box empty.
        boxes_[i]->setText(stored.value(i));
        g->addWidget(new QLabel(sections[i] + QStringLiteral("  对应"), this), i, 0);
        g->addWidget(boxes_[i], i, 1);
    }
    auto *ok = new QPushButton(QStringLiteral("保存"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    auto *h = new QHBoxLayout;
    h->addWidget(ok);
    h->addWidget(back);
    g->addLayout(h, 10, 0, 1, 2);
    connect(ok, &QPushButton::clicked, this, [this] { guarded(this, [&] { save(); }); });
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
}

void SectionTitlesScreen::save()
{
    QStringList titles;
    // Blank boxes are passed on as empty strings, so each title keeps its section's position.
    for (QLineEdit *b : boxes_) titles << b->text();
    Prompt::get().message(this, QString(), StockPhrases::saveSectionTitles(server(), titles), Prompt::Icon::None);
}
