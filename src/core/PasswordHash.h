#pragma once

#include <QString>

// Operator, card and manual-discount passwords are stored as salted Argon2id
// hashes; a typed password is checked by verifying it against the stored hash.
namespace PasswordHash {
// Hash of a typed password, about 100 characters of ASCII. Throws
// std::runtime_error when the library cannot hash (out of memory).
QString hash(const QString &typed);
// True when `typed` is the password whose hash is `stored`. A stored value
// that is not a hash never verifies.
bool verify(const QString &typed, const QString &stored);
// New hashes at the library's least cost, for test programs that hash
// thousands of times; a hash keeps its own cost, so verifying is unchanged.
// The program never calls it.
void useLeastCostForTests();
}
