#pragma once
#include "catalogues/data/cataloguedb.h"
#include <vector>

struct CatalogueColumn {
    const char* field;
    const char* title;
    int width;
    bool number; // shown in general number format
};

// How the list window of a catalogue looks and behaves: everything that
// differs between the seven.
struct CatalogueWindowLook {
    const char* className;
    const char* caption;
    const char* searchLabel; // also the name field's label in the name dialogs
    std::vector<CatalogueColumn> columns;
    bool canModify;     // and records grid clicks as the current row
    const char* importCaption; // nullptr: no import button
    // Where the list stands after an add: its last row (as the documents say
    // for partners and the name lists), else the row just stored.
    bool lastRowAfterAdd;
};

const CatalogueWindowLook& catalogueWindowLook(Catalogue c);
