#include "platform/base/moneysum.h"
#include <charconv>
#include <cmath>

namespace {

using Int128 = __int128;
using UInt128 = unsigned __int128;

constexpr double kTwo53 = 9007199254740992.0;   // integers a double holds exactly

} // namespace

int writeDecimal(char* end, Int128 n, int decimals)
{
    char* at = end;
    UInt128 m = n < 0 ? UInt128(0) - UInt128(n) : UInt128(n);
    for (int i = 0; i < decimals; ++i, m /= 10)
        *--at = char('0' + int(m % 10));
    if (decimals > 0)
        *--at = '.';
    do {
        *--at = char('0' + int(m % 10));
        m /= 10;
    } while (m != 0);
    if (n < 0)
        *--at = '-';
    return int(end - at);
}

namespace {

// Adds x to the partial sums, which stay an exact sum of doubles whose bits
// do not overlap, smallest first (Shewchuk's algorithm, as Python's fsum).
// False when a partial sum overflowed: x then holds that infinity.
bool grow(std::vector<double>& partials, double& x)
{
    size_t used = 0;
    for (double y : partials) {
        if (std::fabs(x) < std::fabs(y))
            std::swap(x, y);
        const double hi = x + y;
        if (!std::isfinite(hi)) {
            x = hi;
            return false;
        }
        const double lo = y - (hi - x);
        if (lo != 0)
            partials[used++] = lo;
        x = hi;
    }
    partials.resize(used);
    if (x != 0)
        partials.push_back(x);
    return true;
}

// The double nearest to the exact sum of the partials, a tie to even.
double rounded(const std::vector<double>& partials)
{
    size_t n = partials.size();
    if (n == 0)
        return 0;
    double hi = partials[--n], lo = 0;
    while (n > 0) {
        const double x = hi;
        const double y = partials[--n];
        hi = x + y;
        lo = y - (hi - x);
        if (lo != 0)
            break;
    }
    // What is left below lo pulls a half-way lo the way it points.
    if (n > 0 && ((lo < 0 && partials[n - 1] < 0) || (lo > 0 && partials[n - 1] > 0))) {
        const double y = lo * 2;
        const double x = hi + y;
        if (y == x - hi)
            hi = x;
    }
    return hi;
}

Int128 pow10(int n)
{
    Int128 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

QString trimmedFixed(QString s, bool fixed)
{
    if (fixed || !s.contains(QLatin1Char('.')))
        return s;
    while (s.endsWith(QLatin1Char('0')))
        s.chop(1);
    if (s.endsWith(QLatin1Char('.')))
        s.chop(1);
    if (s == QLatin1String("-0"))
        s = QStringLiteral("0");
    return s;
}

} // namespace

bool MoneySum::unitsOf(double amount, qint64* units)
{
    if (!(std::fabs(amount) < kUnitsBound))
        return false;
    // Below the bound the product is off by less than a half: its rounding
    // is the only candidate.
    const qint64 u = std::llround(amount * 10000.0);
    // Both exact, so the quotient is the double nearest to u / 10^4.
    if (double(u) / 10000.0 != amount)
        return false;
    *units = u;
    return true;
}

void MoneySum::add(double amount, qint64 times)
{
    if (times == 0)
        return;
    qint64 units = 0;
    if (unitsOf(amount, &units)) {
        addUnits(units, times);
        return;
    }
    const double t = double(times);
    if (!std::isfinite(amount)) {
        m_special += amount * t;
        return;
    }
    // amount × times exactly, as the product and what it rounded away.
    double product = amount * t;
    double error = std::fma(amount, t, -product);
    if (!std::isfinite(product))
        m_special += product;
    else if (!grow(m_rest, product))
        m_special += product;   // the sum went past the largest double: that infinity
    else if (error != 0 && !grow(m_rest, error))
        m_special += error;
}

void MoneySum::addProduct(Money quantity, Money price)
{
    m_units += Money::productUnits(quantity, price);
}

void MoneySum::addUnits(qint64 tenThousandths, qint64 times)
{
    m_units += Int128(tenThousandths) * times;
}

double MoneySum::value() const
{
    if (m_special != 0 || std::isnan(m_special))
        return m_special;
    const double rest = rounded(m_rest);
    double units = 0;
    if (m_units > -Int128(kTwo53) && m_units < Int128(kTwo53)) {
        // Both exact, so the quotient is the double nearest to the decimal.
        units = double(qint64(m_units)) / 10000.0;
    } else {
        char text[64];
        char* const end = text + sizeof text;
        const int size = writeDecimal(end, m_units, 4);
        std::from_chars(end - size, end, units);
    }
    if (rest == 0)
        return units;
    if (m_units == 0)
        return rest;
    return double(static_cast<long double>(units) + static_cast<long double>(rest));
}

long double MoneySum::extendedValue() const
{
    if (m_special != 0 || std::isnan(m_special))
        return m_special;
    return static_cast<long double>(m_units) / 10000.0L + static_cast<long double>(rounded(m_rest));
}

std::optional<Money> MoneySum::money() const
{
    if (!isExact() || m_units <= -Money::kLimitUnits || m_units >= Money::kLimitUnits)
        return std::nullopt;
    return Money::fromUnits(qint64(m_units));
}

QString MoneySum::text(int decimals, bool fixed) const
{
    decimals = qBound(0, decimals, 4);
    if (m_special != 0 || std::isnan(m_special))
        return QString::number(m_special);
    // The exact sum is (whole + (above + below)) / 10^4, above in [0, 1) a
    // multiple of the product's last bit and below less than half of it.
    Int128 whole = m_units;
    double above = 0, below = 0;
    if (!m_rest.empty()) {
        const double rest = rounded(m_rest);
        const double product = rest * 10000.0;
        if (!(std::fabs(product) < 0x1p52))   // no ten-thousandths in the product's bits
            return trimmedFixed(QString::number(value(), 'f', decimals), fixed);
        const double floor = std::floor(product);
        whole += Int128(qint64(floor));
        above = product - floor;
        below = std::fma(rest, 10000.0, -product);
    }
    // To multiples of 10^(4 - decimals) ten-thousandths, a half to even.
    const Int128 step = pow10(4 - decimals);
    Int128 q = whole / step;
    Int128 r = whole % step;
    if (r < 0) {
        r += step;
        --q;
    }
    // The fraction left over against a half step: above is a multiple of
    // its last bit, which a half-step distance also is, so only where they
    // meet does below decide.
    const double half = double(step) / 2 - double(qint64(r));
    const int vsHalf = above != half ? (above < half ? -1 : 1) : (below < 0 ? -1 : below > 0 ? 1 : 0);
    if (vsHalf > 0 || (vsHalf == 0 && (q % 2) != 0))
        ++q;
    char text[64];
    char* const end = text + sizeof text;
    const int size = writeDecimal(end, q, decimals);
    return trimmedFixed(QString::fromLatin1(end - size, size), fixed);
}
