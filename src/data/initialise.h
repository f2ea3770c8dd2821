#pragma once
#include "data/workstations.h"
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

// The question asked before anything else while other workstations are
// signed in on the database (they would save into emptied books): it names
// them, and only its Yes goes on. A program that ended on another machine
// without signing out still shows there, so the operator may go on.
QString othersQuestion(const QList<Workstations::Seen>& others);

// Refused (DbError) while a workstation is signed in that is not among
// accepted, the ones the operator was asked about. Runs every statement in
// one transaction, reporting the progress values as it goes. On failure
// nothing is emptied and DbError is thrown.
void run(const QSqlDatabase& db, const std::function<void(int)>& progress = {},
         const QList<Workstations::Seen>& accepted = {});

} // namespace Initialise
