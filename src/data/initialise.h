#pragma once
#include <QSqlDatabase>
#include <functional>
#include <vector>

// System initialisation: empties the business tables so a company can start
// afresh. Operators, grants, the grant catalogue, value lists, remarks and
// daily expenses stay.
namespace Initialise {

struct Step {
    const char* table;
    int progress; // the bar's value after this statement, -1 for none
};

// The statements in the order they run.
const std::vector<Step>& steps();

// Why initialisation is refused now: other workstations are signed in on
// the database (they would save into emptied books). Empty when it may run.
QString refusal(const QSqlDatabase& db);

// Refused (DbError with refusal()) while another workstation is signed in.
// Runs every statement in one transaction, reporting the progress values as
// it goes. On failure nothing is emptied and DbError is thrown.
void run(const QSqlDatabase& db, const std::function<void(int)>& progress = {});

} // namespace Initialise
