#pragma once
#include "db.h"
#include "uiservices.h"

// Runs what a button or other handler started; a database error ends it in
// the error box and the window keeps its input. False when it failed.
template <typename F> bool guarded(F&& action)
{
    try {
        action();
        return true;
    } catch (const DbError& e) {
        ui().errorBox(e.text());
        return false;
    }
}
