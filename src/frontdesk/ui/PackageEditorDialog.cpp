/*
 * Builds a package by copying charge items into it one at a time, with a price and quantity for
 * each. The left grid mirrors shown_, filled by listItems(), and the right grid mirrors
 * packageItems_, filled by showPackage() for the name typed at the top; grid row numbers index
 * straight into these lists. addCurrent() checks the boxes, stores the entry through Packages and
 * reloads the right grid, and removeCurrent() deletes a stored row. Changes are written at once,
 * so "返回" has nothing to save or undo.
 */
#include "frontdesk/ui/PackageEditorDialog.h"

#include "core/DataModule.h"
#include "core/Session.h"
#include "core/ui/GridCells.h"
#include "core/ui/CommonUi.h"
#include "core/ui/Prompt.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/RefusedBox.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace {
// The class box entry that means no class filter; listItems() compares the box's text with it.
const QString AllClasses = QStringLiteral("所有类别");

// Makes a read-only grid with one selectable row at a time. The column count comes from the
// titles, so the cell lists built in listItems() and showPackage() must keep the same number and
// order.
QTableWidget *editorGrid(QWidget *parent, const QStringList &titles)
{
    auto *g = new QTableWidget(0, int(titles.size()), parent);
    g->setHorizontalHeaderLabels(titles);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    return g;
}
}

PackageEditorDialog::PackageEditorDialog(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("新增套餐"));
    name_ = new QLineEdit(this);
    persons_ = new QLineEdit(this);
    commission_ = new QLineEdit(this);
    search_ = new QLineEdit(this);
    class_ = new QComboBox(this);
    // Made in the order the dialog reads, which Tab follows: the item list,
    // the column beside it, then the package.
    items_ = editorGrid(this, {QStringLiteral("检索码"), QStringLiteral("项目名称"), QStringLiteral("销售单价"), QStringLiteral("单位")});
    price_ = new QLineEdit(this);
    quantity_ = new QLineEdit(QStringLiteral("1"), this);
    installNumericKeyFilter(price_);
    installNumericKeyFilter(quantity_);
    installNumericKeyFilter(commission_);
    installNumericKeyFilter(persons_);
    set_ = new QPushButton(QStringLiteral("设置>>>"), this);
    auto *unset = new QPushButton(QStringLiteral("<<<取消"), this);
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    package_ = editorGrid(this, {QStringLiteral("项目名称"), QStringLiteral("单位"), QStringLiteral("优惠单价"), QStringLiteral("数量"),
                           QStringLiteral("套餐名称")});

    auto *head = new QHBoxLayout;
    head->addWidget(new QLabel(QStringLiteral("套餐名称"), this));
    head->addWidget(name_);
    head->addWidget(new QLabel(QStringLiteral("人数"), this));
    head->addWidget(persons_);
    head->addWidget(new QLabel(QStringLiteral("提成金额"), this));
    head->addWidget(commission_);
    auto *list = new QGroupBox(QStringLiteral("消费项目清单"), this);
    auto *l = new QGridLayout(list);
    l->addWidget(new QLabel(QStringLiteral("拼音检索码/名称"), list), 0, 0);
    l->addWidget(search_, 0, 1);
    l->addWidget(new QLabel(QStringLiteral("查看类别"), list), 0, 2);
    l->addWidget(class_, 0, 3);
    l->addWidget(items_, 1, 0, 1, 4);
    l->addWidget(new QLabel(QStringLiteral("提示：请双击上面列表中一行记录可以选择单价"), list), 2, 0, 1, 4);
    auto *middle = new QVBoxLayout;
    middle->addWidget(new QLabel(QStringLiteral("套餐单价："), this));
    middle->addWidget(price_);
    middle->addWidget(new QLabel(QStringLiteral("数量"), this));
    middle->addWidget(quantity_);
    middle->addWidget(set_);
    middle->addWidget(unset);
    middle->addStretch();
    middle->addWidget(back);
    auto *body = new QHBoxLayout;
    body->addWidget(list, 2);
    body->addLayout(middle);
    body->addWidget(package_, 2);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(head);
    layout->addLayout(body, 1);

    // eventFilter() sees key presses of these three widgets before they do; another box needs
    // installing here before its keys can be handled there.
    for (QWidget *w : {static_cast<QWidget *>(name_), static_cast<QWidget *>(search_), static_cast<QWidget *>(items_)})
        w->installEventFilter(this);
    // Typing in the search box filters by the typed code, while choosing a class lists the whole
    // class and leaves the search text out of account.
    connect(search_, &QLineEdit::textChanged, this, [this] { guarded(this, [this] { listItems(true); }); });
    connect(class_, &QComboBox::currentTextChanged, this, [this] { guarded(this, [this] { listItems(false); }); });
    // Each change of the name reloads the right grid, so typing the name of an existing package
    // shows its items and further items are added to them.
    connect(name_, &QLineEdit::textChanged, this, [this] { guarded(this, [this] { showPackage(); }); });
    connect(items_, &QTableWidget::cellDoubleClicked, this, [this] { takePrice(); });
    connect(set_, &QPushButton::clicked, this, [this] { guarded(this, [this] { addCurrent(); }); });
    connect(unset, &QPushButton::clicked, this, [this] { guarded(this, [this] { removeCurrent(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
    setUpEnterKeys(this);

    // Adding the first entry to an empty combo box changes its current text. Signals are blocked
    // so that this does not run listItems() early; the explicit call at the end fills the list
    // once. The classes are collected from the charge items, each one kept at its first
    // appearance.
    guarded(this, [this] {
        const QSignalBlocker block(class_);
        class_->addItem(AllClasses);
        QStringList classes;
        for (const ChargeItemRow &i : ChargeItems::list(server()))
            if (!classes.contains(i.xl)) classes << i.xl;
        class_->addItems(classes);
        listItems(false);
    });
    name_->setFocus();
}

// Fills the left grid in two steps: ChargeItems::find narrows by class, then the search text is
// compared here with the start of each item's Pyjsm, ignoring case. Typing "hs" keeps "HSR" but
// drops "XHS". Empty or blank search text keeps the whole class.
void PackageEditorDialog::listItems(bool withSearch)
{
    ChargeItemFilter f;
    if (class_->currentText() != AllClasses) f.xl = class_->currentText();
    QList<ChargeItemRow> rows = ChargeItems::find(server(), f);
    const QString typed = withSearch ? search_->text().trimmed() : QString();
    shown_.clear();
    for (const ChargeItemRow &r : rows)
        if (typed.isEmpty() || r.Pyjsm.startsWith(typed, Qt::CaseInsensitive)) shown_ << r;
    // Sorted by name in the locale's order; the stable sort leaves items of equal name in the
    // order find() returned them. It has to happen before the grid is filled, because grid row r
    // must stand for shown_[r].
    std::stable_sort(shown_.begin(), shown_.end(),
                     [](const ChargeItemRow &a, const ChargeItemRow &b) { return a.xmmc.localeAwareCompare(b.xmmc) < 0; });
    items_->setRowCount(int(shown_.size()));
    for (int r = 0; r < shown_.size(); ++r) {
        const ChargeItemRow &i = shown_[r];
        // An item without a sale price is listed with a zero price.
        const QStringList cells{i.Pyjsm, i.xmmc, GridCells::priceText(i.yhhdj.value_or(Money())), i.dw};
        for (int c = 0; c < cells.size(); ++c) items_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    GridCells::alignAsMoney(items_, {2});
    // Makes the first match current, so that typing a code and going on to "设置>>>" takes it
    // without a click in the list.
    if (!shown_.isEmpty()) items_->setCurrentCell(0, 1);
}

void PackageEditorDialog::takePrice()
{
    const int r = items_->currentRow();
    // A price already in the box is kept, whether typed or taken from another row; it has to be
    // cleared before a double click fills in a new one.
    if (r < 0 || r >= shown_.size() || !price_->text().isEmpty()) return;
    price_->setText(shown_[r].yhhdj.value_or(Money()).toPlainString());
}

void PackageEditorDialog::showPackage()
{
    // A blank name empties the grid without a query. Otherwise the trimmed name is looked up, and
    // a name with no stored items gives an empty grid as well.
    packageItems_ = name_->text().trimmed().isEmpty() ? QList<PackageItemRow>{}
                                                      : Packages::items(server(), name_->text().trimmed());
    package_->setRowCount(int(packageItems_.size()));
    for (int r = 0; r < packageItems_.size(); ++r) {
        const PackageItemRow &i = packageItems_[r];
        const QStringList cells{i.xmmc, i.dw, GridCells::priceText(i.yfhdj), QString::number(i.sl), i.tcmc};
        for (int c = 0; c < cells.size(); ++c) package_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
    GridCells::alignAsMoney(package_, {2});
}

// Checks run from the cheapest to the one that needs the server, and each failed check returns
// before anything is stored, with the typed values still in the boxes.
void PackageEditorDialog::addCurrent()
{
    const int r = items_->currentRow();
    // The item name comes from the current row of the left grid. With no current row it stays
    // empty, the sale price question below is skipped, and the entry still goes to addItem().
    PackageItemEntry e{name_->text(), persons_->text(), commission_->text(),
                       r >= 0 && r < shown_.size() ? shown_[r].xmmc : QString(), price_->text(), quantity_->text()};
    if (e.tcmc.trimmed().isEmpty()) {
        refuseAt(this, name_, QStringLiteral("请输入套餐名称！"));
        return;
    }
    if (e.price.trimmed().isEmpty()) {
        refuseAt(this, price_, QStringLiteral("请输入套餐单价！"));
        return;
    }
    using K = TypedNumber::Kind;
    if (!readsAsTyped(this, {{price_, K::UnitPrice, QStringLiteral("套餐单价")},
                             {quantity_, K::Quantity, QStringLiteral("数量"), true},
                             {persons_, K::Quantity, QStringLiteral("人数"), true},
                             {commission_, K::Amount, QStringLiteral("提成金额"), true}}))
        return;
    // A package price equal to the normal sale price may be a slip, so it is stored only after the
    // operator confirms it.
    if (!e.xmmc.isEmpty() && Packages::check(server(), e) == Packages::AddCheck::SameAsSalePrice &&
        !Prompt::ask(this, QStringLiteral("套餐里的项目单价和原来的单价一样，您还要继续设置吗？")))
        return;
    if (const auto refusal = Packages::addItem(server(), e, Session::current().OperatorName, QDate::currentDate())) {
        Prompt::info(this, *refusal);
        return;
    }
    // The name, persons and commission boxes keep their text, so the next item goes into the same
    // package. Clearing a non-empty search box fires textChanged, which lists the chosen class
    // again from its first row.
    showPackage();
    quantity_->setText(QStringLiteral("1"));
    price_->clear();
    search_->clear();
    search_->setFocus();
}

void PackageEditorDialog::removeCurrent()
{
    // The row number indexes packageItems_, which showPackage() filled together with the grid. The
    // row is deleted by its iid, and the reload afterwards brings grid and list back into step.
    const int r = package_->currentRow();
    if (packageItems_.isEmpty() || r < 0) return;
    Packages::removeItem(server(), packageItems_[r].iid);
    showPackage();
}

// Returning true swallows the key, so Enter does not travel on to the dialog's own handling. Enter
// leads from the name to the search box and from there to the "设置>>>" button; in the item list it
// takes the price, as a double click does.
bool PackageEditorDialog::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        const bool enter = key == Qt::Key_Return || key == Qt::Key_Enter;
        if (o == name_ && enter) {
            if (name_->text().trimmed().isEmpty()) Prompt::info(this, QStringLiteral("请输入套餐名称"));
            else search_->setFocus();
            return true;
        }
        if (o == search_ && enter) {
            set_->setFocus();
            return true;
        }
        if (o == items_ && enter) {
            takePrice();
            return true;
        }
        // Up and Down walk the item list from the boxes as well.
        if ((key == Qt::Key_Up || key == Qt::Key_Down) && o != items_ && !shown_.isEmpty()) {
            // The clamp stops at both ends: with 5 items, Up on row 0 gives -1 and stays at 0,
            // Down on row 4 gives 5 and stays at 4. With no current row (-1), Down lands on row 0.
            // The test for an empty list above is needed because the upper bound would then be -1,
            // below the lower one.
            const int r = std::clamp(items_->currentRow() + (key == Qt::Key_Up ? -1 : 1), 0, int(shown_.size()) - 1);
            items_->setCurrentCell(r, 1);
            items_->setFocus();
            takePrice();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
