#pragma once
#include "data/dberror.h"
#include "data/schema_tables.h"
#include <QSqlDatabase>
#include <QString>

// Making and upgrading the tables of data/schema_tables.h on a database.
namespace schema {

// 1: first release. 2: SQLite text without the program's collation,
// PostgreSQL text without a length limit. 3: reserved order numbers, and the
// indexes of the order lists on databases made before them.
// 4: the salary month h_yggzb.yf as a whole number. 5: the expense lines'
// index by partner and date carries the amount. 6: the program holding a
// reserved order number.
constexpr int kVersion = 6;

// The database was made by a newer program; the text is for the user.
class NewerVersionError : public DbError {
public:
    explicit NewerVersionError(int found);
    int found() const { return m_found; }
private:
    int m_found;
};

// Creates what is missing and upgrades an older version, in one transaction
// that holds the write lock (programs starting together wait for it);
// idempotent.
// initialPassword is the password of the operator "admin" on a new database.
// Throws DbError.
void ensureBusinessSchema(QSqlDatabase db, const QString& initialPassword);
void ensureLocalSchema(QSqlDatabase db);

} // namespace schema
