/*
 * Edits one goods record, new or stored, in a single form. openNew() and openChange() both start
 * with ini(), then set the category or load the record, and run the dialog. save() gathers the
 * boxes into a form for Goods::save, whose answer decides whether the dialog ends, clears itself
 * for the next record, or shows the stored record again after a change made elsewhere.
 */
#include "inventory/ui/GoodsEditorDialog.h"

#include "core/DataModule.h"
#include "core/DocumentNumbers.h"
#include "core/Session.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/SaveEnding.h"
#include "core/ui/LookupBoxes.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

GoodsEditorDialog::GoodsEditorDialog(QWidget *parent)
    : QDialog(parent), code_(new QLineEdit(this)), autoCode_(new QPushButton(QStringLiteral("自动生成编号"), this)),
      name_(new QLineEdit(this)), spec_(new QLineEdit(this)), unit_(new QComboBox(this)), jhdj_(new QLineEdit(this)),
      xsdj_(new QLineEdit(this)), remark_(new QPlainTextEdit(this)), sfkc_(new QComboBox(this)), sfzk_(new QComboBox(this)),
      branch_(new QComboBox(this)), categoryTitle_(new QLabel(QStringLiteral("类别名称："), this)), category_(new QLabel(this)),
      save_(new QPushButton(QStringLiteral("保存"), this))
{
    setWindowTitle(QStringLiteral("编辑商品"));
    unit_->setEditable(true);
    branch_->setEditable(true);
    sfkc_->addItems({QStringLiteral("是"), QStringLiteral("否")});
    sfzk_->addItems({QStringLiteral("是"), QStringLiteral("否")});
    remark_->setMaximumHeight(70);
    // Enter is a new line in the memo; Tab leaves it, or the keyboard could not.
    remark_->setTabChangesFocus(true);

    auto *g = new QGridLayout(this);
    int row = 0;
    // Each call takes the next grid row, so the order of the calls is the order of the form. The
    // category line and the buttons go on from the same counter.
    auto line = [&](const QString &label, QWidget *box, QWidget *extra = nullptr) {
        g->addWidget(new QLabel(label, this), row, 0);
        g->addWidget(box, row, 1);
        if (extra) g->addWidget(extra, row, 2);
        ++row;
    };
    line(QStringLiteral("商品编号"), code_, autoCode_);
    line(QStringLiteral("商品名称"), name_);
    line(QStringLiteral("型号规格"), spec_);
    line(QStringLiteral("单位"), unit_, new QLabel(QStringLiteral("直接输入，输入过一次会自动保存"), this));
    line(QStringLiteral("进货单价"), jhdj_);
    line(QStringLiteral("销售单价"), xsdj_);
    line(QStringLiteral("备注"), remark_);
    line(QStringLiteral("是否库存"), sfkc_);
    line(QStringLiteral("是否允许打折"), sfzk_);
    line(QStringLiteral("分店名称"), branch_);
    g->addWidget(categoryTitle_, row, 0);
    g->addWidget(category_, row, 1);
    ++row;
    auto *buttons = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(back);
    g->addLayout(buttons, row, 0, 1, 3);
    // No button is the default: "自动生成编号" would be, and would replace a typed code.
    setUpEnterKeys(this, EnterKeys::Nothing);
    installEnterMovesNext(this);

    connect(autoCode_, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            // The code is fetched first: should that throw, the flag and the code box keep their
            // old values.
            zdspbh_ = NextGoodsCode();
            generated_ = true;
            code_->setText(zdspbh_);
        });
    });
    connect(save_, &QPushButton::clicked, this, [this] { guarded(this, [this] { save(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

void GoodsEditorDialog::ini()
{
    // The category is left alone here, so that after a new record is saved the next one goes under
    // the same node.
    for (QLineEdit *e : {code_, name_, spec_, jhdj_, xsdj_}) e->clear();
    remark_->clear();
    zdspbh_.clear();
    generated_ = false;
    db::Database &db = DataModule::instance().server();
    unit_->clear();
    // Read again on each call, so that units stored by the last save can be offered for the next
    // record.
    unit_->addItems(Goods::units(db));
    // Filling an empty combo box makes its first entry current; clearing the text keeps that unit
    // from being saved unchosen.
    unit_->setCurrentText(QString());
    sfkc_->setCurrentText(QStringLiteral("是"));
    sfzk_->setCurrentText(QStringLiteral("是"));
    LookupBoxes::fillBranchList(branch_, db);
}

void GoodsEditorDialog::setCategory(const CategoryNode &node)
{
    node_ = node;
    category_->setText(node.caption);
}

void GoodsEditorDialog::load(const GoodsRecord &r)
{
    // save() sends this copy along with the edited values, as the state the user started from.
    // Loading the newer record after a conflict replaces it, so the next attempt starts from that
    // state.
    opened_ = r;
    code_->setText(r.spbh);
    code_->setReadOnly(true);
    // Read-only stops typing but not setText(), so the button has to be disabled too, or it would
    // replace the code of a stored record.
    autoCode_->setEnabled(false);
    branch_->setEnabled(false);
    categoryTitle_->hide();
    category_->hide();
    name_->setText(r.spmc);
    spec_->setText(r.xhgg);
    unit_->setCurrentText(r.dw);
    jhdj_->setText(r.jhdj.toPlainString());
    xsdj_->setText(r.xsdj.toPlainString());
    remark_->setPlainText(r.bzsm);
    zdspbh_ = r.zdspbh;
    // findText() gives -1 for a value not in the list, which leaves the box without a choice
    // instead of showing one the record does not have.
    sfkc_->setCurrentIndex(sfkc_->findText(r.sfkc));
    sfzk_->setCurrentIndex(sfzk_->findText(r.sfzk));
    branch_->setCurrentText(r.fdmc);
}

void GoodsEditorDialog::save()
{
    GoodsForm f;
    f.spbh = code_->text();
    f.spmc = name_->text();
    f.xhgg = spec_->text();
    f.dw = unit_->currentText();
    // The prices go over as typed; nothing in the dialog parses them.
    f.jhdj = jhdj_->text();
    f.xsdj = xsdj_->text();
    f.bzsm = remark_->toPlainText();
    // Can differ from spbh: if the button filled in a code and the user then typed A7 over it,
    // spbh is A7 while this is still the generated code.
    f.zdspbh = zdspbh_;
    // Set only for a code generated since the last ini(). A loaded record may bring its own
    // zdspbh, but generated_ stays false for it.
    if (generated_) f.autoCodeOperator = Session::current().OperatorId;
    f.sfkc = sfkc_->currentText();
    f.sfzk = sfzk_->currentText();
    f.fdmc = branch_->currentText();
    f.category = {node_.id, node_.caption};
    f.opened = opened_;
    const Goods::SaveResult r = Goods::save(DataModule::instance().server(), f);
    if (!r.saved) {
        // Changed elsewhere: the record as it is now, for the user to change again.
        if (r.stored) load(*r.stored);
        // A record changed or deleted elsewhere also makes the caller's list out of date, so it is
        // refreshed although nothing was saved.
        if ((r.stored || r.gone) && onSaved) onSaved();
        Prompt::info(this, r.refusal);
        // There is no record left to edit, so the dialog closes once the message is read; after
        // other refusals it stays open.
        if (r.gone) reject();
        return;
    }
    if (onSaved) onSaved();
    // A new record leaves the dialog ready for the next of the same category.
    endSave(this, *r.saved == Goods::Saved::Changed, [this] { ini(); });
}

void GoodsEditorDialog::openNew(QWidget *parent, const CategoryNode &node, const std::function<void()> &onSaved)
{
    GoodsEditorDialog d(parent);
    d.ini();
    d.setCategory(node);
    d.onSaved = onSaved;
    runDialog(d);
}

void GoodsEditorDialog::openChange(QWidget *parent, const GoodsRecord &r, const std::function<void()> &onSaved)
{
    GoodsEditorDialog d(parent);
    // Has to come before load(): it empties the boxes and zdspbh_ and fills the unit and branch
    // lists, and would wipe the loaded values if it ran later.
    d.ini();
    d.load(r);
    d.onSaved = onSaved;
    runDialog(d);
}
