#pragma once
#include <QString>

// Operator passwords are kept only as salted Argon2id hashes.
namespace Passwords {

// What the login accepts: a whole number that fits 32 bits ("12", "-3"; not
// "1.5", "12a" or ""). Every place a password is set checks this first, so
// nobody stores a password that can never log in.
bool isAcceptable(const QString& password);
// The login's answer to any other password.
QString notAcceptableMessage();

// Throws std::invalid_argument for a password that is not acceptable and
// std::runtime_error when out of memory.
QString hash(const QString& password);
bool verify(const QString& storedHash, const QString& typed);
// Hashes made from now on take the least time and memory Argon2id allows:
// for tests only, which make hundreds. A hash keeps its own cost, so every
// hash verifies whatever this says.
void useTestCost();

} // namespace Passwords
