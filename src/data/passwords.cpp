/*
 * Hashes and checks operator passwords with libsodium's crypto_pwhash_str after a one-time library
 * start that both calls share. A process-wide flag picks the cheapest Argon2id cost for hashes
 * made once it is set.
 */
#include "data/passwords.h"
#include <sodium.h>
#include <atomic>
#include <stdexcept>

namespace {
std::atomic<bool> g_testCost{false};

void ensureInit()
{
    // The static runs sodium_init only on first use and keeps its result, so a failed start throws
    // on this call and on every later one.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error("libsodium could not start");
}
}

namespace Passwords {

bool isAcceptable(const QString& password)
{
    bool ok = false;
    password.toInt(&ok);
    return ok;
}

QString notAcceptableMessage()
{
    return QStringLiteral("密码必须为数字值！");
}

void useTestCost()
{
    g_testCost.store(true, std::memory_order_relaxed);
}

QString hash(const QString& password)
{
    if (!isAcceptable(password))
        throw std::invalid_argument(notAcceptableMessage().toStdString());
    ensureInit();
    const QByteArray pw = password.toUtf8();
    char out[crypto_pwhash_STRBYTES];
    // A relaxed load is enough: the flag stands alone and guards no other data.
    const bool cheap = g_testCost.load(std::memory_order_relaxed);
    if (crypto_pwhash_str(out, pw.constData(), pw.size(),
                          cheap ? crypto_pwhash_OPSLIMIT_MIN : crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          cheap ? crypto_pwhash_MEMLIMIT_MIN : crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw std::runtime_error("password hashing ran out of memory");
    // The output is a NUL-terminated ASCII string, so Latin-1 keeps it byte for byte.
    return QString::fromLatin1(out);
}

bool verify(const QString& storedHash, const QString& typed)
{
    ensureInit();
    const QByteArray h = storedHash.toLatin1();
    // A stored string plus its terminator must fit STRBYTES; an empty or longer text fails without
    // reaching libsodium.
    if (h.isEmpty() || h.size() >= crypto_pwhash_STRBYTES)
        return false;
    // The copy gets a terminator because str_verify reads a C string.
    QByteArray z = h;
    z.append('\0');
    const QByteArray pw = typed.toUtf8();
    return crypto_pwhash_str_verify(z.constData(), pw.constData(), pw.size()) == 0;
}

} // namespace Passwords
