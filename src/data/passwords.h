#pragma once
#include <QString>

// Operator passwords are kept only as salted Argon2id hashes.
namespace Passwords {
QString hash(const QString& password);          // throws std::runtime_error when out of memory
bool verify(const QString& storedHash, const QString& typed);
}
