#pragma once

// Rounds x to n decimals, exact halves to the even neighbour. The decision is
// taken on the exact binary value of x, so a decimal half that the double
// stores slightly below (2.675, 1.005) rounds down; the result is the double
// nearest to the rounded decimal. n of 0 or less rounds to a whole number.
double RoundDecimals(double x, int n);
