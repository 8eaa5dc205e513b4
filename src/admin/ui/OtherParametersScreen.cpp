/*
 * Builds a screen of separate parameter boxes, each with its own save button, and fills them from
 * the server and from Settings. A click runs through the wrapper set up in addButton to a function
 * of OtherParameters, which gets the box texts and answers with a message for say to show. Lists
 * and branches are then read back through fillList and fillBranches, so the screen shows what is
 * stored rather than what was typed. The constructor creates the boxes first, then places those
 * not hidden, then loads the values.
 */
#include "admin/ui/OtherParametersScreen.h"

#include "core/DataModule.h"
#include "core/Settings.h"
#include "core/ui/CommonUi.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/GridCells.h"
#include "core/ui/Prompt.h"
#include "core/ui/TextFit.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>

using namespace OtherParameters;

namespace {

// Label and box side by side in the box's grid.
QLineEdit *otherField(QGroupBox *box, const QString &label)
{
    auto *g = static_cast<QGridLayout *>(box->layout());
    // An empty QGridLayout already counts one row, so the first field of a box without other
    // widgets lands in row 1. In the meal box the combo holds row 0, and the two times take rows 1
    // and 2. Fields must be added before the box's buttons: those sit in row 20, and a later field
    // would land below them.
    const int row = g->rowCount();
    auto *edit = new QLineEdit(box);
    g->addWidget(new QLabel(label, box), row, 0);
    g->addWidget(edit, row, 1);
    return edit;
}
}

OtherParametersScreen::OtherParametersScreen(QWidget *parent) : WorkScreen(QStringLiteral("其它参数设置"), parent)
{
    auto *layout = new QGridLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->setSpacing(4);
    Settings &settings = Settings::instance();

    // Drives both the building of the five list boxes and their filling at the end of the
    // constructor. The titles are also the keys that box() and button() search by.
    const struct {
        NameList list;
        const char *title;
        const char *label;
    } listBoxes[] = {{NameList::TableTypes, "餐台类型维护", "餐台类型"},
                     {NameList::Units, "数量单位维护", "数量单位"},
                     {NameList::Posts, "服务员岗位维护", "岗位"},
                     {NameList::Departments, "服务员部门名称维护", "部门名称"},
                     {NameList::SubCategories, "收费项目小类设置", ""}};
    for (const auto &lb : listBoxes) {
        QGroupBox *b = addBox(QString::fromUtf8(lb.title), false);
        auto *combo = new QComboBox(b);
        combo->setEditable(true);
        combo->setMaxVisibleItems(30);
        // As wide as a name is typed, not as the longest name: four boxes share a line.
        combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        combo->setMinimumContentsLength(6);
        static_cast<QGridLayout *>(b->layout())->addWidget(new QLabel(QString::fromUtf8(lb.label), b), 0, 0);
        static_cast<QGridLayout *>(b->layout())->addWidget(combo, 0, 1);
        // The enum value is the index, so the values of NameList used here must stay within 0 to
        // 4, the size of lists_.
        lists_[int(lb.list)] = combo;
        // The handlers below run long after the constructor has returned and listBoxes is gone, so
        // they capture a copy of the enum value.
        const NameList list = lb.list;
        addButton(b, QStringLiteral("保存"), [this, list] {
            const QString msg = saveName(server(), list, lists_[int(list)]->currentText());
            say(msg);
            // Success is recognised by the exact wording, so a change of that text in saveName
            // would leave the list without its new name. After another answer the typed text stays
            // in the box to be corrected.
            if (msg == QStringLiteral("数据保存成功！")) fillList(list);
        });
        addButton(b, QStringLiteral("删除"), [this, list] {
            const QString text = lists_[int(list)]->currentText();
            // The check comes before the question, so nobody is asked to confirm a deletion that
            // would be refused anyway. An empty message means the name may go.
            if (const QString msg = checkRemoveName(list, text); !msg.isEmpty()) return say(msg);
            if (!Prompt::ask(this, QStringLiteral("您确定要删除此条记录吗？"))) return;
            removeName(server(), list, text);
            fillList(list);
        });
    }

    QGroupBox *meal = addBox(QStringLiteral("餐次维护"), false);
    period_ = new QComboBox(meal);
    period_->addItems({QString(), QStringLiteral("中午餐"), QStringLiteral("晚餐"), QStringLiteral("夜宵")});
    static_cast<QGridLayout *>(meal->layout())->addWidget(new QLabel(QStringLiteral("餐次"), meal), 0, 0);
    static_cast<QGridLayout *>(meal->layout())->addWidget(period_, 0, 1);
    start_ = otherField(meal, QStringLiteral("开始时间"));
    end_ = otherField(meal, QStringLiteral("到"));
    // The first digit is optional and the other three are required, with a space for a blank: 9:30
    // is entered with its first place left empty.
    for (QLineEdit *e : {start_, end_}) e->setInputMask(QStringLiteral("90:00; "));
    // Connected after the items are in and both time boxes exist, so filling the combo starts no
    // query. The times stay empty until a period is chosen, and each change of period overwrites
    // what was typed in them.
    connect(period_, &QComboBox::currentTextChanged, this, [this](const QString &p) {
        guarded(this, [&] {
            const MealPeriod mp = mealPeriod(server(), p);
            start_->setText(mp.start);
            end_->setText(mp.end);
        });
    });
    addButton(meal, QStringLiteral("保存"), [this] {
        say(saveMealPeriod(server(), period_->currentText(), start_->text(), end_->text()));
    });

    QGroupBox *header = addBox(QStringLiteral("打印报表抬头信息设置"), true);
    company_ = otherField(header, QStringLiteral("抬头公司名称"));
    remark_ = otherField(header, QStringLiteral("备注"));
    margin_ = otherField(header, QStringLiteral("打印左边距"));
    address_ = otherField(header, QStringLiteral("公司地址"));
    phone_ = otherField(header, QStringLiteral("公司电话"));
    // Digits, the minus sign, Backspace, Escape and Enter go through unchanged; another character
    // is replaced by a null one, with a beep. This looks at single characters only, not at whether
    // the whole text is a number.
    new KeyCharFilter(margin_, [](QChar &c) {
        // Enter passes too: it moves on to the next box.
        if (c.isDigit() || c == u'-' || c == QChar(0x08) || c == QChar(0x1B) || c == QChar(0x0D)) return;
        c = QChar();
        Prompt::get().beep();
    });
    // The handler keeps a pointer to the shared Settings object, not a reference to the
    // constructor's local variable.
    addButton(header, QStringLiteral("保存"), [this, st = &settings] {
        PrintHeader h{company_->text(), remark_->text(), margin_->text(), address_->text(), phone_->text()};
        const QString msg = savePrintHeader(server(), *st, h);
        // The box is refilled from h after the call, so it shows the margin as savePrintHeader
        // left it, which may differ from the typed text.
        margin_->setText(h.leftMargin);
        say(msg);
    });

    QGroupBox *hours = addBox(QStringLiteral("小时约定"), false);
    over_ = otherField(hours, QStringLiteral("大于"));
    under_ = otherField(hours, QStringLiteral("小于"));
    for (const auto &[box, unit] : {std::pair{over_, "算1小时"}, std::pair{under_, "算半小时"}}) {
        auto *g = static_cast<QGridLayout *>(hours->layout());
        int row = 0, col = 0, rs = 0, cs = 0;
        // The unit label has to stand beside its field, so the row is looked up from the layout
        // instead of being assumed. Column 2 is the first one free after label and edit.
        g->getItemPosition(g->indexOf(box), &row, &col, &rs, &cs);
        g->addWidget(new QLabel(QString::fromUtf8(unit), hours), row, 2);
    }
    addButton(hours, QStringLiteral("保存"), [this] { say(saveHourRules(server(), {over_->text(), under_->text()})); });

    QGroupBox *discount = addBox(QStringLiteral("手动折扣设置时需要的密码"), false);
    discount_ = otherField(discount, QStringLiteral("密码"));
    discount_->setEchoMode(QLineEdit::Password);
    addButton(discount, QStringLiteral("保存"), [this] {
        const QString msg = saveDiscountPassword(server(), discount_->text());
        // The typed password is cleared only on this exact success text; after a refusal it stays
        // for another try.
        if (msg == QStringLiteral("密码设置成功！")) discount_->clear();
        say(msg);
    });

    QGroupBox *stock = addBox(QStringLiteral("库存处理"), false);
    atCheckout_ = new QRadioButton(QStringLiteral("收银结帐时，自动减库存处理"), stock);
    atStockOut_ = new QRadioButton(QStringLiteral("产品出库时，才减库存处理"), stock);
    static_cast<QGridLayout *>(stock->layout())->addWidget(atCheckout_, 0, 0, 1, 2);
    static_cast<QGridLayout *>(stock->layout())->addWidget(atStockOut_, 1, 0, 1, 2);
    // One boolean describes both radio buttons: true for stock deducted at checkout, false for
    // stock deducted when goods go out.
    addButton(stock, QStringLiteral("保存"), [this] { say(saveStockHandling(server(), atCheckout_->isChecked())); });

    QGroupBox *names = addBox(QString(), false);
    doctor_ = otherField(names, QStringLiteral("医生姓名"));
    pharmacist_ = otherField(names, QStringLiteral("配药师姓名"));
    addButton(names, QStringLiteral("保存"),
              [this, st = &settings] { say(saveDoctorNames(*st, doctor_->text(), pharmacist_->text())); });

    QGroupBox *branchBox = addBox(QStringLiteral("分店名称设置"), true);
    branch_ = otherField(branchBox, QStringLiteral("分店名称"));
    addButton(branchBox, QStringLiteral("保存"), [this] {
        // Unlike saveName, addBranch reports success with an empty message, so only a refusal is
        // shown and the refreshed grid is the confirmation.
        if (const QString msg = addBranch(server(), branch_->text()); !msg.isEmpty()) return say(msg);
        fillBranches();
    });
    addButton(branchBox, QStringLiteral("删除"), [this] {
        const int row = branches_->currentRow();
        // currentRow is -1 when no row is current, as in an empty grid. The upper bound keeps the
        // index inside branchRows_, which runs parallel to the grid.
        if (row < 0 || row >= branchRows_.size()) return;
        if (!Prompt::ask(this, QStringLiteral("您确定要删除选择的这条记录吗？"))) return;
        if (const QString msg = removeBranch(server(), branchRows_[row]); !msg.isEmpty()) return say(msg);
        fillBranches();
    });
    branches_ = new QTableWidget(branchBox);
    branches_->setColumnCount(1);
    branches_->setHorizontalHeaderLabels({QStringLiteral("分店名称")});
    branches_->setSelectionBehavior(QAbstractItemView::SelectRows);
    branches_->setSelectionMode(QAbstractItemView::SingleSelection);
    branches_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    branches_->horizontalHeader()->setStretchLastSection(true);
    // Row 10 puts the grid between the name field in row 1 and the buttons in row 20, although it
    // is added last.
    static_cast<QGridLayout *>(branchBox->layout())->addWidget(branches_, 10, 0, 1, 2);

    QGroupBox *dns = addBox(QStringLiteral("花生壳信息设置"), false);
    domain_ = otherField(dns, QStringLiteral("您申请的花生壳域名"));
    addButton(dns, QStringLiteral("保存"), [this, st = &settings] { say(saveDynamicDnsDomain(*st, domain_->text())); });

    auto *back = new QPushButton(QStringLiteral("返回"), this);
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    // The small boxes four to a line, the header and the branches below them.
    constexpr int perLine = 4;
    int line = 0, column = 0;
    for (QGroupBox *b : boxes_) {
        // isHidden reports the explicit hide from addBox. isVisible would not do here, since it is
        // false for every child while the screen itself has not been shown.
        if (b->isHidden() || b == header || b == branchBox) continue;
        layout->addWidget(b, line, column);
        if (++column == perLine) column = 0, ++line;
    }
    // A partly filled line is closed first; a full one has already moved line on.
    if (column) ++line;
    layout->addWidget(header, line, 0, 1, perLine / 2);
    layout->addWidget(branchBox, line, perLine / 2, 1, perLine / 2);
    layout->addWidget(back, line + 1, 0);
    setUpEnterKeys(this);

    // Showing: the lists, then the single-row values.
    for (const auto &lb : listBoxes) fillList(lb.list);
    const HourRules hr = hourRules(server());
    over_->setText(hr.over);
    under_->setText(hr.under);
    // The manual-discount password is kept hashed: the box starts empty.
    ensureDiscountPassword(server(), settings);
    (deductsStockAtCheckout(server()) ? atCheckout_ : atStockOut_)->setChecked(true);
    doctor_->setText(settings.DoctorName);
    pharmacist_->setText(settings.PharmacistName);
    fillBranches();
    domain_->setText(settings.DynamicDnsDomain);
    const PrintHeader h = printHeader(server(), settings);
    company_->setText(h.companyName);
    remark_->setText(h.remark);
    margin_->setText(h.leftMargin);
    address_->setText(h.address);
    phone_->setText(h.phone);
}

QGroupBox *OtherParametersScreen::addBox(const QString &title, bool shown)
{
    auto *b = new QGroupBox(title, this);
    (new QGridLayout(b))->setContentsMargins(4, 4, 4, 4);
    // The lists the table front desk needs are here: shown with it.
    b->setVisible(shown || Settings::hiddenFunctionsShown());
    // The order of the addBox calls is the order in which the small boxes are placed on the
    // screen.
    boxes_ << b;
    return b;
}

QPushButton *OtherParametersScreen::addButton(QGroupBox *box, const QString &caption, const std::function<void()> &fn)
{
    auto *g = static_cast<QGridLayout *>(box->layout());
    auto *b = new QPushButton(caption, box);
    // Four boxes share a line.
    TextFit::narrowToCaption(b);
    // The new button is already a child of the box and is counted, hence the minus one: the first
    // button goes to column 0, the second to column 1.
    g->addWidget(b, 20, int(box->findChildren<QPushButton *>().size()) - 1);
    // fn is copied into the connection, so it may be a temporary. Handlers added here need no
    // guarded call of their own.
    connect(b, &QPushButton::clicked, this, [this, fn] { guarded(this, fn); });
    return b;
}

// Titles are compared exactly and the first match wins. The box for the doctor and pharmacist
// names has an empty title, so an empty string finds it. No match gives null.
QGroupBox *OtherParametersScreen::box(const QString &title) const
{
    for (QGroupBox *b : boxes_)
        if (b->title() == title) return b;
    return nullptr;
}

// The box title is needed because the same captions recur in several boxes. Null means that either
// the box or the button was not found.
QPushButton *OtherParametersScreen::button(const QString &boxTitle, const QString &caption) const
{
    QGroupBox *b = box(boxTitle);
    if (!b) return nullptr;
    for (QPushButton *p : b->findChildren<QPushButton *>())
        if (p->text() == caption) return p;
    return nullptr;
}

void OtherParametersScreen::fillList(NameList list)
{
    QComboBox *c = lists_[int(list)];
    c->clear();
    c->addItems(names(server(), list));
    GridCells::widenList(c);
    // Adding items to an empty combo makes the first one current. Without this reset that name
    // would stand in the box as the text the save and delete buttons read.
    c->setCurrentIndex(-1);
    c->setEditText(QString());
}

void OtherParametersScreen::fillBranches()
{
    // The rows are replaced together with the grid, so that grid row r keeps matching
    // branchRows_[r]; the delete button depends on it.
    branchRows_ = OtherParameters::branches(server());
    branches_->setRowCount(int(branchRows_.size()));
    for (int r = 0; r < branchRows_.size(); ++r) branches_->setItem(r, 0, new QTableWidgetItem(branchRows_[r].fdmc));
    // Like any open grid, it stands on its first row until another is chosen.
    if (!branchRows_.isEmpty()) branches_->selectRow(0);
}

void OtherParametersScreen::say(const QString &text)
{
    // Empty text is skipped, so a caller can pass on a result without testing it first.
    if (!text.isEmpty()) Prompt::get().message(this, QString(), text, Prompt::Icon::None);
}
