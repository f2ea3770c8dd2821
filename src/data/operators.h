#pragma once
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include "data/dberror.h"
#include <QString>
#include <QStringList>
#include <optional>

// The operators of table userk: who may log in, with a hashed password and
// the two-character id that goes into document numbers. Every function
// throws DbError; a change the signed-in operator may not make is refused
// with a DbError carrying the refusal's text.
namespace Operators {

struct Row {
    QString code;          // dm, typed at login
    QString name;          // loginuser
    QString userId;        // userid, two characters
    QString warehouse;     // ckmc, kept but unused
    double allRecords = 1; // yfjejx; 1 = manages every record
};

QList<Row> all(const QSqlDatabase& db);

// The operator a login names, with the stored password hash; none when no
// row has that code.
struct LoginRow {
    Row row;
    QString passwordHash;
};
std::optional<LoginRow> forLogin(const QSqlDatabase& db, const QString& code);
// The login record (yhczrz) of a successful login at now.
void recordLogin(const QSqlDatabase& db, const QString& code, const QDateTime& now);
int count(const QSqlDatabase& db);
// Whether an operator with this code is stored now.
bool exists(const QSqlDatabase& db, const QString& code);
// Warehouse names for the hidden warehouse list.
QStringList warehouses(const QSqlDatabase& db);
bool userIdTaken(const QSqlDatabase& db, const QString& userid);

// "admin" in any letter case, blanks around it ignored. An operator signed in
// under such a code is the administrator; such a row is the administrator's.
bool isAdminCode(const QString& code);

enum class Field { None, Code, Name, Id };
struct Problem {
    Field field = Field::None;
    QString message;
    explicit operator bool() const { return field != Field::None; }
};
// The checks of a save, in the order the window shows them.
Problem check(const QSqlDatabase& db, const Row& row, bool isNew);

// What the signed-in operator may not do: the text to show, empty when it is
// allowed. Nobody but the administrator touches the administrator's row or
// gives a code that reads "admin"; only the administrator sets another
// operator's password, everyone else changes their own and gives the old one.
QString refusalToStore(const QString& signedIn, const Row& row, const QString& originalCode);
QString refusalToRemove(const QString& signedIn, const QString& operatorCode);
QString refusalToChangePassword(const QString& signedIn, const QString& operatorCode);
QString refusalToRename(const QString& signedIn, const QString& operatorCode);
// Whether a save sets the password: always for a new operator, for an
// existing one only when the administrator saves it.
bool saveSetsPassword(const QString& signedIn, const QString& originalCode);

// DuplicateId: a new operator's id was taken meanwhile by another workstation.
// The signed-in operator was deleted at another workstation: no more
// writes under that code; the program signs the operator out.
class DeletedError : public DbError {
public:
    DeletedError();
};
// From now on every write on db, and on each connection of alsoOn (the
// local statement database: what the operator builds there carries the
// operator's name too), first checks that operator operatorCode is still stored in db
// (DeletedError when not); an empty operatorCode ends the checks.
void checkBeforeWrites(const QSqlDatabase& db, const QString& operatorCode, const QList<QSqlDatabase>& alsoOn = {});

enum class Saved { Stored, DuplicateCode, DuplicateId, DatabaseBusy };
// Stores the row with the password hashed; originalCode is empty for a new
// operator, else the code the row had before it was changed. A null password
// keeps the stored one (an existing operator saved by anyone but the
// administrator). The operator's grants follow a changed code, and grants
// left behind under the code it takes are dropped, all in one transaction.
// A code already taken and a locked database are results, not errors: the
// window answers them differently. An operator deleted meanwhile by another
// workstation throws RecordGoneError, here and in the functions below.
Saved store(const QSqlDatabase& db, const QString& signedIn, const Row& row, const QString& originalCode,
            const QString& password);
// The operator together with its grants.
void remove(const QSqlDatabase& db, const QString& signedIn, const QString& operatorCode);

struct PasswordChangeRequest {
    QString oldPassword;
    QString newPassword;
};
enum class PasswordChange { Changed, WrongOldPassword };
// Verifies the old password against the stored hash before storing the new one.
PasswordChange changePassword(const QSqlDatabase& db, const QString& signedIn, const QString& operatorCode,
                              const PasswordChangeRequest& request);

void rename(const QSqlDatabase& db, const QString& signedIn, const QString& operatorCode, const QString& name);

} // namespace Operators
