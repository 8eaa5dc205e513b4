#pragma once

#include "members/CardIssue.h"
#include "members/CardLoss.h"
#include "core/db/Rows.h"

#include <optional>

// The card-issue screen's single-member query, member edit and voucher reprint.
class MemberEdit {
public:
    explicit MemberEdit(db::Database &db) : db_(db) {}

    // "单个会员查询": the card by its number; the refusal text when there is none.
    std::optional<Row> find(const QString &cardNumber, QString *refusal) const;

    // The checks before the password step, in the screen's order; fills the
    // defaults of empty boxes and the chosen type's rule.
    std::optional<CardNotice> check(CardIssueForm &form, CardIssue::TypeRule &rule) const;
    // The old password is asked when the card's stored type or the chosen one
    // asks a password: moving a card off a password type needs it too.
    bool asksOldPassword(const QString &cardNumber, const CardIssue::TypeRule &rule) const;
    // Writes the member back in one transaction; false when anything failed,
    // with the message to show in `why`. Balance, paid-in total, card kind,
    // branch, seller and points stay; the discount is the type's as stored.
    // The card is read as stored inside the transaction and must be the one
    // the query loaded (`loaded`, its key): a number returned and issued
    // again since is another card, and the edit asks for the query again.
    // One reported lost is refused, and the old password (nothing when none
    // was asked) is checked against it when its type or the chosen one asks
    // a password. The edit never clears a loss.
    bool save(qint64 loaded, const CardIssueForm &form, const CardIssue::TypeRule &rule,
              const std::optional<QString> &oldPassword, const QString &newPassword, QString *why = nullptr) const;

    static QString failureMessage() { return QStringLiteral("数据修改失败，请核对一下数据后，再重新修改"); }
    static QString lostMessage() { return QStringLiteral("此卡已挂失！"); }
    static QString walkInCardMessage() { return QStringLiteral("0000是非会员消费用的卡，不能改为其他会员类型！"); }
    static QString wrongOldPasswordMessage() { return QStringLiteral("旧密码输入错误!"); }
    static QString changedMessage() { return QStringLiteral("此卡刚被其他工作站改动过，请重新查询后再修改！"); }

private:
    db::Database &db_;
};
