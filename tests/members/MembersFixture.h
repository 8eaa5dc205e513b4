#pragma once

#include "support/DbFixture.h"
#include "core/Money.h"
#include "core/Session.h"
#include "core/db/Query.h"
#include "members/CardIssue.h"

#include <functional>

// A logged-in operator on a business date, and the rows the card screens read.
class MembersTest : public DbTest {
protected:
    void SetUp() override;

    void addType(const QString &name, bool password, double discount = 10, bool storedValue = true);
    CardIssueForm storedValueForm(const QString &card, const QString &amount = QStringLiteral("500"));
    // Issues a card through the logic and expects it to succeed.
    void issue(CardIssueForm form, const QString &password = QStringLiteral("123"));

    // Runs `work` on a second connection to the same server database, as
    // another workstation would.
    void onOtherWorkstation(const std::function<void(db::Database &)> &work);

    qint64 count(const QString &sql, const QString &card = QString());
    Money money(const QString &sql, const QString &card);
    QString text(const QString &sql, const QString &card);
};
