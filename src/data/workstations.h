#pragma once
#include "data/workstationnames.h"
#include <QDateTime>
#include <QList>
#include <QSqlDatabase>
#include <QString>

// Which copies of the program have an operator signed in on one business
// database. PostgreSQL: a signed-in program's connection carries the name
// "velnaro/" + host + "/" + pid as application_name; before the login and
// after a sign-out it carries waitingName(). SQLite: each program signed in
// holds a lock file in a folder beside the database file, found by the
// file's real path (a link to the file leads to the same folder); a file
// whose program has ended on this machine is cleared when counted.
namespace Workstations {

// This program is signed in on db until signOut() or the end of the run.
// Throws DbError naming the cause (a full disk, a folder it may not write).
void signIn(const QSqlDatabase& db);
// Never throws: on a connection already lost there is nothing left to undo.
void signOut(const QSqlDatabase& db);

// Another program signed in on the same database.
struct Seen {
    QString id;      // its application_name, or its lock file's name
    QString host;    // the machine it runs on
    QDateTime since; // when it signed in; invalid when not known
};
// The other programs signed in on db's database now, oldest first. A
// program that ended on another machine without signing out stays among
// them: nothing here can tell it from one that still runs.
QList<Seen> others(const QSqlDatabase& db);
// One line for each: the machine and since when.
QString describe(const QList<Seen>& seen);

// Whether the program of that programName() may still be at work on db's
// database: it has a connection there (PostgreSQL) or holds its sign-in
// (SQLite; a sign-in from another host counts, as nothing here tells that
// its program ended).
bool mayBeRunning(const QSqlDatabase& db, const QString& program);

} // namespace Workstations
