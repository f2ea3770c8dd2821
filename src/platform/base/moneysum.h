#pragma once
#include "platform/base/money.h"
#include <QString>
#include <QtGlobal>
#include <optional>
#include <vector>

// The digits of n / 10^decimals written backwards, to end: "-", the whole
// digits (at least "0"), then a point and exactly `decimals` digits when
// there are any. Returns how many were written (at most 41 + decimals).
// The one writer of decimal digits of the sums and the grid's figures.
int writeDecimal(char* end, __int128 n, int decimals);

// Money summed exactly: the one sum of amounts of the program, for the list
// grid's footers and the statement of account's months and openings.
//
// The books keep amounts in ten-thousandths (4 decimals). An amount that is
// the double nearest to such a decimal counts as that decimal, exactly, in
// 128-bit ten-thousandths: a settled account sums to 0 and not to 4.44e-16,
// whatever the number of rows or the size of the sum. Any other amount (one
// of more decimals, from older SQLite files; a NaN or infinity excepted)
// counts by its exact binary value, summed exactly too. So the sum of a set
// of amounts does not depend on the order they come in, nor on whether they
// come one by one or as a value and a count.
class MoneySum {
public:
    // Below this size every double is the nearest to at most one number of
    // ten-thousandths, and a product with 10000 rounded to a double (what
    // SQLite's round(x*10000) reads) rounds to it: 2^38, about 2.7e11.
    static constexpr double kUnitsBound = 274877906944.0;

    // The ten-thousandths amount stands for: true when it is the double
    // nearest to such a decimal and below kUnitsBound in size. The same test
    // as StatementReadSql's "round(x*10000)/10000.0 = x" under that bound.
    static bool unitsOf(double amount, qint64* units);

    // amount, times times (exact for any count up to 2^53).
    void add(double amount, qint64 times = 1);
    // times × tenThousandths.
    void addUnits(qint64 tenThousandths, qint64 times = 1);
    void add(Money amount, qint64 times = 1) { addUnits(amount.units(), times); }
    // quantity × price as Money::times rounds it, of any size: a product
    // past the range shows whole.
    void addProduct(Money quantity, Money price);

    // Whether every amount added was a number of ten-thousandths.
    bool isExact() const { return m_rest.empty() && m_special == 0; }
    // The sum as money: none unless every amount added was a number of
    // ten-thousandths and the sum is in range.
    std::optional<Money> money() const;
    // The double nearest to the sum (to within the last bit when it holds
    // amounts of more decimals); an infinity or NaN added gives itself.
    double value() const;
    // The same in extended precision, for the sums the list grid reports
    // (whole ten-thousandths divided by 10000 there).
    long double extendedValue() const;
    // The sum rounded to `decimals` (0 to 4; an exact half to the even
    // neighbour): "-" for a sum below 0, its whole digits, then a point and
    // the decimals, all of them when fixed, else without trailing zeros (and
    // without the point when none are left). "1500", "100000000200.4999",
    // "0.5" ("0.50" fixed to 2). Every digit is written, whatever the size.
    QString text(int decimals = 4, bool fixed = false) const;

private:
    __int128 m_units = 0;
    std::vector<double> m_rest;   // the other amounts' exact sum, as doubles of no overlapping bits
    double m_special = 0;         // the infinities and NaNs, which have no exact sum
};
