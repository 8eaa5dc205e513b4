/*
 * Edits one supplier, new or existing, in a dialog that the two static functions set up and run.
 * They empty the boxes, load the row when changing one, set the callback and then show the dialog.
 * Saving gathers the boxes into a record and passes it to Suppliers::save(), which either refuses
 * with a text or reports what it did. A generated code is remembered apart from the code box,
 * together with a flag that decides whether the operator's id goes along.
 */
#include "inventory/ui/SupplierEditorDialog.h"

#include "core/DataModule.h"
#include "core/DocumentNumbers.h"
#include "core/Session.h"
#include "core/ui/DateBox.h"
#include "core/ui/EnterKeys.h"
#include "core/ui/Prompt.h"
#include "core/ui/SaveEnding.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>

SupplierEditorDialog::SupplierEditorDialog(QWidget *parent)
    : QDialog(parent), code_(new QLineEdit(this)), autoCode_(new QPushButton(QStringLiteral("自动生成编号"), this)),
      name_(new QLineEdit(this)), lxr_(new QLineEdit(this)), gysdz_(new QLineEdit(this)), lxdh_(new QLineEdit(this)),
      remark_(new QPlainTextEdit(this)), khyh_(new QLineEdit(this)), gszh_(new QLineEdit(this)), gssh_(new QLineEdit(this)),
      czhm_(new QLineEdit(this)), save_(new QPushButton(QStringLiteral("保存"), this))
{
    setWindowTitle(QStringLiteral("编辑供应商"));
    remark_->setMaximumHeight(70);
    // Enter is a new line in the memo; Tab leaves it, or the keyboard could not.
    remark_->setTabChangesFocus(true);
    auto *g = new QGridLayout(this);
    int row = 0;
    // Puts one label and box on the next grid row, with an optional widget in the third column.
    // After the ten calls below, row is 10, where the buttons span all three columns.
    auto line = [&](const QString &label, QWidget *box, QWidget *extra = nullptr) {
        g->addWidget(new QLabel(label, this), row, 0);
        g->addWidget(box, row, 1);
        if (extra) g->addWidget(extra, row, 2);
        ++row;
    };
    line(QStringLiteral("供应商编号"), code_, autoCode_);
    line(QStringLiteral("供应商名称"), name_);
    line(QStringLiteral("联系人"), lxr_);
    line(QStringLiteral("供应商地址"), gysdz_);
    line(QStringLiteral("联系电话"), lxdh_);
    line(QStringLiteral("备注说明"), remark_);
    line(QStringLiteral("开户银行"), khyh_);
    line(QStringLiteral("公司账号"), gszh_);
    line(QStringLiteral("税号"), gssh_);
    line(QStringLiteral("传真号"), czhm_);
    auto *buttons = new QHBoxLayout;
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    buttons->addStretch();
    buttons->addWidget(save_);
    buttons->addWidget(back);
    g->addLayout(buttons, row, 0, 1, 3);
    // No button is the default: "自动生成编号" would be, and would replace a typed code.
    setUpEnterKeys(this, EnterKeys::Nothing);
    installEnterMovesNext(this);

    // The memo holds at most the stored remark's length.
    connect(remark_, &QPlainTextEdit::textChanged, this, [this] {
        const QString t = remark_->toPlainText();
        // Setting the text raises textChanged again. The second run finds exactly RemarkLength
        // characters, not more, and so ends the recursion.
        if (t.size() > Suppliers::RemarkLength) remark_->setPlainText(t.left(Suppliers::RemarkLength));
    });
    connect(autoCode_, &QPushButton::clicked, this, [this] {
        guarded(this, [this] {
            // The code is fetched first, so a failure leaves the flag and the box as they were.
            // The separate copy stays when the user types over the box, and save() hands over
            // both.
            zdgysbh_ = NextSupplierCode();
            generated_ = true;
            code_->setText(zdgysbh_);
        });
    });
    connect(save_, &QPushButton::clicked, this, [this] { guarded(this, [this] { save(); }); });
    connect(back, &QPushButton::clicked, this, &QDialog::reject);
}

// Clearing the flag means that the next save passes no operator id unless a code is generated
// again. The lock that load() puts on the code box is not lifted here.
void SupplierEditorDialog::ini()
{
    for (QLineEdit *e : {code_, name_, lxr_, gysdz_, lxdh_, khyh_, gszh_, gssh_, czhm_}) e->clear();
    remark_->clear();
    zdgysbh_.clear();
    generated_ = false;
}

void SupplierEditorDialog::load(const Supplier &s)
{
    code_->setText(s.gysbh);
    code_->setReadOnly(true);
    // With the button off no code can be generated in change mode, so generated_ keeps the false
    // that ini() gave it.
    autoCode_->setEnabled(false);
    name_->setText(s.gysmc);
    lxr_->setText(s.lxr);
    gysdz_->setText(s.gysdz);
    lxdh_->setText(s.lxdh);
    remark_->setPlainText(s.bzsm);
    khyh_->setText(s.khyh);
    gszh_->setText(s.gszh);
    gssh_->setText(s.gssh);
    czhm_->setText(s.czhm);
    // The stored automatic code has no box of its own; it is kept here so that save() returns it
    // unchanged with the record.
    zdgysbh_ = s.zdgysbh;
}

void SupplierEditorDialog::save()
{
    Supplier s;
    s.gysbh = code_->text();
    s.gysmc = name_->text();
    s.lxr = lxr_->text();
    s.gysdz = gysdz_->text();
    s.lxdh = lxdh_->text();
    s.bzsm = remark_->toPlainText();
    s.khyh = khyh_->text();
    s.gszh = gszh_->text();
    s.gssh = gssh_->text();
    s.czhm = czhm_->text();
    s.zdgysbh = zdgysbh_;
    // The operator's id is passed only for a code generated in this dialog; a typed code or a
    // changed supplier gives an empty text.
    const Suppliers::SaveResult r = Suppliers::save(DataModule::instance().server(), s,
                                                    generated_ ? Session::current().OperatorId : QString());
    // A refusal leaves the dialog open with everything typed still in place, and neither the
    // callback nor endSave() runs.
    if (!r.saved) {
        Prompt::info(this, r.refusal);
        return;
    }
    if (onSaved) {
        // The list's refresh must not undo a stored save.
        try {
            onSaved();
        } catch (const std::exception &) {
        }
    }
    // endSave() is told whether an existing supplier was changed, and gets ini() as the way to
    // empty the boxes, which also forgets the generated code just used.
    endSave(this, *r.saved == Suppliers::Saved::Changed, [this] { ini(); });
}

void SupplierEditorDialog::openNew(QWidget *parent, const std::function<void()> &onSaved)
{
    SupplierEditorDialog d(parent);
    d.ini();
    d.onSaved = onSaved;
    runDialog(d);
}

// load() comes after ini(), which would otherwise empty the boxes it fills.
void SupplierEditorDialog::openChange(QWidget *parent, const Supplier &s, const std::function<void()> &onSaved)
{
    SupplierEditorDialog d(parent);
    d.ini();
    d.load(s);
    d.onSaved = onSaved;
    runDialog(d);
}
