#pragma once
#include <QString>

// Rounds x to n decimals, exact halves to the even neighbour. The decision is
// taken on the exact binary value of x, so a decimal half that the double
// stores slightly below (2.675, 1.005) rounds down; the result is the double
// nearest to the rounded decimal. n of 0 or less rounds to a whole number.
double RoundDecimals(double x, int n);

// A typed amount: empty counts as 0; anything else must be a number.
bool amountFromText(const QString& text, double* value);
// The message for a typed text that is not a number.
QString conversionError(const QString& text);
// An amount shown for editing: up to 15 significant digits, 0 as "0".
QString amountText(double value);
