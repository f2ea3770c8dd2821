#pragma once
#include <QDateTime>
#include <QString>
#include <QVariant>

// Stored values as the backends hand them back: SQLite gives dates and
// decimals as text, PostgreSQL as QDateTime and (high precision) decimal
// text. The database code and the list grid read them through these two, so
// a value one accepts the other accepts too.
namespace ValueConv {

// QDateTime, QDate (midnight) or text "yyyy-MM-dd", "yyyy-MM-dd HH:mm",
// "yyyy-MM-dd HH:mm:ss" with up to three decimals of a second, with a space
// or a "T" before the time. Invalid for NULL and anything else.
QDateTime toDateTime(const QVariant& v);

// A number of any numeric type, or text holding one (spaces around it
// allowed, a point as decimal separator). ok false and 0 for NULL, for
// text that is not a number and for infinities and NaN.
double toNumber(const QVariant& v, bool* ok = nullptr);

} // namespace ValueConv
