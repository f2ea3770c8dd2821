#pragma once
#include "data/dberror.h"
#include <QString>

// The row a window changes, deletes or writes under is no longer stored:
// another workstation deleted it meanwhile (or emptied the books). Nothing
// was stored.
class RecordGoneError : public DbError {
public:
    RecordGoneError();
};

// An update or delete that touched no row aimed at one that is gone.
void requireRecord(int rowsAffected);
