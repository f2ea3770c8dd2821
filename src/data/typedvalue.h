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

// Money, prices and quantities are Money values (platform/base/money.h):
// 4 decimals, below this size. Sums of them (the statement's, the grids'
// footers, a document's lines) are MoneySum's, of any size.
inline constexpr double limit = 1e11;

// A number in the C locale: an optional "-", digits with at most one ".",
// and an optional exponent ("1.5e+17": the general format writes one for very
// large and very small values, so the program's own texts convert back).
// Spaces around it are allowed; an empty text, "inf", "1,5" or "1.2.3" are
// not. The grammar alone: no rounding, no range.
bool toNumber(const QString& text, double* value);

// A typed amount, price or quantity, parsed once (Money::parse): throws
// ConversionError naming the field when it is no number or out of range.
// Empty text is no number; callers that take it as 0 say so.
Money money(const QString& text, const QString& caption);
// A number already converted (a workbook's number cell) as money, checked
// the same way; text is what the message quotes, the value's own when empty.
Money money(double value, const QString& caption, const QString& text = {});
// A workbook cell as money: a number cell as it is; text that converts,
// else 0. A value out of range throws ConversionError naming the column.
Money cellMoney(const WorkbookCell& cell, const QString& caption);

// A date "yyyy-M-d" with an optional time "H:mm" or "H:mm:ss"; midnight
// without one. Month, day and hour take one or two digits. The throwing form
// names the field by its caption.
bool toDateTime(const QString& text, QDateTime* value);
QDateTime dateTime(const QString& text, const QString& caption);

// A workbook cell as the imports read it: text trimmed of blanks and control
// characters at both ends; a number as a person would type it
// (13800000000, not "1.38e+10").
QString cellText(const WorkbookCell& cell);

} // namespace TypedValue
