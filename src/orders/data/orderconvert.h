#pragma once
#include "amount.h"
#include <QDate>
#include <QDateTime>
#include <QString>

// The one conversion of the order windows' field texts. Every failure raises
// ConversionError with the offending text, before anything is written.
namespace OrderConvert {

// A number in the C locale: an optional "-", digits with at most one ".",
// and an optional exponent ("1.5e+17": the general format writes one for very
// large and very small values, so the program's own texts convert back).
// Spaces around it are allowed; an empty text, "inf", "1,5" or "1.2.3" are not.
bool toNumber(const QString& text, double* value);
double number(const QString& text);

// A date "yyyy-MM-dd".
QDate date(const QString& text);
// A date-time as the editors show it: "yyyy-MM-dd" (midnight) or
// "yyyy-MM-dd H:mm:ss".
QDateTime dateTime(const QString& text);

} // namespace OrderConvert
