#pragma once
#include <QString>

// The names this copy of the program goes by on a business database: its
// PostgreSQL connection's application_name and its SQLite sign-in's lock
// file, each naming the machine and the process.
namespace Workstations {

// The application_name of a signed-in program's PostgreSQL connection.
QString programName();
// The application_name the connection opens with, until the login signs in.
QString waitingName();
// The lock file of this program's serial-th sign-in on an SQLite database.
QString lockFileName(int serial);

} // namespace Workstations
