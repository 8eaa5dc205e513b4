#pragma once

#include "core/Money.h"

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>

namespace db { class Database; }

enum class CardKind { StoredValue, Count };

// The boxes of the card-issue screen as typed.
struct CardIssueForm {
    CardKind kind = CardKind::StoredValue;
    QString memberType;
    QString cardNumber;
    QString name;
    QString sex;
    QString age;
    QString phone;
    QString occupation;
    QString nativePlace;
    QString maritalStatus;
    QString education;
    QString identityCard;   // sfzhr, the visible box
    QString hiddenIdentity; // sfzh, the older layout's box
    QString address;
    QString workUnit;
    QString recordNumber;
    QString postcode;
    QString birthDate;
    QString expiry;
    QString cash;
    QString amount;
    QString issueDate;
    QString remark;
    QString branch;
    QString staffName;
    QString staffCommission;
};

// Card issue: the checks before the password, then the one transaction.
class CardIssue {
public:
    enum class Focus { None, CardNumber, MemberType, Cash, Amount, BirthDate, Expiry, IssueDate, Branch };
    struct Refusal {
        QString text;
        QString title = QStringLiteral("提示");
        Focus focus = Focus::None;
    };
    // What the checks found out about the member type. The write stores the
    // discount of the type as it holds it, and refuses a password rule that
    // changed since.
    struct TypeRule {
        double discount = 10;
        bool needsPassword = false; // MemberTypeNeedsPassword
    };
    struct Outcome {
        bool ok = false;
        QString message;       // the failure message of the card kind
        QString voucherNumber; // TopUpVoucherNumber
    };

    explicit CardIssue(db::Database &db) : db_(db) {}

    // Every check before the password step, in the screen's order; fills the
    // defaults of empty boxes. A refusal writes nothing.
    std::optional<Refusal> check(CardIssueForm &form, TypeRule &rule) const;
    // The password dialog's results: longer than 7 characters is refused.
    static std::optional<Refusal> checkPassword(const QString &entered, const QString &confirmed);
    // The password of cards whose type asks none.
    static QString defaultCardPassword();

    // Writes every row of the issue in one transaction; on any failure nothing
    // stays written and the card kind's failure message comes back. `photo`
    // (JPEG, empty for none) takes the place of any photo the number kept from
    // a card returned under it.
    Outcome issue(const CardIssueForm &form, const TypeRule &rule, const QString &password,
                  const QByteArray &photo = {}) const;

    static QString failureMessage(CardKind kind);
    // A card of either kind carries a real branch, never "所有" nor none: the
    // refusal of top-up and card issue alike, naming where branches are added
    // while there is none.
    static std::optional<QString> branchRefusal(db::Database &db, const QString &branch);
    static QString successMessage(const CardIssueForm &form);
    // Charging treats a card of the walk-in type as no card: one that takes
    // money (a stored-value card, or cash or visits on it) would never be
    // debited.
    static std::optional<QString> walkInRefusal(db::Database &db, const QString &memberType, bool takesMoney);

    // This year's birthday of a "yyyy-mm-dd" birth date; 29 February falls on
    // 28 February in a common year.
    static std::optional<QDate> birthdayInYear(const QString &birthDate, int year);
    // "yyyy-mm-dd" with an optional time; nullopt when it is no date.
    static std::optional<QDateTime> parseDateTime(const QString &text);
    // A typed amount: a plain decimal not below zero, to the fen.
    static std::optional<Money> parseAmount(const QString &text);
    // Why parseAmount takes no amount from `text`, naming the box; nothing
    // when it takes one.
    static std::optional<QString> amountRefusal(const QString &text, const QString &box);

private:
    db::Database &db_;
};
