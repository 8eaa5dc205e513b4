/*
 * Holds the main menu as one fixed table and answers questions about it: all items, one by name,
 * the top menus, and the items below one of them. On first use build turns the rows of kRows into
 * Item objects, and every lookup then reads that one list. The order of the rows carries meaning,
 * as it sets both the order of the menu and which menu an item belongs to. AdminSchema takes its
 * grantable entries from here, so a change to the table also changes what a new database is given.
 */
#include "admin/MainMenuItems.h"

namespace MainMenuItems {

namespace {

// The raw form of an item, made of string literals so that the table needs no construction; build
// turns it into an Item.
struct Row {
    // Identifies the item in lookups and is what the rights tables store, so renaming one cuts it
    // off from the rights already granted.
    const char *name;
    const char *caption;
    // Hidden, Off and Separator joined with |, or 0 for none.
    unsigned flags;
    Close close;
    Kind kind;
    // Kept apart from the caption because the two can differ: s_fycz reads "会员充值" in the menu but
    // has the title "卡充值".
    const char *title;
    const char *key; // nullptr: the item's own name
};

// Aliases for the table below. In a row, the letter after the flags is the close rule and the next
// one the kind: "B, S" stands for Close::KeepTableBoard and Kind::Screen.
constexpr Close A = Close::All;
constexpr Close B = Close::KeepTableBoard;
constexpr Close N = Close::None;
constexpr Kind S = Kind::Screen;
constexpr Kind L = Kind::Line;

// Top-level menus carry Kind::Menu; the rows below a menu belong to it.
const Row kRows[] = {
    {"m_jcsjgl", "基础数据管理", 0, N, Kind::Menu, "", nullptr},
    {"N15", "病历自定义内容设置", 0, A, S, "自定义显示内容", nullptr},
    {"N50", "-", Hidden | Separator, N, L, "", nullptr},
    {"N18", "商品(治疗项目)管理", 0, B, S, "商品管理", nullptr},
    {"N5", "药品信息(治疗项目)设置", Off | Hidden, A, S, "药品信息治疗信息管理", nullptr},
    {"N6", "电子门诊病历模板管理", Off, A, S, "电子病历模板设计", nullptr},
    {"s_qtcs", "其它参数设置", Off, A, S, "其它参数设置", nullptr},
    {"s_fwydj", "技师登记", Off, B, S, "技师管理", nullptr},
    {"N16", "-", Separator, N, L, "", nullptr},
    {"N17", "供应商管理", 0, B, S, "供应商管理", nullptr},
    {"N20", "报表抬头名称设置", Hidden, B, S, "基础参数设置", nullptr},

    {"m_ftydgl", "电子病历管理", 0, N, Kind::Menu, "", nullptr},
    {"s_ftyd", "病历管理", Off, A, S, "电子病历管理", nullptr},
    {"N13", "-", Off | Separator, N, L, "", nullptr},
    {"N14", "预约管理", Off, A, S, "预约管理", nullptr},

    {"m_qtsygl", "收费管理", 0, N, Kind::Menu, "", nullptr},
    {"s_qtcy", "治疗收费管理", Off, A, S, "治疗收费管理", nullptr},
    {"s_jfdh", "积分兑换", Off, B, S, "积分兑换", nullptr},

    {"m_fykgl", "会员卡管理", 0, N, Kind::Menu, "", nullptr},
    {"s_fylx", "会员类型设置", Off, A, S, "会员类型设置", nullptr},
    {"s_blxk", "办理新卡", Off, A, S, "办理新卡", nullptr},
    {"s_fycz", "会员充值", Off, A, S, "卡充值", nullptr},
    {"s_fygs", "会员卡挂失", Off, A, S, "卡挂失", nullptr},
    {"s_fygsqx", "会员卡挂失取消", Off, A, S, "挂失取消", nullptr},
    {"s_fygsbb", "会员挂失补办", Off, A, S, "挂失补办", nullptr},
    {"s_mmxg", "密码修改", Off, A, S, "口令修改", nullptr},
    {"s_tkgl", "退卡管理", Off, A, S, "退卡操作", nullptr},
    {"N19", "-", Separator, N, L, "", nullptr},
    {"s_fkcx", "发卡查询", Off, B, S, "办理卡新查询", nullptr},
    {"s_czcx", "充值查询", Off, B, S, "充值查询", nullptr},
    {"s_fyyecx", "会员余额查询", Off, A, S, "余额查询", nullptr},
    {"s_gscx", "挂失查询", Off, A, S, "挂失查询", nullptr},
    {"s_fybkcx", "会员补卡查询", Off, A, S, "补卡查询", nullptr},
    {"s_tkcx", "退卡查询", Off, A, S, "退卡查询", nullptr},
    {"s_fysrcx", "会员生日查询", Off, A, S, "生日查询", nullptr},
    {"s_fyxhcx", "消费汇总查询(营业查询)", Off, B, S, "营业查询", nullptr},
    {"N8", "消费明细查询", Off, B, S, "收费明细查询", nullptr},
    {"N11", "积分兑换查询", Off, B, S, "积分兑换查询", nullptr},
    {"N7", "-", Off | Separator, N, L, "", nullptr},
    {"N12", "技师服务统计", Off, B, S, "技师服务统计排名", nullptr},

    {"m_kcgl", "库房管理", 0, N, Kind::Menu, "", nullptr},
    {"s_cprk", "产品入库", Off, B, S, "入库管理(采购单入库加库存)", nullptr},
    {"s_cpck", "其它出库", Off | Hidden, B, S, "出库单管理", nullptr},
    {"s_kccx", "库存查询", Off, B, S, "库存管理", nullptr},
    {"N41", "-", Separator, N, L, "", nullptr},
    {"s_cprkcx", "产品入库查询", Off, B, S, "入库明细查询", nullptr},
    {"s_cpckcx", "产品出库查询", Off, B, S, "商品消费出库查询", nullptr},

    {"m_jlcx", "经理查询管理", Hidden, N, Kind::Menu, "", nullptr},
    {"s_mbjzmxcx", "每笔结帐明细查询", Off, B, S, "每笔结帐明细查询", nullptr},
    {"s_ryycx", "日营业查询", Off, B, S, "日营业查询", nullptr},
    {"s_flsrcx", "分类收入查询", Off, B, S, "分类收入查询", nullptr},
    {"s_jzfstj", "结算方式统计", Off, B, S, "结算方式统计", nullptr},
    {"s_ygtc", "服务员提成查询", Off, B, S, "服务员提成查询", nullptr},
    {"s_sfxmfs", "收费项目销售分析", Off, B, S, "收费项目销售分析", nullptr},
    {"s_sptdcx", "商品退单赠单查询", Off, B, S, "商品退单赠单查询", nullptr},
    {"s_gdcx", "签单挂帐查询", Off, B, S, "签单挂帐查询", nullptr},
    {"s_xsfs", "销售趋势分析", Off, A, S, "销售分析图示", nullptr},
    // The same screen as N11: one registration serves both items.
    {"s_jfdhcx", "积分兑换查询", Off, B, S, "积分兑换查询", "N11"},
    {"N2", "-", Separator, N, L, "", nullptr},
    {"s_xfjfsc", "消费积分生成查询", Off, B, S, "消费积分生成查询", nullptr},

    {"m_xtwh", "系统维护", 0, N, Kind::Menu, "", nullptr},
    {"s_czygl", "操作记帐员管理", Off, A, S, "用户管理", nullptr},
    {"s_sqgl", "操作授权管理", Off, A, S, "用户授权管理", nullptr},
    {"s_sjbf", "数据备份恢复", Off | Hidden, A, S, "数据备份与恢复", nullptr},
    {"s_czrz", "操作员登录日志查询", Off | Hidden, A, S, "操作员日志查询", nullptr},
    {"N3", "-", Separator, N, L, "", nullptr},
    {"s_csh", "系统初始化", Off, A, S, "系统初始化", nullptr},

    {"About", "帮助", 0, N, Kind::Menu, "", nullptr},
    {"N9", "帮助", Hidden, N, Kind::Manual, "", nullptr},
    {"N4", "在线帮助", 0, N, Kind::About, "关于本软件", nullptr},
    {"N1", "-", Separator, N, L, "", nullptr},
    {"ifmessageboxhandlembiconquestionormbyesnoidyesthen1", "退出", 0, N, Kind::Exit, "", nullptr},
};

// Walks the rows once and remembers the last menu seen, which becomes the parent of the rows after
// it. N15 follows m_jcsjgl and so belongs to it. The first row must therefore be a menu, and
// moving a row past a menu row changes its parent.
QList<Item> build()
{
    QList<Item> items;
    QString top;
    for (const Row &r : kRows) {
        Item it;
        // Names are plain ASCII, while captions and titles are Chinese and have to be read as
        // UTF-8.
        it.name = QString::fromLatin1(r.name);
        it.caption = QString::fromUtf8(r.caption);
        it.flags = r.flags;
        it.close = r.close;
        it.kind = r.kind;
        it.title = QString::fromUtf8(r.title);
        // A menu's own parent stays empty, which is how it differs from the items below it.
        if (r.kind == Kind::Menu) top = it.name;
        else it.parent = top;
        // Only screens get a key. Most use their own name, as s_fycz does; s_jfdhcx names N11 and
        // so opens that item's screen. For menus, lines and the other kinds the key stays empty.
        if (r.kind == Kind::Screen)
            it.screenKey = r.key ? QString::fromLatin1(r.key) : it.name;
        items << it;
    }
    return items;
}

} // namespace

// Built on the first call and not changed afterwards, so references into the list stay valid while
// the program runs.
const QList<Item> &all()
{
    static const QList<Item> items = build();
    return items;
}

// Matches the exact name, including case, and gives nullptr when there is none, so the result has
// to be tested. The pointer leads into the shared list and must not be deleted.
const Item *find(const QString &name)
{
    for (const Item &it : all())
        if (it.name == name) return &it;
    return nullptr;
}

// Copies of the eight menus in table order, the hidden m_jlcx among them; leaving out hidden ones
// is up to the caller.
QList<Item> tops()
{
    QList<Item> out;
    for (const Item &it : all())
        if (it.kind == Kind::Menu) out << it;
    return out;
}

// Includes lines and hidden items, in table order. An unknown name gives an empty list, and an
// empty one gives the menus themselves, since their parent is empty.
QList<Item> children(const QString &top)
{
    QList<Item> out;
    for (const Item &it : all())
        if (it.parent == top) out << it;
    return out;
}

// All menus but the last, so seven of the eight. This relies on About closing the table: a menu
// added after it would be the one left out, and About would become grantable.
QList<Item> grantableTops()
{
    QList<Item> t = tops();
    // removeLast needs a list that is not empty, which the menus in kRows guarantee.
    t.removeLast();
    return t;
}

}
