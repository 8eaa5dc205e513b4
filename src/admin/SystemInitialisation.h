#pragma once

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

namespace db { class Database; }

// Empties the business data of the server database so that a clinic can
// start afresh: appointments, technicians, treatment charges and member cards
// always, further groups on request.
namespace SystemInitialisation {

// The optional groups, in the order in which they run.
enum class Group {
    NewCards,       // "办理新卡表"
    TopUpVouchers,  // "充值凭证表"
    CardChanges,    // "换号和挂失补办"
    Consumption,    // "消费表"
    Other,          // "其它"
    Reservations,   // "餐台预订表"
    TablesAndItems, // "餐台表，收费项目表"
    Staff,          // "员工初始化"
    Commissions,    // "服务员提成初始化"
    ProductStock,   // "产品出入库表,库存表"
    Packages,       // "套餐表"
    CreditUnits,    // "签单单位表"
};

// Which treatment vouchers "消费表" removes.
enum class Vouchers { Members, NonMembers, All };

struct Options {
    QList<Group> groups;
    QDate upTo; // "消费表": rows up to and including this day
    Vouchers vouchers = Vouchers::All;
};

// Card number of a voucher charged without a card.
inline const QString NoCard = QStringLiteral("没持卡");

// Runs every statement of the run in one transaction: all of it is done, or
// (the error passes to the caller) none of it. Tables of subsystems that are
// not installed in this database are skipped; their names are returned.
// "消费表" needs a valid `upTo` (std::invalid_argument otherwise).
QStringList run(db::Database &db, const Options &options);

}
