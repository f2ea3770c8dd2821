/*
 * Converts text and doubles into Money's whole count of ten-thousandths and back into decimal
 * text, and does its checked arithmetic. parse gathers every digit into one string with a decimal
 * shift and lets scaled round that to units, a half to even. fromDouble takes MoneySum::unitsOf's
 * answer when the double is exactly a four-decimal value; otherwise it writes the double's exact
 * binary value as text and parses that. Printing and products both round through roundedQuotient,
 * and writeDecimal writes the digits.
 */
#include "platform/base/money.h"
#include "platform/base/moneysum.h"
#include <QByteArray>
#include <charconv>
#include <cmath>
#include <string>

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// digits × 10^shift rounded to a whole number, a half to even; false when it
// has more than 16 digits (every value of 16 digits or more is refused).
bool scaled(const std::string& digits, long long shift, __int128* out)
{
    // Leading zeros are dropped so that kept counts only significant digits; an all-zero string is
    // 0 at any shift.
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos) {
        *out = 0;
        return true;
    }
    const std::string d = digits.substr(first);
    // kept is the number of digits left of the unit point after scaling: "0.00025" has digits
    // "000025" and shift 0 - 5 + 4 = -1, so d is "25" and kept is 1.
    const long long kept = (long long)d.size() + shift;
    // The refusal comes before any digit is read, so n stays below 10^16 and a long digit string
    // costs nothing.
    if (kept > 16)
        return false;
    __int128 n = 0;
    if (shift >= 0) {
        for (char c : d)
            n = n * 10 + (c - '0');
        for (long long i = 0; i < shift; ++i)
            n *= 10;
        *out = n;
        return true;
    }
    // With kept < 0 even the first digit lies under a half unit, so the result is 0; "0.00006"
    // gives d "6", kept 0, and rounds up to 1.
    if (kept <= 0) {
        // Below one: a half only when the digits start right below the unit.
        const bool half = kept == 0 && d[0] == '5' && d.find_first_not_of('0', 1) == std::string::npos;
        const bool above = kept == 0 && (d[0] > '5' || (d[0] == '5' && !half));
        *out = above ? 1 : 0;   // an exact half goes to 0, the even one
        return true;
    }
    for (long long i = 0; i < kept; ++i)
        n = n * 10 + (d[size_t(i)] - '0');
    // next is the first dropped digit and more says whether anything non-zero follows it. For
    // "0.00025", n is 2 and next is '5' with nothing after it; 2 is even, so the result stays 2
    // (0.0002). For "0.00015", n is 1, which is odd, so it becomes 2.
    const char next = d[size_t(kept)];
    const bool more = d.find_first_not_of('0', size_t(kept) + 1) != std::string::npos;
    if (next > '5' || (next == '5' && (more || n % 2 != 0)))
        ++n;
    *out = n;
    return true;
}

// n / d rounded to a whole number, a half to the even neighbour (d > 0).
__int128 roundedQuotient(__int128 n, __int128 d)
{
    __int128 q = n / d;
    __int128 r = n % d;
    // C++ division truncates toward zero; this moves a negative remainder into [0, d) so that q is
    // the floor. -25000 / 10000 gives q -2 and r -5000, which become -3 and 5000; 2r equals d and
    // -3 is odd, so the result is -2.
    if (r < 0)
        r += d, --q;
    if (2 * r > d || (2 * r == d && q % 2 != 0))
        ++q;
    return q;
}

QString withoutTrailingZeros(QString s)
{
    // Only text with a point loses zeros, so "1500" keeps its own.
    if (!s.contains(QLatin1Char('.')))
        return s;
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    return s;
}

} // namespace

Money::Parse Money::parse(QStringView text, Money* out)
{
    const QByteArray s = text.trimmed().toLatin1();
    qsizetype i = 0;
    const qsizetype n = s.size();
    bool negative = false;
    // "-" is the only sign taken; "+5" ends as NotANumber.
    if (i < n && s[i] == '-')
        negative = true, ++i;
    std::string digits;
    long long fraction = 0;
    while (i < n && isDigit(s[i]))
        digits += s[i++];
    // At most one point is read; "5." and ".5" both have digits, but a lone "." has none.
    if (i < n && s[i] == '.') {
        ++i;
        while (i < n && isDigit(s[i]))
            digits += s[i++], ++fraction;
    }
    if (digits.empty())
        return Parse::NotANumber;
    long long exponent = 0;
    if (i < n && (s[i] == 'e' || s[i] == 'E')) {
        ++i;
        bool expNegative = false;
        if (i < n && (s[i] == '+' || s[i] == '-'))
            expNegative = s[i++] == '-';
        qsizetype expDigits = 0;
        while (i < n && isDigit(s[i])) {
            if (exponent < 1000000000)   // far past any value's digits: saturate
                exponent = exponent * 10 + (s[i] - '0');
            ++i, ++expDigits;
        }
        if (expDigits == 0)
            return Parse::NotANumber;
        if (expNegative)
            exponent = -exponent;
    }
    // Anything left over, such as a second point, a letter or a character outside Latin-1, refuses
    // the whole text.
    if (i != n)
        return Parse::NotANumber;
    __int128 units = 0;
    // The shift exponent - fraction + 4 turns the digits into ten-thousandths: "1.5e2" gives
    // digits "15" and shift 2 - 1 + 4 = 5, so the units are 1500000 (150).
    if (!scaled(digits, exponent - fraction + kDecimals, &units) || units >= kLimitUnits)
        return Parse::OutOfRange;
    *out = Money(negative ? -qint64(units) : qint64(units));
    return Parse::Ok;
}

std::optional<Money> Money::fromText(QStringView text)
{
    Money m;
    if (parse(text, &m) != Parse::Ok)
        return std::nullopt;
    return m;
}

std::optional<Money> Money::fromDouble(double value)
{
    if (!std::isfinite(value) || std::fabs(value) >= 1e12)
        return std::nullopt;
    qint64 units = 0;
    if (!MoneySum::unitsOf(value, &units)) {
        // More decimals than 4: decide on the exact binary value, which
        // to_chars writes out in full.
        char buf[1200];
        // Precision 1074 holds every finite double's exact decimal expansion, since a double's
        // smallest bit is 2^-1074; below 1e12 the whole digits, the sign and the point fit with it
        // in buf.
        const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 1074);
        if (res.ec != std::errc())
            return std::nullopt;
        Money m;
        if (parse(QString::fromLatin1(buf, res.ptr - buf), &m) != Parse::Ok)
            return std::nullopt;
        return m;
    }
    const Money m(units);
    // unitsOf accepts values up to 2^38 (about 2.7e11), which is past the 1e11 limit, so the range
    // is checked here.
    if (!m.inRange())
        return std::nullopt;
    return m;
}

QString Money::text() const
{
    return withoutTrailingZeros(fixedText(kDecimals));
}

QString Money::fixedText(int decimals) const
{
    // 12.5 is 125000 units; with 2 decimals, step is 100, q is 1250, and the text is "12.50".
    decimals = qBound(0, decimals, kDecimals);
    __int128 step = 1;
    for (int i = decimals; i < kDecimals; ++i)
        step *= 10;
    const __int128 q = roundedQuotient(m_units, step);
    char buf[64];
    char* const end = buf + sizeof buf;
    const int size = writeDecimal(end, q, decimals);
    return QString::fromLatin1(end - size, size);
}

std::optional<Money> Money::plus(Money other) const
{
    const Money m(m_units + other.m_units);   // both below 2^50: no wrap
    if (!inRange() || !other.inRange() || !m.inRange())
        return std::nullopt;
    return m;
}

std::optional<Money> Money::minus(Money other) const
{
    return plus(other.negated());
}

__int128 Money::productUnits(Money quantity, Money price)
{
    // The product of the units is in 10^-8; dividing by kScale rounds it back to ten-thousandths.
    // For 2.5 × 1.0001, 25000 × 10001 = 250025000, a half above 25002, which is even, so the
    // result is 2.5002.
    return roundedQuotient(__int128(quantity.m_units) * price.m_units, kScale);   // from 8 decimals
}

std::optional<Money> Money::times(Money price) const
{
    if (!inRange() || !price.inRange())
        return std::nullopt;
    const __int128 q = productUnits(*this, price);
    // The bounds are exclusive, the same as inRange.
    if (q <= -kLimitUnits || q >= kLimitUnits)
        return std::nullopt;
    return Money(qint64(q));
}
