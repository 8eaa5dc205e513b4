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
    // The old password against the stored one: any when the chosen type asks none.
    bool oldPasswordMatches(const QString &cardNumber, const QString &oldPassword, bool typeNeedsPassword) const;
    // Writes the member back in one transaction; false when anything failed,
    // with the message to show in `why`. Balance, paid-in total, card kind,
    // branch, seller and points stay; the discount is the type's as stored.
    bool save(const CardIssueForm &form, const CardIssue::TypeRule &rule, const QString &newPassword,
              QString *why = nullptr) const;

    static QString failureMessage() { return QStringLiteral("数据修改失败，请核对一下数据后，再重新修改"); }

private:
    db::Database &db_;
};
