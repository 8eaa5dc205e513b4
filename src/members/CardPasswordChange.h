#pragma once

#include "members/CardLoss.h"

// Changing and resetting a card password (Tdgdwfm).
class CardPasswordChange {
public:
    explicit CardPasswordChange(db::Database &db) : db_(db) {}

    // The checks of "确定" in the screen's order, then the change; the notice
    // is the refusal, or the success message when `ok`.
    struct Outcome {
        bool ok = false;
        CardNotice notice;
    };
    Outcome change(const QString &card, const QString &oldPassword, const QString &newPassword,
                   const QString &confirmed) const;
    // Sets the password without the old one; false when no card has the number.
    bool reset(const QString &card, const QString &password) const;

    static QString successMessage() { return QStringLiteral("你的个人密码已经成功修改!"); }

private:
    db::Database &db_;
};
