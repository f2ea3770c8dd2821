#include "data/amount.h"
#include <charconv>
#include <cmath>
#include <string>

double roundDecimals(double x, int n)
{
    if (!std::isfinite(x))
        return x;
    if (n < 0)
        n = 0;
    if (n >= 1074)
        return x; // already exact to that many decimals
    // Every finite double is a decimal with at most 1074 fractional digits, so
    // this text is its exact value: no binary product to round first.
    char buf[1500];
    const auto res = std::to_chars(buf, buf + sizeof buf, x, std::chars_format::fixed, 1074);
    if (res.ec != std::errc())
        return x;
    std::string s(buf, res.ptr);

    const bool negative = s.front() == '-';
    if (negative)
        s.erase(0, 1);
    const size_t dot = s.find('.');
    const size_t keep = dot + 1 + size_t(n);
    std::string digits = s.substr(0, dot) + s.substr(dot + 1, size_t(n));
    const std::string rest = s.substr(keep);

    // Compare the dropped digits with one half.
    int vsHalf = rest.front() < '5' ? -1 : rest.front() > '5' ? 1 : 0;
    if (vsHalf == 0 && rest.find_first_not_of('0', 1) != std::string::npos)
        vsHalf = 1;
    const bool up = vsHalf > 0 || (vsHalf == 0 && (digits.back() - '0') % 2 == 1);
    if (up) {
        size_t i = digits.size();
        while (i > 0 && digits[i - 1] == '9')
            digits[--i] = '0';
        if (i == 0)
            digits.insert(digits.begin(), '1');
        else
            ++digits[i - 1];
    }

    std::string text = digits.substr(0, digits.size() - size_t(n));
    if (n > 0)
        text += '.' + digits.substr(digits.size() - size_t(n));
    double out = 0;
    std::from_chars(text.data(), text.data() + text.size(), out);
    // -0.001 rounds to zero, not to a negative zero that shows as "-0".
    if (out == 0)
        return 0.0;
    return negative ? -out : out;
}

QString conversionError(const QString& text, const QString& caption)
{
    return QStringLiteral("%1 '%2' 不是有效的数值").arg(caption, text);
}

QString amountText(double value)
{
    return QString::number(value, 'g', 15);
}
