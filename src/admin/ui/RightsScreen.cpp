/*
 * Shows three lists side by side: the menus, the commands of the current menu, and the functions
 * granted to the chosen operator. Moving through the menus reloads the commands, and choosing an
 * operator loads the grants. Focus entering a list makes it active, which decides what the grant
 * button acts on and which buttons are enabled. Grants and revocations go to the server through
 * OperatorRights, and the granted list is then read again, so it shows what is stored. Each list
 * widget runs parallel to a list of rows, and the current row number is the link between them.
 */
#include "admin/ui/RightsScreen.h"

#include "core/DataModule.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Gives one caption per row in the same order, so that a row number in the widget is also the
// index into rows. Sorting or filtering here would make grants hit the wrong function.
QStringList captions(const QList<MenuFunction> &rows)
{
    QStringList out;
    for (const MenuFunction &f : rows) out << f.cname;
    return out;
}
}

RightsScreen::RightsScreen(QWidget *parent)
    : WorkScreen(QStringLiteral("用户授权管理"), parent), code_(new QComboBox(this)), name_(new QLineEdit(this)),
      menus_(new QListWidget(this)), commands_(new QListWidget(this)), granted_(new QListWidget(this)),
      grant_(new QPushButton(QStringLiteral("&S  授 权 "), this)), revoke_(new QPushButton(QStringLiteral(" 撤 消   &Q"), this)),
      revokeAll_(new QPushButton(QStringLiteral("全部撤消 &N"), this)),
      grantAll_(new QPushButton(QStringLiteral("&A 全部授权"), this))
{
    name_->setReadOnly(true);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("代号"), this));
    top->addWidget(code_);
    top->addWidget(new QLabel(QStringLiteral("姓名"), this));
    top->addWidget(name_);

    auto *lists = new QGridLayout;
    const char *titles[] = {"主要功能", "相关子功能", "当前使用功能"};
    const char *hints[] = {"双击此框一项，此功能所有子项被选中", "双击此框一项，该功能即被选择", "双击此框一项，该功能既被撤消"};
    // titles, hints, boxes and headings_ share one index: 0 for menus, 1 for commands, 2 for
    // granted. enterList relies on the same order for the headings.
    QListWidget *boxes[] = {menus_, commands_, granted_};
    for (int i = 0; i < 3; ++i) {
        headings_[i] = new QLabel(QString::fromUtf8(titles[i]), this);
        lists->addWidget(headings_[i], 0, i);
        lists->addWidget(boxes[i], 1, i);
        boxes[i]->setToolTip(QString::fromUtf8(hints[i]));
        boxes[i]->installEventFilter(this);
    }

    auto *buttons = new QHBoxLayout;
    for (QPushButton *b : {grant_, revoke_, revokeAll_, grantAll_}) {
        // Disabled until focus enters a list for which granting or revoking applies.
        b->setEnabled(false);
        buttons->addWidget(b);
    }
    auto *close = new QPushButton(QStringLiteral("关闭[&C]"), this);
    buttons->addWidget(close);

    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addLayout(lists);
    v->addWidget(new QLabel(QStringLiteral("注：权限设置好后，请重新登录系统！"), this));
    v->addLayout(buttons);
    resize(640, 460);

    connect(grant_, &QPushButton::clicked, this, [this] { guarded(this, [&] { grantSelected(); }); });
    connect(revoke_, &QPushButton::clicked, this, [this] { guarded(this, [&] { revokeSelected(); }); });
    connect(revokeAll_, &QPushButton::clicked, this, [this] { guarded(this, [&] { revokeEverything(); }); });
    connect(grantAll_, &QPushButton::clicked, this, [this] { guarded(this, [&] { grantEverything(); }); });
    connect(close, &QPushButton::clicked, this, [this] { closeScreen(); });
    // Connected before the menus are filled, so that selecting row 0 below also loads the first
    // menu's commands.
    connect(menus_, &QListWidget::currentRowChanged, this, [this] { guarded(this, [&] { fillCommands(); }); });
    connect(menus_, &QListWidget::itemDoubleClicked, this,
            [this] { guarded(this, [&] { grantByDoubleClick(List::Menus); }); });
    connect(commands_, &QListWidget::itemDoubleClicked, this,
            [this] { guarded(this, [&] { grantByDoubleClick(List::Commands); }); });
    connect(granted_, &QListWidget::itemDoubleClicked, this, [this] { guarded(this, [&] { revokeSelected(); }); });

    menuRows_ = OperatorRights::menus(server());
    menus_->addItems(captions(menuRows_));
    if (!menuRows_.isEmpty()) menus_->setCurrentRow(0);
    // The blank first entry means that no operator is chosen when the screen opens.
    code_->addItem(QString());
    code_->addItems(OperatorRights::operatorCodes(server()));
    // Connected after the codes are in, so filling the box does not look up an operator.
    connect(code_, &QComboBox::currentTextChanged, this,
            [this](const QString &c) { guarded(this, [&] { chooseOperator(c); }); });
    code_->setFocus();
}

bool RightsScreen::eventFilter(QObject *o, QEvent *e)
{
    // Only the three lists are watched. When a click on a button takes the focus away, active_
    // keeps the list last entered, and grantSelected can still tell where the selection was made.
    // The event is passed on, so the list handles its focus as usual.
    if (e->type() == QEvent::FocusIn) {
        if (o == menus_) enterList(List::Menus);
        else if (o == commands_) enterList(List::Commands);
        else if (o == granted_) enterList(List::Granted);
    }
    return WorkScreen::eventFilter(o, e);
}

// fillGranted reads the code from the box and not from this argument, so code must be the box's
// current text, as it is when the signal calls this.
void RightsScreen::chooseOperator(const QString &code)
{
    if (code.trimmed().isEmpty()) return;
    fillGranted();
    name_->setText(OperatorRights::operatorName(server(), code));
}

void RightsScreen::fillCommands()
{
    const int row = menus_->currentRow();
    // Row -1 means no current menu and leaves the command list empty.
    commandRows_ = row < 0 ? QList<MenuFunction>() : OperatorRights::commands(server(), menuRows_[row].ename);
    commands_->clear();
    commands_->addItems(captions(commandRows_));
    // The first command is preselected, so for a menu that has commands the grant button works
    // without a click on one.
    if (!commandRows_.isEmpty()) commands_->setCurrentRow(0);
}

void RightsScreen::fillGranted()
{
    // Stays true from the first load on; enterList and revokeSelected test it before relying on
    // the granted list.
    grantedOpen_ = true;
    grantedRows_ = OperatorRights::granted(server(), code_->currentText());
    granted_->clear();
    granted_->addItems(captions(grantedRows_));
    if (!grantedRows_.isEmpty()) granted_->setCurrentRow(0);
}

// Menus need a chosen operator and a granted list loaded at least once, commands need only the
// operator, and the granted list has no condition. Entering the menus with a blank code, for
// instance, lights the heading and sets active_ but leaves the buttons alone. Entering the granted
// list turns the revoke pair on and the grant pair off.
void RightsScreen::enterList(List list)
{
    active_ = list;
    QLabel *lit = list == List::Menus ? headings_[0] : list == List::Commands ? headings_[1] : headings_[2];
    for (QLabel *h : headings_) h->setStyleSheet(h == lit ? QStringLiteral("color: red") : QStringLiteral("color: black"));
    const bool chosen = !code_->currentText().trimmed().isEmpty();
    bool applies = false;
    bool granting = true;
    switch (list) {
    case List::Menus: applies = grantedOpen_ && chosen; break;
    case List::Commands: applies = chosen; break;
    case List::Granted: applies = true; granting = false; break;
    case List::None: break;
    }
    if (!applies) return;
    grant_->setEnabled(granting);
    grantAll_->setEnabled(granting);
    revoke_->setEnabled(!granting);
    revokeAll_->setEnabled(!granting);
}

// Each grant and revoke action starts with this test and stops when it returns true; the message
// has been shown by then. A code of blanks only counts as missing.
bool RightsScreen::codeMissing()
{
    if (!code_->currentText().trimmed().isEmpty()) return false;
    refuseAt(this, code_, QStringLiteral("代号不能为空！"), QString(), Prompt::Icon::None);
    return true;
}

// From the menus the whole menu is granted. From the commands it is the current command, or the
// menu itself if it has none: menu row 2 without commands gives m = 2 and c = -1, and menuRows_[2]
// is granted. swallowErrors covers only the command branch, and the granted list is reloaded even
// after a swallowed error.
void RightsScreen::grantFrom(List list, bool swallowErrors)
{
    const int m = menus_->currentRow();
    if (m < 0) return;
    const QString code = code_->currentText();
    if (list == List::Menus) {
        OperatorRights::grantMenu(server(), code, menuRows_[m]);
    } else {
        const int c = commands_->currentRow();
        try {
            if (c < 0) OperatorRights::grantMenu(server(), code, menuRows_[m]);
            else OperatorRights::grantCommand(server(), code, menuRows_[m], commandRows_[c]);
        } catch (const std::exception &) {
            if (!swallowErrors) throw;
        }
    }
    fillGranted();
}

void RightsScreen::grantSelected()
{
    if (codeMissing()) return;
    // A disabled button sends no clicks, so the test matters when this method is called directly.
    // It ends silently, where a double click gets a message.
    if (menuRows_.isEmpty() || !grant_->isEnabled()) return;
    if (active_ == List::Menus) grantFrom(List::Menus, false);
    else if (active_ == List::Commands) grantFrom(List::Commands, true);
}

void RightsScreen::grantByDoubleClick(List list)
{
    if (codeMissing()) return;
    // The enabled state of the grant button doubles as the sign that granting applies. The list
    // comes from the signal that fired, not from active_.
    if (menuRows_.isEmpty() || !grant_->isEnabled()) {
        Prompt::get().message(this, QStringLiteral("提示"), QStringLiteral("没有选择权限等级，操作无效!"), Prompt::Icon::Critical);
        return;
    }
    grantFrom(list, false);
}

void RightsScreen::revokeSelected()
{
    if (codeMissing()) return;
    const int row = granted_->currentRow();
    // An empty name stands for nothing selected. It is still passed to revoke, which may answer
    // with a refusal to show; without one, the list is not reloaded.
    const QString f = grantedOpen_ && row >= 0 ? grantedRows_[row].ename : QString();
    if (const auto refusal = OperatorRights::revoke(server(), code_->currentText(), f)) {
        Prompt::get().message(this, QString(), *refusal, Prompt::Icon::None);
        return;
    }
    if (!f.isEmpty()) fillGranted();
}

void RightsScreen::revokeEverything()
{
    if (codeMissing()) return;
    // A refusal is shown and ends the action, so the success message and the reload follow only
    // when revokeAll returned none.
    if (const auto refusal = OperatorRights::revokeAll(server(), code_->currentText())) {
        Prompt::get().message(this, QString(), *refusal, Prompt::Icon::None);
        return;
    }
    Prompt::get().message(this, QString(), QStringLiteral("用户权限删除成功！"), Prompt::Icon::None);
    fillGranted();
}

void RightsScreen::grantEverything()
{
    if (codeMissing()) return;
    OperatorRights::grantAll(server(), code_->currentText());
    fillGranted();
}
