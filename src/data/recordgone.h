#pragma once
#include "data/db.h"
#include <QString>

// What the user is told when the row a window changes, deletes or writes
// under is no longer stored: another workstation deleted it meanwhile (or
// emptied the books). Thrown as a DbError; nothing was stored.
QString recordGoneText();

class RecordGoneError : public DbError {
public:
    RecordGoneError();
};

// An update or delete that touched no row aimed at one that is gone.
void requireRecord(int rowsAffected);
