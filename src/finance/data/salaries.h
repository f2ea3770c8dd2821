#pragma once
#include "platform/base/gridrowsource.h"
#include "platform/base/money.h"
#include "platform/base/moneysum.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <optional>
#include <utility>
#include <vector>
#include <memory>

// A statement with its values (data/db.h), for the library and its tests.
struct BoundSql;

// The salary book (h_yggzb): one row per employee and month, nothing unique.
// Every function throws DbError; a typed text that does not convert throws
// ConversionError before anything is written.

struct Salary {
    qint64 iid = 0;              // 0 until stored
    QString employeeName;        // xm
    Money baseSalary;            // jbgz
    Money serviceFee;            // fwje
    Money attendanceDays;        // cqts, days kept to 4 decimals like the money
    Money commission;            // tcje
    Money otherAmount;           // qtje
    Money total;                 // zje, as the dialog showed it at save
    QString remark;              // bzsm
    QString year;                // nf, as typed
    std::optional<int> month;    // yf; none for a month an older version could not read
    bool operator==(const Salary&) const = default;
};

// The money of a salary as its dialog reads it while it is typed: a
// component is none while its text is no amount (the user may still be
// typing); an empty field is 0.
struct SalaryComponents {
    std::optional<Money> base, service, commission, other;
};

// The total the dialogs show: base salary + service fee + commission + other
// amounts, never the attendance days, which are no money. Summed exactly, so
// a sum past what the book can store shows whole and the save refuses it by
// the total's name. None while a component is none: the total is left as it
// was.
std::optional<MoneySum> salaryTotal(const SalaryComponents& c);

// A month as typed ("03", "3") as its number; throws ConversionError.
int monthNumber(const QString& text);
// A row of the salary list as a salary; value gives a field of the row.
Salary salaryFromRow(const std::function<QVariant(const QString& field)>& value);

// The salary list's choice that narrows no month.
QString allMonths();
// Salaries whose name holds `name`, of the year typed exactly (empty: every
// year) and of the month (allMonths(): every month; "03" is month 3). By
// name, year and month. Throws ConversionError for a month.
BoundSql salaryList(const QString& name, const QString& year, const QString& month);
// That list for a grid, read again as it ran each time it is called.
// Throws ConversionError at once.
RowQuery salaryRows(const QSqlDatabase& db, const QString& name, const QString& year, const QString& month);

// Returns the new row's iid.
qint64 addSalary(const QSqlDatabase& db, const Salary& s);
// Writes every column of the row s.iid. Throws DbError when the row is gone.
void updateSalary(const QSqlDatabase& db, const Salary& s);
void deleteSalary(const QSqlDatabase& db, qint64 iid);

// The employee names the dialogs offer (h_ygb), in pinyin order.
QStringList employeeNames(const QSqlDatabase& db);
// The base salary the dialogs propose for a name: the first employee's of
// that name, 0 when there is none or it is empty.
Money proposedBaseSalary(const QSqlDatabase& db, const QString& name);
