#pragma once
#include <functional>

// The database's waits as the program around the data libraries sees them:
// the transactions open now, and the waits for another workstation's lock.
namespace Db {

// How many transactions the program holds open now, on any connection.
// Work that must not run in the middle of one (the due-order reminder, which
// the repaints of a long import would otherwise let in) waits for none.
int openTransactions();

// Counts as an open transaction for its life; a member of the transaction classes.
class OpenTransactionMark {
public:
    OpenTransactionMark();
    ~OpenTransactionMark();
    OpenTransactionMark(const OpenTransactionMark&) = delete;
    OpenTransactionMark& operator=(const OpenTransactionMark&) = delete;
};

// Waiting for another workstation's lock. A write that finds the database
// locked (SQLite's busy timeout ran out, a PostgreSQL deadlock or lock
// timeout) is tried again, with pauses, rather than the action lost; the
// busy error stands only after giveUpAfterMs. Retried are the start of a
// transaction, a commit SQLite refused, and a statement outside a
// transaction (which did not run when it failed so).
struct BusyWait {
    int noticeAfterMs = 3000;   // then the user is told (setBusyNotice)
    int giveUpAfterMs = 300000; // then the busy error is thrown
};
void setBusyWait(const BusyWait& wait);
// Told true once a wait has lasted noticeAfterMs, false when that wait ends
// (done or given up). The shell shows it; none: nobody is told.
void setBusyNotice(std::function<void(bool waiting)> notice);
// Runs attempt, again while it throws a busy DbError, within BusyWait.
void retryWhileBusy(const std::function<void()>& attempt);

} // namespace Db
