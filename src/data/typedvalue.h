#pragma once
#include "data/amount.h"
#include "platform/base/money.h"
#include <QDateTime>
#include <QString>

class WorkbookCell;

// The one conversion of typed numbers and dates: what a user types into a
// window and what a workbook holds as text. Every failure raises
// ConversionError with the offending text, before anything is written.
namespace TypedValue {

// Money, prices and quantities are kept to 4 decimals (what PostgreSQL's
// NUMERIC(19,4) keeps) and below 1e11 in size on both backends: every such
// value has at most 15 significant digits, so it survives the editors'
// number text and a double unchanged. Sums of them (the statement's, the
// grids' footers) are made exactly in ten-thousandths by MoneySum
// (platform/base/moneysum.h), of any size: 16 digits and more show whole.
inline constexpr int decimals = 4;
inline constexpr double limit = 1e11;

// A number in the C locale: an optional "-", digits with at most one ".",
// and an optional exponent ("1.5e+17": the general format writes one for very
// large and very small values, so the program's own texts convert back).
// Spaces around it are allowed; an empty text, "inf", "1,5" or "1.2.3" are
// not. The grammar alone: no rounding, no range.
bool toNumber(const QString& text, double* value);

// A typed number the books store: rounded to 4 decimals and refused, naming
// the field by its caption, when it is as large as the limit.
double number(const QString& text, const QString& caption);
// A number already converted (a workbook's number cell) rounded and checked
// the same way; text is what the message quotes, the value's own when empty.
double number(double value, const QString& caption, const QString& text = {});

// A typed amount, price or quantity, parsed once (Money::parse): throws
// ConversionError naming the field when it is no number or out of range.
// Empty text is no number; callers that take it as 0 say so.
Money money(const QString& text, const QString& caption);
// A number already converted (a workbook's number cell) as money, checked
// the same way; text is what the message quotes, the value's own when empty.
Money money(double value, const QString& caption, const QString& text = {});
// A workbook cell as money, as cellNumber reads it.
Money cellMoney(const WorkbookCell& cell, const QString& caption);

// A typed number as a save stores it, without the range check: rounded to 4
// decimals as number() rounds (an exact half to the even neighbour, decided
// on the double's exact value). For what a window computes from typed
// fields before anything is stored.
double asStored(double typed);
// A number the program computes and writes into a field (quantity × price,
// a sum of lines, a total) as a save stores that field: its text
// (amountText, 15 significant digits) read back and rounded to 4 decimals.
// A field shows this, so it shows what will be stored: 12.5 × 0.0001 shows
// 0.0013, not 0.00125. Infinities and NaN stay as they are.
double computedAsStored(double computed);

// A date "yyyy-M-d" with an optional time "H:mm" or "H:mm:ss"; midnight
// without one. Month, day and hour take one or two digits. The throwing form
// names the field by its caption.
bool toDateTime(const QString& text, QDateTime* value);
QDateTime dateTime(const QString& text, const QString& caption);

// A workbook cell as the imports read it: text trimmed of blanks and control
// characters at both ends; a number as a person would type it
// (13800000000, not "1.38e+10").
QString cellText(const WorkbookCell& cell);
// A number cell: a number as it is; text that converts, else 0. Rounded
// and range-checked as a typed number: a value out of range throws
// ConversionError naming the column by its caption.
double cellNumber(const WorkbookCell& cell, const QString& caption);

} // namespace TypedValue
