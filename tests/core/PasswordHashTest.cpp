/*
 * Checks that a hash verifies only against its own text and that hashing the same text twice gives
 * different results, so stored hashes must be compared through verify, not for equality.
 */
#include "core/PasswordHash.h"

#include <gtest/gtest.h>

TEST(PasswordHash, VerifiesTheRightTextOnlyAndSalts)
{
    const QString h1 = PasswordHash::hash(QStringLiteral("1234"));
    const QString h2 = PasswordHash::hash(QStringLiteral("1234"));
    EXPECT_NE(h1, h2);
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("1234"), h1));
    EXPECT_TRUE(PasswordHash::verify(QStringLiteral("1234"), h2));
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("1235"), h1));
    EXPECT_FALSE(PasswordHash::verify(QString(), h1));
    EXPECT_LT(h1.size(), 128);
    // A value that is not a hash (an old cipher, an empty column) never verifies.
    EXPECT_FALSE(PasswordHash::verify(QStringLiteral("1234"), QStringLiteral("1234")));
    EXPECT_FALSE(PasswordHash::verify(QString(), QString()));
    // Far beyond what the dialogs accept: long input must still round-trip.
    const QString longPw(5000, QChar(u'9'));
    EXPECT_TRUE(PasswordHash::verify(longPw, PasswordHash::hash(longPw)));
}
