#pragma once
#include <QString>
#include <QStringView>
#include <QtGlobal>
#include <compare>
#include <optional>

// An amount of money, a price or a quantity as the books keep it: a whole
// number of ten-thousandths (PostgreSQL's NUMERIC(19,4)), below 1e11 in size.
// Every such value has at most 15 significant digits, so its double and its
// text carry it unchanged. Typed text is parsed once, at the field; records
// carry this value; sums of many are MoneySum's (moneysum.h).
class Money {
public:
    static constexpr int kDecimals = 4;
    static constexpr qint64 kScale = 10000;
    // 1e11, in ten-thousandths: the first size that is refused.
    static constexpr qint64 kLimitUnits = Q_INT64_C(1000000000000000);

    constexpr Money() = default;
    static constexpr Money fromUnits(qint64 tenThousandths) { return Money(tenThousandths); }
    constexpr qint64 units() const { return m_units; }
    constexpr bool isZero() const { return m_units == 0; }
    constexpr bool inRange() const { return m_units > -kLimitUnits && m_units < kLimitUnits; }

    enum class Parse { Ok, NotANumber, OutOfRange };
    // Text in the C locale: spaces around it, an optional "-", digits with at
    // most one ".", an optional exponent ("1.5e+17"). Rounded to 4 decimals
    // on its decimal digits, an exact half to the even neighbour
    // ("0.00015" is 0.0002, "0.00025" is 0.0002). OutOfRange when the
    // rounded value is 1e11 or more in size; out is set only when Ok.
    static Parse parse(QStringView text, Money* out);
    // The same for text that must be a number: none unless Ok.
    static std::optional<Money> fromText(QStringView text);
    // A double (a REAL read from SQLite, a workbook's number cell) rounded to
    // 4 decimals on its exact binary value, a half to even; none for a NaN,
    // an infinity or a value out of range.
    static std::optional<Money> fromDouble(double value);

    // The double nearest to the value.
    double toDouble() const { return double(m_units) / double(kScale); }
    // General decimal text: "-", the whole digits, the decimals without
    // trailing zeros ("1500", "0.5", "-0.0001"). What an edit field shows.
    QString text() const;
    // Exactly `decimals` decimals (0 to 4), a half to even: "12.50".
    QString fixedText(int decimals) const;

    // Checked arithmetic: none when the result is out of range.
    std::optional<Money> plus(Money other) const;
    std::optional<Money> minus(Money other) const;
    // This quantity times a price, rounded to 4 decimals, a half to even.
    std::optional<Money> times(Money price) const;
    constexpr Money negated() const { return Money(-m_units); }

    friend constexpr bool operator==(Money, Money) = default;
    friend constexpr auto operator<=>(Money a, Money b) { return a.m_units <=> b.m_units; }

private:
    friend class MoneySum;
    // quantity × price in ten-thousandths, a half to even, at any size.
    static __int128 productUnits(Money quantity, Money price);
    constexpr explicit Money(qint64 units) : m_units(units) {}
    qint64 m_units = 0;
};
