/*
 * Builds a tabbed dialog whose controls write to two places: company data, print-on-save and paper
 * choice go to Settings through BasicParameters, while the auxiliary page works with the server
 * for staff, payment methods, unit data and phrases. The constructor builds the pages first and
 * loads the stored values afterwards, because loading the paper choice relies on a radio button
 * already being connected. Handlers that store something run inside guarded(). Several
 * BasicParameters calls answer with a message text, where empty means there is nothing to report.
 * phraseRows_ mirrors the phrase grid row by row, so a selected row can be traced back to its
 * record.
 */
#include "admin/ui/BasicParametersDialog.h"

#include "core/DataModule.h"
#include "core/Pinyin.h"
#include "core/Settings.h"
#include "core/ui/CommonUi.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// Appends a label and its box as a new row below whatever the grid holds. An empty QGridLayout
// already counts one row, so the first field lands in row 1 and row 0 stays free. Only the box is
// returned; the label has to be looked up through the grid, as the unit fields do.
QLineEdit *basicField(QGridLayout *g, QWidget *owner, const QString &label)
{
    const int row = g->rowCount();
    auto *e = new QLineEdit(owner);
    g->addWidget(new QLabel(label, owner), row, 0);
    g->addWidget(e, row, 1);
    return e;
}

// Puts the button in row 30, far below the fields, so that it stays at the bottom however many
// rows come before. Afterwards rowCount() is at least 31, so a basicField() call made after this
// one would land below the buttons; add all fields first.
QPushButton *button(QGridLayout *g, QWidget *owner, const QString &caption, int column)
{
    auto *b = new QPushButton(caption, owner);
    g->addWidget(b, 30, column);
    return b;
}
}

// Builds the three pages, hides two of their tabs and then fills the controls from Settings. The
// auxiliary page reads its phrase list while it is being built, so server() must be usable before
// this dialog is created.
BasicParametersDialog::BasicParametersDialog(QWidget *parent) : QDialog(parent), pages_(new QTabWidget(this))
{
    setWindowTitle(QStringLiteral("基础参数设置"));
    Settings &settings = Settings::instance();

    auto *company = new QWidget;
    auto *cg = new QGridLayout(company);
    company_ = basicField(cg, company, QStringLiteral("公司名称"));
    address_ = basicField(cg, company, QStringLiteral("公司地址"));
    phone_ = basicField(cg, company, QStringLiteral("公司电话"));
    printOnSave_ = new QCheckBox(QStringLiteral("点保存按钮自动打印"), company);
    // Takes the next free row, which works only before the first button() call pushes the row
    // count past 30.
    cg->addWidget(printOnSave_, cg->rowCount(), 0, 1, 2);
    connect(button(cg, company, QStringLiteral("保存"), 0), &QPushButton::clicked, this,
            [this] { guarded(this, [&] { saveCompany(); }); });
    connect(button(cg, company, QStringLiteral("返回"), 1), &QPushButton::clicked, this, &QDialog::reject);

    auto *paper = new QWidget;
    auto *pv = new QVBoxLayout(paper);
    const char *paperCaptions[] = {"A4三等份(规格：241X93)", "A4二等份(规格：241X140)", "A4整张纸"};
    const char *paperChoices[] = {"3", "2", "1"};
    // The two arrays run in parallel: papers_[0] stands for choice "3", papers_[1] for "2" and
    // papers_[2] for "1". paperRadio() depends on this order.
    for (int i = 0; i < 3; ++i) {
        papers_[i] = new QRadioButton(QString::fromUtf8(paperCaptions[i]), paper);
        pv->addWidget(papers_[i]);
        const QString choice = QString::fromLatin1(paperChoices[i]);
        connect(papers_[i], &QRadioButton::clicked, this,
                [this, choice] { guarded(this, [&] { BasicParameters::savePaper(Settings::instance(), choice); }); });
    }
    // The starting choice has to be set before the stored one is compared with it further down. A
    // stored "3" then finds its button checked and writes nothing, while a stored "2" clicks
    // papers_[1], whose handler saves "2" again. A value outside the three leaves this button
    // checked.
    papers_[0]->setChecked(true);
    auto *paperBack = new QPushButton(QStringLiteral("返回"), paper);
    pv->addWidget(paperBack);
    connect(paperBack, &QPushButton::clicked, this, &QDialog::reject);

    // The hidden pages keep their controls but do not size the dialog.
    QWidget *auxiliary = auxiliaryPage();
    for (QWidget *hidden : {auxiliary, paper}) hidden->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    pages_->addTab(auxiliary, QStringLiteral("辅助设置"));
    pages_->addTab(company, QStringLiteral("公司信息设置"));
    pages_->addTab(paper, QStringLiteral("打印纸张选择"));
    // Tab indexes follow the addTab() order: 0 auxiliary, 1 company, 2 paper. Reordering the pages
    // means changing these calls and setCurrentIndex() as well.
    pages_->setTabVisible(0, false);
    pages_->setTabVisible(2, false);
    pages_->setCurrentIndex(1);
    auto *v = new QVBoxLayout(this);
    v->addWidget(pages_);

    // Showing: a paper choice other than the design one is written again.
    for (int i = 0; i < 3; ++i)
        if (settings.PaperChoice == QLatin1String(paperChoices[i]) && !papers_[i]->isChecked()) papers_[i]->click();
    printOnSave_->setChecked(settings.PrintOnSave == QStringLiteral("是"));
    // setChecked() does not emit clicked, so a stored "是" is written back by this direct call and
    // not by the handler connected below.
    if (printOnSave_->isChecked()) BasicParameters::savePrintOnSave(settings, true);
    connect(printOnSave_, &QCheckBox::clicked, this,
            [this](bool on) { guarded(this, [&] { BasicParameters::savePrintOnSave(Settings::instance(), on); }); });
    company_->setText(settings.CompanyName);
    address_->setText(settings.CompanyAddress);
    phone_->setText(settings.CompanyPhone);
    setUpEnterKeys(this);
}

// Reverses the papers_ order: 3 gives index 0 and 2 gives index 1. Any other number, not just 1,
// gives index 2.
QRadioButton *BasicParametersDialog::paperRadio(int choice) const
{
    return choice == 3 ? papers_[0] : choice == 2 ? papers_[1] : papers_[2];
}

// An empty text shows nothing, which lets callers pass on the result of a BasicParameters call
// without testing it first.
void BasicParametersDialog::say(const QString &text)
{
    if (!text.isEmpty()) Prompt::get().message(this, QString(), text, Prompt::Icon::None);
}

// The boxes are handed over as typed. The success message comes after the write, so an exception
// from the write skips it.
void BasicParametersDialog::saveCompany()
{
    BasicParameters::saveCompany(Settings::instance(), company_->text(), address_->text(), phone_->text());
    say(QStringLiteral("保存成功！"));
}

// Builds the further lists as a grid of group boxes and returns the page without a parent; adding
// it to the tab widget gives it its owner. Inside each group the fields come before the buttons,
// since button() occupies row 30.
QWidget *BasicParametersDialog::auxiliaryPage()
{
    auto *page = new QWidget;
    auto *grid = new QGridLayout(page);

    // Payer: checks only, nothing is stored.
    auto *payer = new QGroupBox(QStringLiteral("交款人信息设置"), page);
    auto *pg = new QGridLayout(payer);
    payerName_ = basicField(pg, payer, QStringLiteral("姓名"));
    payerCard_ = basicField(pg, payer, QStringLiteral("卡号"));
    payerAccount_ = basicField(pg, payer, QStringLiteral("账户序号"));
    for (const char *n : {"本期消费积分", "上期积分", "本期奖励积分", "本期调整积分", "余额", "上期转入积分", "本期积分"})
        payerNumbers_ << basicField(pg, payer, QString::fromUtf8(n));
    // Each change of the name replaces the card box with the name's initials, so a card number
    // typed by hand is lost when the name is edited again.
    connect(payerName_, &QLineEdit::textChanged, this,
            [this](const QString &name) { payerCard_->setText(PinyinInitials(name)); });
    connect(button(pg, payer, QStringLiteral("重填"), 0), &QPushButton::clicked, this, [this] {
        payerName_->clear();
        payerCard_->clear();
        payerAccount_->clear();
        for (QLineEdit *e : payerNumbers_) e->clear();
    });
    connect(button(pg, payer, QStringLiteral("保存"), 1), &QPushButton::clicked, this, [this] {
        if (payerName_->text().isEmpty()) return say(QStringLiteral("姓名不能为空！"));
        if (payerAccount_->text().isEmpty()) return say(QStringLiteral("卡号不能为空！"));
        // Number boxes left empty are shown as "0"; filled ones keep their text unchecked.
        for (QLineEdit *e : payerNumbers_)
            if (e->text().isEmpty()) e->setText(QStringLiteral("0"));
    });
    button(pg, payer, QStringLiteral("删除"), 2);
    grid->addWidget(payer, 0, 0, 2, 1);

    auto *receipt = new QGroupBox(QStringLiteral("普通收据(收款方式设置)//输出单据规格设置"), page);
    auto *rg = new QGridLayout(receipt);
    payment_ = basicField(rg, receipt, QStringLiteral("收款方式"));
    connect(button(rg, receipt, QStringLiteral("保存"), 0), &QPushButton::clicked, this,
            [this] { guarded(this, [&] { savePayment(); }); });
    grid->addWidget(receipt, 0, 1);

    auto *staff = new QGroupBox(QStringLiteral("操作员管理"), page);
    auto *sg = new QGridLayout(staff);
    const char *staffLabels[] = {"操作员编号", "姓名", "密码", "确认密码"};
    for (int i = 0; i < 4; ++i) staff_[i] = basicField(sg, staff, QString::fromUtf8(staffLabels[i]));
    staff_[2]->setEchoMode(QLineEdit::Password);
    staff_[3]->setEchoMode(QLineEdit::Password);
    staffMaintain_ = new QCheckBox(QStringLiteral("新增修改删除"), staff);
    staffQuery_ = new QCheckBox(QStringLiteral("查询"), staff);
    staffMaintain_->hide();
    staffQuery_->hide();
    // The second box uses rowCount() - 1 because adding the first has just created that row; both
    // end up side by side.
    sg->addWidget(staffMaintain_, sg->rowCount(), 0);
    sg->addWidget(staffQuery_, sg->rowCount() - 1, 1);
    // Setting c to a null character drops the key, so Enter only moves the focus on and does
    // nothing else in this box.
    new KeyCharFilter(staff_[0], [this](QChar &c) {
        if (c == QChar(0x0D)) { c = QChar(); staff_[1]->setFocus(); }
    });
    new KeyCharFilter(staff_[2], [this](QChar &c) {
        if (c == QChar(0x0D)) { c = QChar(); staff_[3]->setFocus(); }
    });
    connect(button(sg, staff, QStringLiteral("重填"), 0), &QPushButton::clicked, this, [this] {
        for (QLineEdit *e : staff_) e->clear();
        staffMaintain_->setChecked(false);
        staffQuery_->setChecked(false);
    });
    connect(button(sg, staff, QStringLiteral("保存"), 1), &QPushButton::clicked, this,
            [this] { guarded(this, [&] { saveStaff(); }); });
    grid->addWidget(staff, 1, 1);

    auto *unit = new QGroupBox(QStringLiteral("软件使用单位信息设置"), page);
    auto *ug = new QGridLayout(unit);
    const char *unitLabels[] = {"单位名称", "电话", "QQ", "E-mail", "传真"};
    for (int i = 0; i < 5; ++i) {
        unit_[i] = basicField(ug, unit, QString::fromUtf8(unitLabels[i]));
        // Only the unit name stays visible. basicField() returns just the box, so its label is
        // fetched from column 0 of the row added last and hidden too; otherwise a label would
        // stand without a box.
        if (i > 0) {
            unit_[i]->hide();
            ug->itemAtPosition(ug->rowCount() - 1, 0)->widget()->hide();
        }
    }
    // Offered on the page, wired to nothing.
    for (const char *caption : {"单据录入时保留上一张数据", "点保存启用直接打印功能"})
        ug->addWidget(new QCheckBox(QString::fromUtf8(caption), unit), ug->rowCount(), 0, 1, 2);
    connect(button(ug, unit, QStringLiteral("保存"), 0), &QPushButton::clicked, this, [this] {
        QStringList values;
        // Sends five values in the order of unitLabels, with the hidden boxes included, so the
        // position in the list tells the fields apart.
        for (QLineEdit *e : unit_) values << e->text();
        guarded(this, [&] { say(BasicParameters::saveUnitInfo(server(), values)); });
    });
    grid->addWidget(unit, 2, 1);

    auto *other = new QGroupBox(QStringLiteral("其它辅助设置"), page);
    auto *og = new QGridLayout(other);
    phraseCategory_ = new QComboBox(other);
    phraseCategory_->setEditable(true);
    phraseCategory_->addItems({QStringLiteral("付款方式"), QStringLiteral("送货方式"), QStringLiteral("单据状态"),
                               QStringLiteral("交货地点")});
    // Adding items to an empty combo box selects the first one, so its text is cleared again. This
    // happens before currentTextChanged is connected, and therefore starts no lookup.
    phraseCategory_->setEditText(QString());
    og->addWidget(new QLabel(QStringLiteral("标志"), other), 0, 0);
    og->addWidget(phraseCategory_, 0, 1);
    phrase_ = basicField(og, other, QStringLiteral("内容"));
    phraseGrid_ = new QTableWidget(other);
    phraseGrid_->setColumnCount(2);
    phraseGrid_->setHorizontalHeaderLabels({QStringLiteral("标志"), QStringLiteral("内容")});
    phraseGrid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    phraseGrid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Row 5 lies between the entry fields in rows 0 and 1 and the buttons in row 30.
    og->addWidget(phraseGrid_, 5, 0, 1, 4);
    // Fires for typed text as well as for picked items, so the grid is queried again with each
    // edit of the category.
    connect(phraseCategory_, &QComboBox::currentTextChanged, this, [this](const QString &c) {
        guarded(this, [&] { fillPhrases(BasicParameters::phrasesOf(server(), c)); });
    });
    connect(button(og, other, QStringLiteral("保存"), 0), &QPushButton::clicked, this,
            [this] { guarded(this, [&] { savePhrase(); }); });
    connect(button(og, other, QStringLiteral("删除"), 1), &QPushButton::clicked, this,
            [this] { guarded(this, [&] { removePhrase(); }); });
    connect(button(og, other, QStringLiteral("刷新所有"), 2), &QPushButton::clicked, this,
            [this] { guarded(this, [&] { fillPhrases(BasicParameters::phrases(server())); }); });
    connect(button(og, other, QStringLiteral("返回"), 3), &QPushButton::clicked, this, &QDialog::reject);
    grid->addWidget(other, 2, 0);

    auto *rateBox = new QGroupBox(page);
    auto *rg2 = new QGridLayout(rateBox);
    rate_ = basicField(rg2, rateBox, QStringLiteral("收益率"));
    // rowCount() - 1 is the row of the rate field just added, which puts the example beside the
    // box.
    rg2->addWidget(new QLabel(QStringLiteral("（比如：0.08）"), rateBox), rg2->rowCount() - 1, 2);
    // Lets digits, the point and backspace through and drops every other character, Enter
    // included. It looks at single characters, so "1..2" can still be typed.
    new KeyCharFilter(rate_, [](QChar &c) {
        if (!c.isDigit() && c != u'.' && c != QChar(0x08)) c = QChar();
    });
    button(rg2, rateBox, QStringLiteral("保存"), 0);
    rate_->setText(QStringLiteral("1"));
    grid->addWidget(rateBox, 3, 0);

    fillPhrases(BasicParameters::phrases(server()));
    return page;
}

// Replaces the grid and phraseRows_ together; both must keep the same order, because
// removePhrase() uses the grid row as an index into phraseRows_. The grid takes ownership of the
// new items and deletes those they replace. With no rows nothing is selected.
void BasicParametersDialog::fillPhrases(const QList<BasicParameters::Phrase> &rows)
{
    phraseRows_ = rows;
    phraseGrid_->setRowCount(int(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        phraseGrid_->setItem(r, 0, new QTableWidgetItem(rows[r].bz));
        phraseGrid_->setItem(r, 1, new QTableWidgetItem(rows[r].nr));
    }
    if (!rows.isEmpty()) phraseGrid_->selectRow(0);
}

void BasicParametersDialog::savePayment()
{
    say(BasicParameters::addPaymentMethod(server(), payment_->text()));
}

// A non-empty answer is a refusal: it is shown and the boxes keep their input for correction. On
// success the form is emptied without a message.
void BasicParametersDialog::saveStaff()
{
    // The fields are filled by position: number, name, password, confirmation, initials derived
    // from the name, then the two check boxes. A change to the order in StaffInput has to be
    // repeated here.
    BasicParameters::StaffInput in{staff_[0]->text(), staff_[1]->text(), staff_[2]->text(), staff_[3]->text(),
                                   PinyinInitials(staff_[1]->text()), staffMaintain_->isChecked(), staffQuery_->isChecked()};
    if (const QString msg = BasicParameters::saveStaff(server(), in); !msg.isEmpty()) return say(msg);
    for (QLineEdit *e : staff_) e->clear();
    staffMaintain_->setChecked(false);
    staffQuery_->setChecked(false);
}

// After a successful save the category stays and just the phrase box is emptied, so several
// phrases can be entered in a row. The grid then shows this category alone. A refusal leaves box
// and grid as they were.
void BasicParametersDialog::savePhrase()
{
    const QString category = phraseCategory_->currentText();
    if (const QString msg = BasicParameters::addPhrase(server(), category, phrase_->text()); !msg.isEmpty())
        return say(msg);
    phrase_->clear();
    fillPhrases(BasicParameters::phrasesOf(server(), category));
}

void BasicParametersDialog::removePhrase()
{
    // currentRow() is -1 when nothing is current, for example in an empty grid.
    const int row = phraseGrid_->currentRow();
    if (row < 0 || row >= phraseRows_.size()) return;
    if (!Prompt::ask(this, QStringLiteral("您确定要删你选择的这条记录吗？"))) return;
    // The record is deleted by its iid, not by its text, so two rows with equal category and
    // content stay distinct. The refill loads all phrases, even if the grid was narrowed to one
    // category before.
    BasicParameters::removePhrase(server(), phraseRows_[row].iid);
    fillPhrases(BasicParameters::phrases(server()));
}
