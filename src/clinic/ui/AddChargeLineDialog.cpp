/*
 * Lets the user enter charge lines one after another. lookUp fills the item's boxes from a picked
 * stock row and its goods record, recalculate keeps the two amounts in step with price, quantity
 * and card discount, and saveLine checks the boxes, adds the line to the local work table and
 * emits lineAdded. The dialog then clears itself and stays open for the next item. The discount
 * box belongs to the charging screen, so this dialog both reads and fills a box outside itself.
 */
#include "clinic/ui/AddChargeLineDialog.h"

#include "clinic/TreatmentCharge.h"
#include "clinic/TreatmentWorkTable.h"
#include "core/TypedNumber.h"
#include "core/DataModule.h"
#include "core/Pinyin.h"
#include "core/ui/CommonUi.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"
#include "inventory/Goods.h"
#include "inventory/ui/StockPickerDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// Digits, "." and backspace; Enter moves on (setUpEnterKeys).
void amountKeys(QLineEdit *box)
{
    // A refused character is replaced by a null one. The filter sees single characters, so text
    // such as "1.2.3" can still be typed and is left for the save to check.
    new KeyCharFilter(box, [](QChar &c) {
        if (!(c.isDigit() || c == u'.' || c == QChar(0x08) || c == QChar(0x0D))) c = QChar();
    });
}

} // namespace

AddChargeLineDialog::AddChargeLineDialog(const QString &branch, QLineEdit *discountBox, QWidget *parent)
    : QDialog(parent), branch_(branch), discountBox_(discountBox)
{
    setWindowTitle(QStringLiteral("新增消费"));
    code_ = new QLineEdit;
    name_ = new QLineEdit;
    name_->setReadOnly(true);
    spec_ = new QLineEdit;
    spec_->setReadOnly(true);
    unit_ = new QLineEdit;
    unit_->setReadOnly(true);
    discountable_ = new QLineEdit;
    discountable_->setReadOnly(true);
    price_ = new QLineEdit;
    quantity_ = new QLineEdit;
    gross_ = new QLineEdit;
    net_ = new QLineEdit;
    category_ = new QComboBox;
    category_->hide();
    lookUp_ = new QPushButton(QStringLiteral("选择"));
    save_ = new QPushButton(QStringLiteral("保存"));
    cancel_ = new QPushButton(QStringLiteral("取消"));

    auto *g = new QGridLayout;
    int r = 0;
    g->addWidget(new QLabel(QStringLiteral("项目编号")), r, 0);
    auto *code = new QHBoxLayout;
    code->addWidget(code_);
    code->addWidget(lookUp_);
    g->addLayout(code, r++, 1);
    // The labels are plain char strings, hence fromUtf8 below. Row numbers come from r, so a new
    // entry moves the later ones down.
    const std::pair<const char *, QLineEdit *> rows[] = {
        {"项目名称", name_}, {"规格", spec_},   {"单位", unit_},        {"允许打折否", discountable_},
        {"单价", price_},    {"数量", quantity_}, {"消费金额", gross_}, {"优惠后金额", net_}};
    for (const auto &[label, box] : rows) {
        g->addWidget(new QLabel(QString::fromUtf8(label)), r, 0);
        g->addWidget(box, r++, 1);
    }
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(cancel_);
    auto *main = new QVBoxLayout(this);
    main->addLayout(g);
    main->addWidget(category_);
    main->addLayout(buttons);

    // Buttons in a QDialog are auto-default unless told otherwise, and Enter in a box would then
    // press one instead of moving on.
    save_->setAutoDefault(false);
    lookUp_->setAutoDefault(false);
    cancel_->setAutoDefault(false);
    connect(lookUp_, &QPushButton::clicked, this, [this] { guarded(this, [this] { lookUp(); }); });
    connect(save_, &QPushButton::clicked, this, [this] { guarded(this, [this] { saveLine(); }); });
    connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
    // Only price and quantity start a recalculation. The two amount boxes are not connected, so an
    // amount typed there stands until price or quantity changes again.
    connect(price_, &QLineEdit::textChanged, this, [this] { recalculate(); });
    connect(quantity_, &QLineEdit::textChanged, this, [this] { recalculate(); });
    for (QLineEdit *box : {quantity_, gross_, net_}) amountKeys(box);
    // Enter in the name box is caught by eventFilter; a read-only box still receives key presses.
    name_->installEventFilter(this);
    // Enter on the code goes to its look-up; from 优惠后金额 on to 保存.
    setTabOrder(code_, lookUp_);
    setTabOrder(lookUp_, name_);
    setUpEnterKeys(this);

    clearLine();
    code_->setFocus();
}

void AddChargeLineDialog::clearLine()
{
    // The quantity is emptied before the amounts and the price. Clearing the price fires
    // recalculate, and with a quantity still present that would fill the amounts again.
    for (QLineEdit *b : {name_, discountable_, quantity_, net_, gross_, unit_, code_, spec_}) b->clear();
    stockFlag_.clear();
    stockBranch_.clear();
    price_->clear();
    // Needed when the price box was already empty, as on opening: clear() then sends no signal,
    // and this call puts in the "0".
    recalculate();
}

void AddChargeLineDialog::recalculate()
{
    // Setting the price to "0" below sends textChanged and comes straight back here; the flag ends
    // that inner call at once.
    if (recalculating_) return;
    recalculating_ = true;
    if (discountBox_ && discountBox_->text().trimmed().isEmpty()) discountBox_->setText(QStringLiteral("10"));
    if (price_->text().trimmed().isEmpty()) price_->setText(QStringLiteral("0"));
    // The flag can be dropped before the amounts are written, because gross_ and net_ do not
    // trigger this method.
    recalculating_ = false;
    // Without a quantity there is nothing to compute, but the defaults above have been filled in
    // by then.
    if (quantity_->text().trimmed().isEmpty()) return;
    // Text that is not a number leaves the amounts alone; the save reports it.
    const auto price = Money::parse(price_->text());
    const auto quantity = TypedNumber::read(quantity_->text());
    const auto rate = discountBox_ ? TypedNumber::read(discountBox_->text()) : std::optional<double>(10);
    if (!price || !quantity || !rate || !TypedNumber::isRate(*rate)) return;
    // The same function later judges a stored line in typedByHand, so amounts left as computed
    // here are not taken for typed ones.
    const LineAmounts a = lineAmounts(*price, *quantity, *rate, discountable_->text() == QStringLiteral("是"));
    gross_->setText(a.gross.shown());
    net_->setText(a.net.shown());
}

void AddChargeLineDialog::lookUp()
{
    const auto row = StockPickerDialog::pick(this, code_->text().trimmed(), branch_);
    // A cancelled pick leaves all boxes as they were.
    if (!row) return;
    code_->setText(row->spbh);
    name_->setText(row->spmc);
    spec_->setText(row->xhgg);
    stockFlag_ = row->sfkc;
    unit_->setText(row->dw);
    stockBranch_ = row->fdmc;
    // Whether a discount is allowed and the price come from the goods record on the server, not
    // from the stock row. The flag is set first, because setting the price may recalculate at
    // once.
    if (const auto goods = Goods::firstByCode(DataModule::instance().server(), row->spbh)) {
        discountable_->setText(goods->sfzk);
        price_->setText(goods->xsdj.toPlainString());
    }
    // Called directly because a price text equal to the old one sends no signal, although the
    // discount flag may have changed.
    recalculate();
    quantity_->setFocus();
}

void AddChargeLineDialog::saveLine()
{
    if (code_->text().trimmed().isEmpty()) {
        refuseAt(this, code_, QStringLiteral("编号不能为空！"));
        return;
    }
    if (quantity_->text().trimmed().isEmpty()) {
        refuseAt(this, quantity_, QStringLiteral("数量不能为空！"));
        return;
    }
    // Empty amounts count as zero. This comes before the check below, which reads both boxes.
    if (net_->text().trimmed().isEmpty()) net_->setText(QStringLiteral("0"));
    if (gross_->text().trimmed().isEmpty()) gross_->setText(QStringLiteral("0"));
    // Amounts typed over the computed ones are taken from the card as typed.
    using K = TypedNumber::Kind;
    // All four numbers are checked before the line is built, so a refused one leaves the table and
    // the boxes' contents for correction.
    if (!readsAsTyped(this, {{price_, K::UnitPrice, QStringLiteral("单价")},
                             {quantity_, K::Quantity, QStringLiteral("数量")},
                             {gross_, K::Amount, QStringLiteral("消费金额")},
                             {net_, K::Amount, QStringLiteral("优惠后金额")}}))
        return;
    // iid, zdid and the discount amount are not set, as the work table's add works them out
    // itself.
    TreatmentLine l;
    l.spbh = code_->text().trimmed();
    l.xmmc = name_->text();
    l.xmzjh = PinyinInitials(name_->text());
    l.dj = ReadTypedUnitPrice(price_->text(), QStringLiteral("单价"));
    l.sl = ReadTypedQuantity(quantity_->text(), QStringLiteral("数量"));
    l.xhje = ReadTypedAmount(gross_->text(), QStringLiteral("消费金额"));
    l.yhhje = ReadTypedAmount(net_->text(), QStringLiteral("优惠后金额"));
    // The rate is stored with the line even when an amount was typed, since later checks compare
    // the amount against it. Without a discount box it is 10.
    l.yhl = discountBox_ ? ReadTypedRate(discountBox_->text(), QStringLiteral("会员卡折扣")) : 10;
    l.cpbz = category_->currentText();
    l.dw = unit_->text();
    l.xhgg = spec_->text();
    l.fdmc = stockBranch_;
    l.sfkc = stockFlag_;
    l.sfzk = discountable_->text();
    TreatmentWorkTable(DataModule::instance().local()).add(l);
    // Sent after the insert, so a listener that reads the work table finds the new line.
    emit lineAdded();
    clearLine();
    code_->setFocus();
}

void AddChargeLineDialog::searchItem()
{
    // The category list is hidden and starts empty, so the catalogue search
    // stops here.
    if (category_->currentText().isEmpty()) Prompt::info(this, QStringLiteral("请先选择项目类别！"));
}

bool AddChargeLineDialog::eventFilter(QObject *o, QEvent *e)
{
    if (o == name_ && e->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(e)->key();
        // Qt reports the main Enter key and the one on the keypad as two different keys.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            guarded(this, [this] { searchItem(); });
            // Returning true ends the event here, so Enter does not also reach the box itself.
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}
