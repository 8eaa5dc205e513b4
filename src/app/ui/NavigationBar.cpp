/*
 * Turns a fixed table of button groups into a tool box with one page per group and passes the
 * entry behind a pressed button to the callback given at construction. The table is built on first
 * use and shared from then on, so the pages and other callers of groups() read the same entries.
 * The constructor lays out the pages first and chains the keyboard focus afterwards, because the
 * captions it chains exist only once their pages have been added. It also records the captions,
 * which the event filter needs to mark the focused one.
 */
#include "app/ui/NavigationBar.h"

#include "admin/MainMenuItems.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

using CloseKind = ScreenHost::CloseKind;
constexpr CloseKind All = CloseKind::All;
constexpr CloseKind Board = CloseKind::KeepTableBoard;

// A button that does what a menu item does: its screen, and the close kind
// the bar gives it.
NavigationBar::Button asItem(const char *item, CloseKind close)
{
    // The name must be one MainMenuItems knows, as the pointer is dereferenced below; Q_ASSERT
    // checks this only in builds that keep assertions.
    const MainMenuItems::Item *it = MainMenuItems::find(QString::fromLatin1(item));
    Q_ASSERT(it);
    return {it->caption, it->screenKey, close};
}

// For entries that carry their own caption and key instead of taking them from the menu table.
NavigationBar::Button screen(const char *caption, const char *form, CloseKind close)
{
    return {QString::fromUtf8(caption), QString::fromLatin1(form), close};
}

QList<NavigationBar::Group> build()
{
    QList<NavigationBar::Group> g;
    g.append({QStringLiteral("前台管理"),
              {screen("开台", "TFormftgl", CloseKind::Nothing), screen("前台收银", "TFormsygl", Board),
               screen("积分兑换", "s_jfdh", Board), screen("合并餐台", "TFormhbzh", Board),
               screen("换餐台", "TFormhct", Board), screen("签单补交", "TFormqdbj", Board),
               screen("已结帐单置未结帐", "TFormyjzbwjz", Board), screen("帐单补打印", "TFormzdbdy", Board),
               screen("欠款补交", "TFormqkbj", Board)}});
    NavigationBar::Group cards{QStringLiteral("会员卡管理"), {}};
    for (const char *item : {"s_fylx", "s_blxk", "s_fycz", "s_fygs", "s_fygsbb", "s_tkgl"})
        cards.buttons << asItem(item, All);
    g << cards;
    NavigationBar::Group queries{QStringLiteral("经理查询管理"), {}};
    for (const char *item : {"s_mbjzmxcx", "s_ryycx", "s_flsrcx", "s_jzfstj", "s_ygtc", "s_sfxmfs", "s_sptdcx",
                             "s_gdcx", "s_xsfs", "s_jfdhcx"})
        queries.buttons << asItem(item, Board);
    g << queries;
    g.append({QStringLiteral("基础数据管理"),
              {screen("餐台设置", "TFormftsz", Board), screen("收费项目设置", "TFormsfxm", Board),
               screen("服务员设置", "TFormfwydj", Board), screen("签单单位设置", "TFormqddw", All),
               screen("收费项目价格调整", "TFormsfxmdjxg", Board), screen("套餐设置", "TFormtcsz", All),
               screen("收费项目查询", "TFormxmcx", Board), screen("其它参数维护", "s_qtcs", All)}});
    return g;
}

} // namespace

const QList<NavigationBar::Group> &NavigationBar::groups()
{
    // A local static is initialised once, on the first call, so the returned reference stays valid
    // until the program exits.
    static const QList<Group> g = build();
    return g;
}

NavigationBar::NavigationBar(std::function<void(const Button &)> choose, QWidget *parent) : QToolBox(parent)
{
    setObjectName(QStringLiteral("navigationBar"));
    setFixedWidth(144);
    for (const Group &group : groups()) {
        auto *page = new QWidget(this);
        auto *column = new QVBoxLayout(page);
        column->setContentsMargins(2, 2, 2, 2);
        for (const Button &b : group.buttons) {
            auto *button = new QPushButton(b.caption, page);
            // button() finds the button by this name, so a caption has to be unique across all
            // groups.
            button->setObjectName(b.caption);
            button->setMinimumHeight(32);
            column->addWidget(button);
            // Both are captured by copy: the parameter is gone by the time a click arrives.
            connect(button, &QPushButton::clicked, this, [choose, b] { choose(b); });
        }
        column->addStretch();
        addItem(page, group.caption);
    }
    // The group captions take the focus too, so that Tab and Enter open
    // another group without the mouse; Tab goes from a caption through its
    // group's buttons to the next caption. The scroll areas the pages sit in
    // are no stop: nothing of theirs shows a focus.
    for (QScrollArea *area : findChildren<QScrollArea *>()) area->setFocusPolicy(Qt::NoFocus);
    // Each call links the previous widget to the new one, and the first only records it. A caption
    // A with buttons a1 and a2, followed by caption B, gives the pairs A-a1, a1-a2, a2-B.
    QWidget *last = nullptr;
    const auto chain = [&last](QWidget *w) {
        if (last) QWidget::setTabOrder(last, w);
        last = w;
    };
    for (QAbstractButton *caption : findChildren<QAbstractButton *>()) {
        // The search also returns the push buttons on the pages. The caption class is private to
        // Qt, so it can only be recognised by name.
        if (!caption->inherits("QToolBoxButton")) continue;
        caption->setFocusPolicy(Qt::StrongFocus);
        caption->installEventFilter(this);
        chain(caption);
        // The count before appending is the page number, 0 for the first caption. This relies on
        // the captions being found in the order their pages were added.
        const int index = int(captions_.size());
        captions_ << caption;
        for (QPushButton *b : widget(index)->findChildren<QPushButton *>()) chain(b);
    }
}

bool NavigationBar::eventFilter(QObject *o, QEvent *e)
{
    // A focused caption reads bold and underlined: the style draws no focus on it.
    if ((e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut) && captions_.contains(o)) {
        auto *caption = static_cast<QWidget *>(o);
        QFont f = caption->font();
        f.setBold(e->type() == QEvent::FocusIn);
        f.setUnderline(e->type() == QEvent::FocusIn);
        caption->setFont(f);
    }
    // The event is passed on, so the caption still handles its focus change itself.
    return QToolBox::eventFilter(o, e);
}

QAbstractButton *NavigationBar::button(const QString &caption) const
{
    return findChild<QAbstractButton *>(caption);
}
