#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The operators of table userk: who may log in, with a hashed password and
// the two-character id that goes into document numbers. Every function
// throws DbError.
namespace Operators {

struct Row {
    QString dm;        // code typed at login
    QString loginuser; // name
    QString userid;    // two-character id
    QString ckmc;      // warehouse name, kept but unused
    double yfjejx = 1; // 1 = manages every record
};

QList<Row> all(const QSqlDatabase& db);
int count(const QSqlDatabase& db);
// Warehouse names for the hidden warehouse list.
QStringList warehouses(const QSqlDatabase& db);
bool userIdTaken(const QSqlDatabase& db, const QString& userid);

// "admin" in any letter case, blanks around it ignored.
bool isAdminCode(const QString& code);

enum class Field { None, Code, Name, Id };
struct Problem {
    Field field = Field::None;
    QString message;
    explicit operator bool() const { return field != Field::None; }
};
// The checks of a save, in the order the window shows them.
Problem check(const QSqlDatabase& db, const Row& row, bool isNew);

// Stores the row with the password hashed; originalDm is empty for a new
// operator, else the code the row had before it was changed.
void store(const QSqlDatabase& db, const Row& row, const QString& originalDm, const QString& password);
void remove(const QSqlDatabase& db, const QString& dm);

enum class PasswordChange { Changed, WrongOldPassword };
// Verifies the old password against the stored hash before storing the new one.
PasswordChange changePassword(const QSqlDatabase& db, const QString& dm, const QString& oldPassword,
                              const QString& newPassword);

void rename(const QSqlDatabase& db, const QString& dm, const QString& name);

} // namespace Operators
