#include "platform/gridtext.h"
#include "platform/base/dateformat.h"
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

// The text PostgreSQL gives a NUMERIC(p,scale): exactly `scale` decimals.
QString decimalText(qint64 units, int scale)
{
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

// Only the text decimalText gives back, so a value read back is the value stored.
bool parseDecimal(QStringView s, int scale, qint64* units)
{
    if (scale < 0 || scale > 18)
        return false;
    qsizetype i = 0;
    const bool negative = !s.isEmpty() && s.front() == QLatin1Char('-');
    if (negative)
        ++i;
    const auto digit = [&s](qsizetype at) { return at < s.size() && s[at] >= QLatin1Char('0') && s[at] <= QLatin1Char('9'); };
    const qsizetype wholeStart = i;
    while (digit(i))
        ++i;
    const qsizetype wholeLength = i - wholeStart;
    if (wholeLength == 0 || (wholeLength > 1 && s[wholeStart] == QLatin1Char('0')) || wholeLength + scale > 18)
        return false;
    if (scale > 0) {
        if (i >= s.size() || s[i] != QLatin1Char('.'))
            return false;
        ++i;
        for (int k = 0; k < scale; ++k)
            if (!digit(i + k))
                return false;
        i += scale;
    }
    if (i != s.size())
        return false;
    qint64 u = 0;
    for (qsizetype k = wholeStart; k < s.size(); ++k)
        if (s[k] != QLatin1Char('.'))
            u = u * 10 + (s[k].unicode() - '0');
    if (negative && u == 0)
        return false;
    *units = negative ? -u : u;
    return true;
}

QString general(double v)
{
    if (v == 0 || !std::isfinite(v))
        return v == 0 ? QStringLiteral("0") : QString::number(v);
    return QString::number(v, 'g', 15);
}

QString general(long double v)
{
    return general(double(v));
}

QString general(qint64 units, int scale)
{
    if (units == 0)
        return QStringLiteral("0");
    if (scale < 0 || scale > 18)
        return general(decimalToDouble(units, scale));
    const bool negative = units < 0;
    QString digits = QString::number(negative ? 0 - quint64(units) : quint64(units));
    if (digits.size() <= scale)
        digits.prepend(QString(scale + 1 - digits.size(), QLatin1Char('0')));
    const QString whole = digits.left(digits.size() - scale);
    QString fraction = digits.right(scale);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    qsizetype significant = whole.size() + fraction.size();
    if (whole == QLatin1String("0")) {
        qsizetype zeros = 0;
        while (zeros < fraction.size() && fraction.at(zeros) == QLatin1Char('0'))
            ++zeros;
        // Below 0.0001 the general format writes an exponent.
        if (zeros >= 4)
            return general(decimalToDouble(units, scale));
        significant = fraction.size() - zeros;
    }
    if (significant > 15)
        return general(decimalToDouble(units, scale));
    QString out = negative ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return out;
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
        return format == GridFormat::Number ? general(d) : QString::number(d, 'f', 2);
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
