#pragma once
#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The grant catalogue (fcd main functions, scd sub-functions) and the grants
// of each operator (yhqxb), which the login turns into enabled menu items.
// Every function throws DbError.
namespace Grants {

// A function of the catalogue or a grant row: its key (a menu component
// name) and the name shown.
struct Function {
    QString key;
    QString name;
    bool operator==(const Function&) const = default;
};

QList<Function> mainFunctions(const QSqlDatabase& db);
QList<Function> subFunctions(const QSqlDatabase& db, const QString& mainKey);
QList<Function> grantsOf(const QSqlDatabase& db, const QString& operatorCode);

// The operator holds a grant row for the key (a menu item name).
bool isGranted(const QSqlDatabase& db, const QString& operatorCode, const QString& key);

QStringList operatorCodes(const QSqlDatabase& db);
QString operatorName(const QSqlDatabase& db, const QString& operatorCode);
// The first operator row loses blanks around its code.
void trimFirstOperatorCode(const QSqlDatabase& db);

// The operator whose grants cannot be revoked: "admin" or "ADMIN", blanks
// around it ignored.
bool isSuperUser(const QString& operatorCode);

// One grant row, replacing an earlier row of the same key.
void addGrant(const QSqlDatabase& db, const QString& operatorCode, const Function& f);
// A main function with every sub-function of it.
void grantMain(const QSqlDatabase& db, const QString& operatorCode, const Function& main);
// A sub-function together with its main function.
void grantSub(const QSqlDatabase& db, const QString& operatorCode, const Function& main, const Function& sub);
// Every function of the catalogue, in place of the grants the operator had.
void grantAll(const QSqlDatabase& db, const QString& operatorCode);

void revoke(const QSqlDatabase& db, const QString& operatorCode, const QString& key);
void revokeAll(const QSqlDatabase& db, const QString& operatorCode);
// The grants of an operator whose code changes go with it, in place of any
// left behind under the new code. Runs in the caller's transaction.
void moveAll(const QSqlDatabase& db, const QString& fromCode, const QString& toCode);

} // namespace Grants
