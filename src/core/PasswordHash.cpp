/*
 * Hashes and verifies passwords with libsodium, which both paths initialise first. The cost limits
 * are shared by the whole process and matter only to new hashes, since verifying reads the cost
 * from the stored string.
 */
#include "core/PasswordHash.h"

#include <sodium.h>
#include <stdexcept>

namespace {
void ensureInit()
{
    // The static runs sodium_init once; it returns 1 if already initialised, hence >= 0.
    static const bool ok = sodium_init() >= 0;
    if (!ok) throw std::runtime_error("libsodium init failed");
}
// Interactive limits: a login stays well under a second on a counter PC.
unsigned long long hashOps = crypto_pwhash_OPSLIMIT_INTERACTIVE;
size_t hashMem = crypto_pwhash_MEMLIMIT_INTERACTIVE;
}

void PasswordHash::useLeastCostForTests()
{
    hashOps = crypto_pwhash_OPSLIMIT_MIN;
    hashMem = crypto_pwhash_MEMLIMIT_MIN;
}

QString PasswordHash::hash(const QString &typed)
{
    ensureInit();
    const QByteArray pw = typed.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, pw.constData(), static_cast<unsigned long long>(pw.size()), hashOps, hashMem) != 0)
        throw std::runtime_error("password hashing failed");
    return QString::fromLatin1(out);
}

bool PasswordHash::verify(const QString &typed, const QString &stored)
{
    ensureInit();
    const QByteArray s = stored.toLatin1();
    // STRBYTES counts the terminating null, so a hash is at most one character shorter.
    if (s.isEmpty() || s.size() >= crypto_pwhash_STRBYTES || !s.startsWith("$argon2")) return false;
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(s.constData(), pw.constData(), static_cast<unsigned long long>(pw.size())) == 0;
}
