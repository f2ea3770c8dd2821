#pragma once
#include "platform/base/money.h"
#include <QString>
#include <QTest>
#include <cstddef>
#include <stdexcept>

// Money in a test as it is typed: 1200.25_money, "-3"_money. A text that is
// no amount is a mistake in the test.
inline Money operator""_money(const char* text, std::size_t size)
{
    const std::optional<Money> m = Money::fromText(QString::fromLatin1(text, qsizetype(size)));
    if (!m)
        throw std::invalid_argument(text);
    return *m;
}

inline Money operator""_money(const char* digits)
{
    return operator""_money(digits, std::char_traits<char>::length(digits));
}

// What QCOMPARE prints of a value.
inline char* toString(const Money& m)
{
    return QTest::toString(m.text());
}
