/*
 * Lists the operators and edits one of them in the boxes above the grid. rows_ holds the list as
 * last read, in grid order. originalCode_ is the stored code of the record in the boxes, and empty
 * means a new operator; save() and cancel() depend on it. clickedCode_ remembers the last clicked
 * row in upper case and serves to protect admin. After a change reload() refreshes the list, then
 * cancel() or addNew() brings the boxes back in line with it.
 */
#include "admin/ui/OperatorScreen.h"

#include "admin/ui/OperatorDialogs.h"
#include "core/DataModule.h"
#include "core/Session.h"
#include "core/ui/CommonUi.h"
#include "core/ui/PasswordDialogs.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"

#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kSuperUser = QStringLiteral("超级用户不能修改！");
}

OperatorScreen::OperatorScreen(QWidget *parent)
    : WorkScreen(QStringLiteral("用户管理"), parent), code_(new QLineEdit(this)), name_(new QLineEdit(this)),
      id_(new QLineEdit(this)), branch_(new QComboBox(this)), grid_(new QTableWidget(this))
{
    auto *form = new QGridLayout;
    form->addWidget(new QLabel(QStringLiteral("用户代号:"), this), 0, 0);
    form->addWidget(code_, 0, 1);
    form->addWidget(new QLabel(QStringLiteral("用户姓名:"), this), 1, 0);
    form->addWidget(name_, 1, 1);
    form->addWidget(new QLabel(QStringLiteral("用户ID"), this), 2, 0);
    form->addWidget(id_, 2, 1);
    form->addWidget(new QLabel(QStringLiteral("管理范围"), this), 3, 0);
    form->addWidget(branch_, 3, 1);
    // The sizes of the stored columns.
    code_->setMaxLength(7);
    name_->setMaxLength(10);
    id_->setMaxLength(3);
    branch_->setEditable(true);

    auto *buttonRow = new QHBoxLayout;
    // Pairs each caption with the method its button runs. The captions also serve as keys for
    // button(), so changing one changes the lookup.
    const std::pair<const char *, void (OperatorScreen::*)()> actions[] = {
        {"新增", &OperatorScreen::addNew},         {"修改", &OperatorScreen::edit},
        {"删除", &OperatorScreen::removeCurrent},  {"取消", &OperatorScreen::cancel},
        {"保存", &OperatorScreen::save},           {"密码修改", &OperatorScreen::changePassword},
        {"修改姓名", &OperatorScreen::rename}};
    for (const auto &[caption, fn] : actions) {
        auto *b = new QPushButton(QString::fromUtf8(caption), this);
        // fn = fn makes a copy of the structured binding, which can't be captured by its plain
        // name before C++20.
        connect(b, &QPushButton::clicked, this, [this, fn = fn] { guarded(this, [&] { (this->*fn)(); }); });
        buttons_ << b;
        buttonRow->addWidget(b);
    }
    auto *back = new QPushButton(QStringLiteral("返回"), this);
    connect(back, &QPushButton::clicked, this, [this] { closeScreen(); });
    buttons_ << back;
    buttonRow->addWidget(back);

    auto *passwordAction = new QAction(QStringLiteral("密码修改"), this);
    connect(passwordAction, &QAction::triggered, this, [this] { guarded(this, [&] { changePassword(); }); });
    addAction(passwordAction);
    // With this policy a right click shows the widget's own actions, here the password change.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    grid_->setColumnCount(4);
    grid_->setHorizontalHeaderLabels(
        {QStringLiteral("用户代码"), QStringLiteral("用户姓名"), QStringLiteral("用户ID"), QStringLiteral("分店名")});
    grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) { clickRow(row); });

    auto *notes = new QVBoxLayout;
    notes->addWidget(new QLabel(QStringLiteral("注：用户ID号不能有重复(长度为3位数字)！"), this));
    for (const char *red : {"admin用户是系统默认用户不能删除和更改，可以修改密码！", "输入用户ID后请直接回车或点击上面的“保存”按钮",
                            "新增操作员请先点击“新增”按钮"}) {
        auto *l = new QLabel(QString::fromUtf8(red), this);
        l->setStyleSheet(QStringLiteral("color: red"));
        notes->addWidget(l);
    }

    auto *v = new QVBoxLayout(this);
    v->addLayout(form);
    v->addLayout(notes);
    v->addLayout(buttonRow);
    v->addWidget(grid_);
    resize(560, 480);

    // Enter walks code -> name -> id; Enter in the id box saves. The id is
    // three digits: other keys are dropped with a beep.
    new KeyCharFilter(code_, [this](QChar &c) {
        if (c == QChar(0x0D)) { c = QChar(); name_->setFocus(); }
    });
    new KeyCharFilter(name_, [this](QChar &c) {
        if (c == QChar(0x0D)) { c = QChar(); id_->setFocus(); }
    });
    new KeyCharFilter(id_, [this](QChar &c) {
        if (c == QChar(0x0D)) {
            c = QChar();
            guarded(this, [&] { save(); });
        } else if (!c.isDigit() && c != QChar(0x08) && c != QChar(0x1B)) {
            c = QChar();
            Prompt::get().beep();
        }
    });
    // textEdited reports typing but not setText(). Codes filled in by the program are covered by
    // the event filter, which checks again when the box gains or loses focus.
    connect(code_, &QLineEdit::textEdited, this, &OperatorScreen::guardCode);
    code_->installEventFilter(this);

    const Session &s = Session::current();
    branch_->addItems(OperatorAccounts::branches(server()));
    // The combo box is editable, so the session's branch is shown even if it is not in the list.
    branch_->setCurrentText(s.OperatorBranch);
    // An operator bound to one branch gives only his own branch.
    branch_->setEnabled(s.OperatorBranch == QStringLiteral("所有"));

    // cancel() picks its row from rows_, so the list must be loaded first. originalCode_ is still
    // empty here, which makes it show the first row.
    reload();
    cancel();
}

// Finds a button by its exact caption; the result is null if there is none, so callers must check
// it.
QPushButton *OperatorScreen::button(const QString &caption) const
{
    for (QPushButton *b : buttons_)
        if (b->text() == caption) return b;
    return nullptr;
}

void OperatorScreen::plain(const QString &text)
{
    Prompt::get().message(this, QString(), text, Prompt::Icon::None);
}

// Grid row r and rows_[r] describe the same operator, which clickRow() relies on. The boxes and
// originalCode_ are left alone, so they may refer to an outdated record until the caller shows a
// row again.
void OperatorScreen::reload()
{
    rows_ = OperatorAccounts::list(server());
    grid_->setRowCount(int(rows_.size()));
    for (int r = 0; r < rows_.size(); ++r) {
        const OperatorRow &o = rows_[r];
        const QStringList cells{o.dm, o.loginuser, o.userid, o.fdmc};
        for (int c = 0; c < 4; ++c) grid_->setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

// An index outside the list, such as -1, empties the boxes and originalCode_, which is the state
// for a new operator. The branch box is not changed in either case, and neither is clickedCode_.
void OperatorScreen::showRow(int row)
{
    if (row < 0 || row >= rows_.size()) {
        originalCode_.clear();
        code_->clear();
        name_->clear();
        id_->clear();
        return;
    }
    grid_->selectRow(row);
    const OperatorRow &o = rows_[row];
    originalCode_ = o.dm;
    code_->setText(o.dm);
    name_->setText(o.loginuser);
    id_->setText(o.userid);
}

// Watches focus changes of the code box without consuming them; the event still goes on to the
// base class.
bool OperatorScreen::eventFilter(QObject *o, QEvent *e)
{
    if (o == code_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) guardCode();
    return WorkScreen::eventFilter(o, e);
}

// Locks the box while it holds the admin code and unlocks it for any other text. This also lifts a
// lock set by setBrowse(), as soon as the box gains the focus.
void OperatorScreen::guardCode()
{
    code_->setReadOnly(OperatorAccounts::isAdminCode(code_->text()));
}

// Browse mode locks code and name, except when they are empty: with no operators in the list, the
// first one can be typed at once. The admin code stays locked in both modes. The ID and branch
// boxes are not affected.
void OperatorScreen::setBrowse(bool browse)
{
    code_->setReadOnly(browse || OperatorAccounts::isAdminCode(code_->text()));
    name_->setReadOnly(browse);
    if (browse) {
        if (code_->text().isEmpty()) code_->setReadOnly(false);
        if (name_->text().isEmpty()) name_->setReadOnly(false);
    }
}

// showRow() makes the clicked row the one that save() will update, by setting originalCode_. The
// branch is set here because showRow() leaves it out.
void OperatorScreen::clickRow(int row)
{
    if (row < 0 || row >= rows_.size()) return;
    clickedCode_ = rows_[row].dm.trimmed().toUpper();
    showRow(row);
    // Typing into the boxes then edits this row; admin's code stays fixed.
    code_->setReadOnly(clickedCode_ == QStringLiteral("ADMIN"));
    branch_->setCurrentText(rows_[row].fdmc);
}

// The boxes are emptied first, since setBrowse() looks at the code box and would keep it locked if
// admin's code were still in it. The empty originalCode_ makes save() store a new operator.
void OperatorScreen::addNew()
{
    showRow(-1);
    grid_->clearSelection();
    setBrowse(false);
    name_->setFocus();
}

// Tests both the box and the last clicked row, because the two can differ once the code box has
// been changed.
void OperatorScreen::edit()
{
    if (OperatorAccounts::isAdminCode(code_->text()) || clickedCode_ == QStringLiteral("ADMIN")) {
        code_->setReadOnly(true);
        plain(kSuperUser);
        return;
    }
    setBrowse(false);
}

// For rows A, B, C and originalCode_ "B" the loop gives row 1. A code that is no longer in the
// list gives row 0, and an empty list passes -1, which empties the boxes. Browse mode comes last
// because it depends on what the boxes then hold.
void OperatorScreen::cancel()
{
    // Back to the stored row (the first one when none was chosen).
    int row = 0;
    for (int r = 0; r < rows_.size(); ++r)
        if (!originalCode_.isEmpty() && rows_[r].dm == originalCode_) row = r;
    showRow(rows_.isEmpty() ? -1 : row);
    setBrowse(true);
}

// Runs in three steps: check the input, ask for the password, store. Cancelling the password
// dialog ends the save with the typed values still in the boxes.
void OperatorScreen::save()
{
    const OperatorRow row{code_->text(), name_->text(), id_->text(), branch_->currentText()};
    if (const auto r = OperatorAccounts::checkSave(server(), row, originalCode_)) {
        // A refusal tied to no box is just shown; otherwise refuseAt() gets the box concerned, and
        // the ID box is the fallback.
        if (r->box == OperatorRefusal::Box::None) {
            plain(r->message);
            return;
        }
        refuseAt(this, r->box == OperatorRefusal::Box::Code ? code_ : r->box == OperatorRefusal::Box::Name ? name_ : id_,
                 r->message);
        return;
    }
    // An empty password is allowed only for an existing operator, that is, when originalCode_ is
    // set.
    OperatorPasswordDialog dialog(!originalCode_.isEmpty(), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    // No value means the stored password is kept. Editing with an empty box leaves it unset; a new
    // operator gets whatever the dialog returned.
    std::optional<QString> password;
    if (!dialog.password().isEmpty() || originalCode_.isEmpty()) password = dialog.password();

    // Storing can still be refused after checkSave() has passed. cancel() then puts the stored
    // record back and drops the typed changes.
    if (const auto r = OperatorAccounts::store(server(), row, originalCode_, password)) {
        Prompt::info(this, r->message);
        cancel();
        return;
    }
    // Must be set before cancel(), which looks this code up in the new list. After changing "A1"
    // to "A2" the screen thus stays on the saved row; with the old code it would jump to the first
    // one.
    originalCode_ = row.dm.trimmed();
    reload();
    cancel();
}

void OperatorScreen::removeCurrent()
{
    if (clickedCode_ == QStringLiteral("ADMIN")) {
        code_->setReadOnly(true);
        plain(kSuperUser);
        return;
    }
    // Asks the server for the count, as rows_ is only as recent as the last reload().
    if (OperatorAccounts::count(server()) == 1) {
        Prompt::info(this, QStringLiteral("系统至少要有一条用户登录记录!"));
        return;
    }
    if (rows_.isEmpty() || originalCode_.isEmpty()) {
        Prompt::info(this, QStringLiteral("没有数据记录可删除了!"));
        return;
    }
    if (!Prompt::ask(this, QStringLiteral("您确定要删除该记录吗？!"), QStringLiteral("提示"))) return;
    // Deletes by originalCode_, the stored code, so text typed into the code box meanwhile does
    // not redirect the deletion.
    if (const auto r = OperatorAccounts::remove(server(), originalCode_)) {
        Prompt::info(this, r->message);
        return;
    }
    // Both refer to the deleted record. With originalCode_ empty, cancel() falls back on the first
    // remaining row.
    originalCode_.clear();
    clickedCode_.clear();
    reload();
    cancel();
}

// The dialog hands its result over in EnteredPassword and ConfirmedPassword. They are emptied
// beforehand, so a cancelled dialog shows up as empty texts and its return value need not be
// checked. The change applies to the code currently in the box.
void OperatorScreen::changePassword()
{
    EnteredPassword.clear();
    ConfirmedPassword.clear();
    {
        ChangePasswordDialog dialog(this);
        runDialog(dialog);
    }
    if (EnteredPassword.isEmpty() || ConfirmedPassword.isEmpty()) return;
    const auto refusal = OperatorAccounts::changePassword(server(), code_->text(), EnteredPassword, ConfirmedPassword);
    // Emptied before the result is shown, so neither text stays behind after a change or a
    // refusal.
    EnteredPassword.clear();
    ConfirmedPassword.clear();
    plain(refusal ? refusal->message : QStringLiteral("密码成功更改！"));
}

// Does nothing while the code box is empty. Afterwards the form is left ready for a new operator
// and not on the renamed row. The final setFocus() has to follow addNew(), which puts the focus in
// the name box.
void OperatorScreen::rename()
{
    if (code_->text().isEmpty()) return;
    RenameOperatorDialog dialog(name_->text(), this);
    if (runDialog(dialog) != QDialog::Accepted) return;
    OperatorAccounts::rename(server(), code_->text(), dialog.box()->text());
    reload();
    addNew();
    clickedCode_.clear();
    code_->setFocus();
}
