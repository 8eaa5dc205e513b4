#pragma once

#include "core/db/Rows.h"
#include "members/CardHistory.h"

#include <QString>
#include <optional>

namespace db { class Database; }

// A message of a card screen: its text, its title and the box that takes the focus.
struct CardNotice {
    enum class Focus { None, Card, Password, NewCard };
    QString text;
    QString title = QStringLiteral("系统");
    Focus focus = Focus::None;
};

// Reporting a card lost and cancelling the report (TFormgsk, TFormgsqx).
class CardLoss {
public:
    struct Check {
        std::optional<CardNotice> refusal;
        Row card; // the card found, when there is no refusal
    };

    explicit CardLoss(db::Database &db) : db_(db) {}

    // The card whose number or older identity value is typed (the first by number).
    std::optional<Row> lookUp(const QString &typed) const;
    // The card condition: the first such card whose password is right, or that asks none.
    std::optional<Row> find(const QString &typed, const QString &password) const;

    // The checks before the question; `cancel` selects the loss-cancel screen's.
    Check check(const QString &cardBox, const QString &passwordBox, bool cancel) const;
    // Sets the flag of the card looked up: "Y" for a loss, "N" for a cancel.
    // Empty when set; the refusal when its number holds another card now.
    QString setLost(const CardHistory::Holder &card, bool lost) const;

    static QString question(bool cancel);
    static QString done(bool cancel);

private:
    db::Database &db_;
};
