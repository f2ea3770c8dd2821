#pragma once
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QVariant>
#include <unordered_map>

// How a column shows its values.
enum class GridFormat {
    Auto,    // by the value's type: floating numbers in general format, dates as dates, the rest as text
    Text,    // the value's text as it is
    Number,  // general format, up to 15 significant digits ("12.5000" shows 12.5), an amount of 4 decimals all of its digits
    Fixed2,  // two decimals ("0.00")
    Date,    // yyyy-mm-dd, with the time only when it is not midnight
};

// What a pass over many cells' texts (an export) keeps from one cell to the
// next: room for a text written from a value, and which wall-clock times the
// local clock has (one it skipped is left to the general conversion).
struct CellScratch {
    QString text;
    std::unordered_map<qint64, bool> localTimes;   // ms from the start of the Julian day count
};

// Display texts shared by the grid, its footer, its exports and its printing.
namespace GridText {
// General format: up to 15 significant digits, no trailing zeros (0.1 + 0.2
// gives 0.3); the double nearest to a number of ten-thousandths (below 2^38,
// MoneySum::unitsOf) shows that decimal with every digit.
QString general(double v);
QString general(long double v);   // of the value as a double
// A decimal of units / 10^scale in general format, exactly when it has no
// more than 15 significant digits or no more than 4 decimals (an amount as
// the books keep it, whatever its size: 100000000200.4999).
QString general(qint64 units, int scale);
// Two decimals, as QString::number(v, 'f', 2) writes them.
QString fixed2(double v);
// The same texts onto the end of out, which keeps its room from one cell to the next.
void appendGeneral(QString& out, double v);
void appendGeneral(QString& out, qint64 units, int scale);
void appendFixed2(QString& out, double v);
// v as QString::number writes it.
void appendInteger(QString& out, qint64 v);
// yyyy-mm-dd, followed by the time (HH:mm:ss) when it is not midnight.
QString dateTime(const QDateTime& dt);
// A stored date or number, read as the database code reads it (ValueConv).
QDateTime toDateTime(const QVariant& v);
double toNumber(const QVariant& v, bool* ok = nullptr);
QString cell(const QVariant& v, GridFormat format);

// For the grid's cell storage and model: the kinds of field type, and
// decimals kept as units of 10^-scale.
bool isFloatType(QMetaType t);
bool isIntegerType(QMetaType t);
bool isDateType(QMetaType t);

constexpr qint64 kExactDouble = qint64(1) << 53;   // integers a double holds exactly

qint64 pow10(int n);
QString decimalText(qint64 units, int scale);
double decimalToDouble(qint64 units, int scale);
}
