#pragma once

#include "members/CardHistory.h"
#include "members/CardLoss.h"

// Moving a lost card to a new number (TFormgsbb).
class CardReissue {
public:
    struct Check {
        std::optional<CardNotice> refusal;
        Row card;                   // the old card, when there is no refusal
        bool asksNewPassword = false; // the new card's password comes from the dialog
    };

    explicit CardReissue(db::Database &db) : db_(db) {}

    // The card condition: the card by its number, with its password when it asks one.
    std::optional<Row> find(const QString &oldNumber, const QString &password) const;
    // Every check before the question.
    Check check(const QString &oldBox, const QString &passwordBox, const QString &newBox) const;
    // Moves the card looked up, its loss flag and a history row to the new
    // number in one transaction; false when anything failed or its number
    // holds another card now (`refusal` says so); nothing stays written then.
    bool reissue(const CardHistory::Holder &old, const QString &newNumber, const QString &password,
                 QString *refusal = nullptr) const;

    static QString failureMessage() { return QStringLiteral("补办卡失败，请核对数据，再重新操作！"); }

private:
    db::Database &db_;
};
