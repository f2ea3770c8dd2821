#include "platform/gridtext.h"
#include "platform/base/dateformat.h"
#include "platform/base/moneysum.h"
#include "platform/base/valueconv.h"
#include <cmath>

namespace GridText {

qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

namespace {

// The decimal of units / 10^scale with its `scale` decimals, written from its
// digits onto out: no format is read and no text is made.
// Needs 0 <= scale <= 18.
void appendDecimalDigits(QString& out, qint64 units, int scale)
{
    char buf[64];
    const int size = writeDecimal(buf + sizeof buf, units, scale);
    out.append(QLatin1String(buf + sizeof buf - size, size));
}

QString decimalDigits(qint64 units, int scale)
{
    QString s;
    appendDecimalDigits(s, units, scale);
    return s;
}

} // namespace

// The text PostgreSQL gives a NUMERIC(p,scale): exactly `scale` decimals.
QString decimalText(qint64 units, int scale)
{
    if (scale >= 0 && scale <= 18)
        return decimalDigits(units, scale);
    const bool negative = units < 0;
    QString digits = QString::number(negative ? 0 - quint64(units) : quint64(units));
    if (scale <= 0)
        return negative ? QLatin1Char('-') + digits : digits;
    if (digits.size() <= scale)
        digits.prepend(QString(scale + 1 - digits.size(), QLatin1Char('0')));
    digits.insert(digits.size() - scale, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

double decimalToDouble(qint64 units, int scale)
{
    // Both exact, so the quotient is the double nearest the decimal, as the text would parse.
    if (scale >= 0 && scale <= 18 && units > -kExactDouble && units < kExactDouble)
        return double(units) / double(pow10(scale));
    return decimalText(units, scale).toDouble();
}

namespace {

// The ten-thousandths a double stands for when it is the double nearest to
// such a decimal, as the money the databases keep is (12.34, not 12.3399…):
// the test the footers' sums make (MoneySum).
bool tenThousandths(double v, qint64* units)
{
    return MoneySum::unitsOf(v, units);
}

} // namespace

void appendGeneral(QString& out, double v)
{
    if (v == 0 || !std::isfinite(v)) {
        out += v == 0 ? QStringLiteral("0") : QString::number(v);
        return;
    }
    // The double nearest to a number of ten-thousandths shows that decimal,
    // written from its digits: as it would print in 15 digits, and past 15
    // digits (100000000200.4999) every one of them.
    qint64 units = 0;
    if (tenThousandths(v, &units))
        appendGeneral(out, units, 4);
    else
        out += QString::number(v, 'g', 15);
}

QString general(double v)
{
    QString s;
    appendGeneral(s, v);
    return s;
}

QString general(long double v)
{
    return general(double(v));
}

void appendGeneral(QString& out, qint64 units, int scale)
{
    if (units == 0) {
        out += u'0';
        return;
    }
    if (scale < 0 || scale > 18) {
        out += QString::number(decimalToDouble(units, scale), 'g', 15);
        return;
    }
    const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
    // Below 0.0001 the general format writes an exponent: the double's own text.
    if (magnitude < quint64(pow10(scale)) / 10000u) {
        out += QString::number(decimalToDouble(units, scale), 'g', 15);
        return;
    }
    quint64 m = magnitude;
    int trailing = 0;
    while (trailing < scale && m % 10 == 0) {
        m /= 10;
        ++trailing;
    }
    // The digits left once the fraction's trailing zeros go are the
    // significant ones (below 1 the fraction's leading zeros do not count);
    // beyond 15 the general format rounds, except in an amount of at most 4
    // decimals, the places the books keep: that shows every digit.
    int digits = 0;
    for (quint64 k = m; k != 0; k /= 10)
        ++digits;
    if (digits > 15 && scale - trailing > 4) {
        out += QString::number(decimalToDouble(units, scale), 'g', 15);
        return;
    }
    appendDecimalDigits(out, units < 0 ? -qint64(m) : qint64(m), scale - trailing);
}

QString general(qint64 units, int scale)
{
    QString s;
    appendGeneral(s, units, scale);
    return s;
}

void appendInteger(QString& out, qint64 v)
{
    appendDecimalDigits(out, v, 0);
}

void appendFixed2(QString& out, double v)
{
    // A tie at the third decimal, or a negative that rounds to zero (shown
    // "-0.00"), is left to the double's own text; otherwise the decimal
    // rounds as the double does.
    qint64 units = 0;
    if (std::isfinite(v) && tenThousandths(v, &units)) {
        const quint64 magnitude = units < 0 ? 0 - quint64(units) : quint64(units);
        const quint64 rest = magnitude % 100;
        const quint64 cents = magnitude / 100 + (rest > 50 ? 1 : 0);
        if (rest != 50 && (units >= 0 || cents != 0)) {
            appendDecimalDigits(out, units < 0 ? -qint64(cents) : qint64(cents), 2);
            return;
        }
    }
    out += QString::number(v, 'f', 2);
}

QString fixed2(double v)
{
    QString s;
    appendFixed2(s, v);
    return s;
}

QString dateTime(const QDateTime& dt)
{
    return DateFormat::text(dt);
}

QDateTime toDateTime(const QVariant& v)
{
    return ValueConv::toDateTime(v);
}

double toNumber(const QVariant& v, bool* ok)
{
    return ValueConv::toNumber(v, ok);
}

bool isFloatType(QMetaType t)
{
    return t.id() == QMetaType::Double || t.id() == QMetaType::Float;
}

bool isIntegerType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

bool isDateType(QMetaType t)
{
    return t.id() == QMetaType::QDateTime || t.id() == QMetaType::QDate;
}

QString cell(const QVariant& v, GridFormat format)
{
    if (v.isNull())
        return {};
    switch (format) {
    case GridFormat::Text:
        return isDateType(v.metaType()) ? dateTime(toDateTime(v)) : v.toString();
    case GridFormat::Number:
    case GridFormat::Fixed2: {
        bool ok = false;
        const double d = toNumber(v, &ok);
        if (!ok)
            return v.toString();
        return format == GridFormat::Number ? general(d) : fixed2(d);
    }
    case GridFormat::Date: {
        const QDateTime dt = toDateTime(v);
        return dt.isValid() ? dateTime(dt) : v.toString();
    }
    case GridFormat::Auto:
        break;
    }
    if (isFloatType(v.metaType()))
        return general(v.toDouble());
    if (isDateType(v.metaType()))
        return dateTime(toDateTime(v));
    return v.toString();
}

} // namespace GridText
