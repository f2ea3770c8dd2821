#pragma once
#include <QSqlDatabase>
#include <QString>

// Which copies of the program work on one business database. PostgreSQL:
// each program's connections carry its name, "velnaro/" + host + "/" + pid,
// as application_name. SQLite: each program signed in holds a lock file in
// a folder beside the database file; a file whose program has ended is
// cleared when counted.
namespace Workstations {

// The application_name of this program's PostgreSQL connections.
QString programName();

// This program is signed in on db (a SQLite file; nothing to do on
// PostgreSQL) until signOut() or the end of the run. Throws DbError.
void signIn(const QSqlDatabase& db);
void signOut(const QSqlDatabase& db);

// How many other workstations are signed in on db's database now.
int others(const QSqlDatabase& db);

// Whether the program of that programName() may still be at work on db's
// database: it has a connection there (PostgreSQL) or holds its sign-in
// (SQLite; a sign-in from another host counts, as nothing here tells that
// its program ended).
bool mayBeRunning(const QSqlDatabase& db, const QString& program);

} // namespace Workstations
