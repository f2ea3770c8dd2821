#pragma once
#include "platform/base/gridrowsource.h"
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
    double baseSalary = 0;       // jbgz
    double serviceFee = 0;       // fwje
    double attendanceDays = 0;   // cqts
    double commission = 0;       // tcje
    double otherAmount = 0;      // qtje
    double total = 0;            // zje, as the dialog showed it at save
    QString remark;              // bzsm
    QString year;                // nf, as typed
    std::optional<int> month;    // yf; none for a month an older version could not read
    bool operator==(const Salary&) const = default;
};

// The salary dialogs' texts as typed.
struct SalaryFields {
    QString name;
    QString base, service, days, commission, other, total;
    QString year, month, remark;
    bool operator==(const SalaryFields&) const = default;
};

// The total the dialogs show: base salary + service fee + commission + other
// amounts, never the attendance days, which are no money, each as it is
// stored and the total as it will be stored (4 decimals,
// TypedValue::computedAsStored). A component that is empty or "0" adds nothing. None while a component is not a number
// (the user may still be typing): the total is left as it was.
std::optional<QString> salaryTotal(const SalaryFields& f);

// A month as typed ("03", "3") as its number; throws ConversionError.
int monthNumber(const QString& text);
// The fields as a salary under iid: empty amounts count as 0. Throws
// ConversionError at the first text that does not convert, the amounts in
// the dialog's order before the month.
Salary salaryFromFields(const SalaryFields& f, qint64 iid = 0);
// A stored salary as the dialogs show it.
SalaryFields salaryFields(const Salary& s);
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
double proposedBaseSalary(const QSqlDatabase& db, const QString& name);
