/*
 * Builds the form that empties business data and starts the run. The constructor puts the options
 * into a group box that it hides, and initialise() later turns the state of those widgets into
 * SystemInitialisation::Options, whether they are visible or not. After a confirmation and a date
 * check, the options go to SystemInitialisation::run(), which does the deleting.
 */
#include "admin/ui/SystemInitialisationScreen.h"

#include "core/DataModule.h"
#include "core/ui/DateBox.h"
#include "core/ui/Help.h"
#include "core/ui/PleaseWaitBox.h"
#include "core/ui/Prompt.h"
#include "core/ui/RefusedBox.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QVBoxLayout>

using SystemInitialisation::Group;

// The date box and radio buttons take selection_ as their parent, so the class must declare
// selection_ before them: members are initialised in declaration order, whatever order is written
// here.
SystemInitialisationScreen::SystemInitialisationScreen(QWidget *parent)
    : WorkScreen(QStringLiteral("系统初始化"), parent), initialise_(new QPushButton(QStringLiteral("初始化"), this)),
      back_(new QPushButton(QStringLiteral("返回"), this)), selection_(new QGroupBox(QStringLiteral("选择列表"), this)),
      date_(new DateBox(selection_, QStringLiteral("..."))),
      members_(new QRadioButton(QStringLiteral("会员卡"), selection_)),
      nonMembers_(new QRadioButton(QStringLiteral("非会员卡"), selection_)),
      all_(new QRadioButton(QStringLiteral("所有"), selection_))
{
    auto *icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
    auto *warning = new QVBoxLayout;
    for (const char *line : {"注意：", "系统如果被初始化，则原有的", "数据将被清空，且不可恢复！"})
        warning->addWidget(new QLabel(QString::fromUtf8(line), this));
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addLayout(warning, 1);

    const QList<QPair<Group, const char *>> boxes{
        {Group::NewCards, "办理新卡表"},        {Group::TopUpVouchers, "充值凭证表"},
        {Group::CardChanges, "换号和挂失补办"}, {Group::Consumption, "消费表"},
        {Group::Other, "其它"},                 {Group::Reservations, "餐台预订表"},
        {Group::TablesAndItems, "餐台表，收费项目表"}, {Group::Staff, "员工初始化"},
        {Group::Commissions, "服务员提成初始化"}, {Group::ProductStock, "产品出入库表,库存表"},
        {Group::Packages, "套餐表"},            {Group::CreditUnits, "签单单位表"}};
    auto *g = new QGridLayout(selection_);
    int row = 0;
    // While the loop runs, row counts boxes and not grid rows. Box 5 (Reservations), for example,
    // lands in grid row 5 / 2 = 2, column 5 % 2 = 1.
    for (const auto &[group, caption] : boxes) {
        auto *box = new QCheckBox(QString::fromUtf8(caption), selection_);
        groups_.insert(group, box);
        g->addWidget(box, row / 2, row % 2);
        ++row;
    }
    // The hidden box stays in groups_ and is still read by initialise(). Its cell in the grid
    // stays empty.
    groups_.value(Group::Other)->hide();
    // Turns the number of boxes into the next free grid row, rounding up: 12 boxes give row 6, and
    // 13 would give row 7.
    row = (row + 1) / 2;
    g->addWidget(new QLabel(QStringLiteral("此日期以前数据"), selection_), row, 0);
    g->addWidget(date_, row, 1);
    g->addWidget(new QLabel(QStringLiteral("包括该天消费数据"), selection_), ++row, 0, 1, 2);
    auto *radios = new QHBoxLayout;
    radios->addWidget(members_);
    radios->addWidget(nonMembers_);
    radios->addWidget(all_);
    g->addLayout(radios, ++row, 0, 1, 2);
    g->addWidget(Help::button(selection_, 50), ++row, 1);
    all_->setChecked(true);
    date_->setDate(QDate::currentDate());
    // Hiding the box does not disable its values. Untouched, they amount to no group chosen, all
    // vouchers and the date on which the screen was built.
    selection_->hide();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(initialise_);
    buttons->addWidget(back_);
    auto *v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(selection_);
    v->addLayout(buttons);

    connect(initialise_, &QPushButton::clicked, this, [this] { guarded(this, [this] { initialise(); }); });
    connect(back_, &QPushButton::clicked, this, &SystemInitialisationScreen::closeScreen);
}

// Declining the question leaves everything as it was. The date is required only when Consumption
// is chosen, so other choices pass with an invalid one.
void SystemInitialisationScreen::initialise()
{
    if (!Prompt::ask(this, QStringLiteral("您确定要初始化吗？"), QStringLiteral("提示"))) return;

    SystemInitialisation::Options options;
    for (auto it = groups_.cbegin(); it != groups_.cend(); ++it)
        if (it.value()->isChecked()) options.groups << it.key();
    // Anything other than the first two buttons counts as All, including the case where no button
    // is checked.
    options.vouchers = members_->isChecked()      ? SystemInitialisation::Vouchers::Members
                       : nonMembers_->isChecked() ? SystemInitialisation::Vouchers::NonMembers
                                                  : SystemInitialisation::Vouchers::All;
    options.upTo = date_->date();
    // Checked before anything is deleted, so that a run is never cut in half.
    if (options.groups.contains(Group::Consumption) && !options.upTo.isValid()) {
        refuseAt(this, date_, QStringLiteral("日期不能为空!"), QStringLiteral("提示"), Prompt::Icon::None);
        return;
    }
    {
        // The inner block destroys the wait box before the closing message appears, and also when
        // run() throws. In that case the message is not reached.
        PleaseWait wait(QStringLiteral("系统正在初始化数据库,请稍候..."));
        SystemInitialisation::run(DataModule::instance().server(), options);
    }
    Prompt::get().message(this, QStringLiteral("系统提示"), QStringLiteral("系统初始化完毕!"),
                          Prompt::Icon::Information);
}
