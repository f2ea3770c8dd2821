#pragma once
#include <functional>
#include "data/amount.h"
#include "data/dberror.h"
#include "platform/base/workbook.h"
#include <exception>

namespace Guard {
// How many override cursors are set now (Qt only shows the top one).
int cursorDepth();
// Writes the failure to the log, takes back the cursors set since
// cursorDepthAtStart and shows the box; after a lost connection it
// reconnects first and says so.
void failed(const DbError& e, int cursorDepthAtStart);
// What signs the operator out after the box that says the operator was
// deleted (the main window sets it).
void setSignOut(std::function<void()> signOut);
void failed(const WorkbookError& e, int cursorDepthAtStart);
void failed(const ConversionError& e, int cursorDepthAtStart);
// What a list grid's later slice threw, told as a handler's failure is;
// the program sets it as every grid's report.
void report(std::exception_ptr failure);
}

// Runs what a button or other handler started. A database, workbook or conversion error
// ends it in the error box, with no wait cursor over the box, and the window
// keeps its input: the guard closes nothing. False when it failed.
template <typename F> bool guarded(F&& action)
{
    const int depth = Guard::cursorDepth();
    try {
        action();
        return true;
    } catch (const DbError& e) {
        Guard::failed(e, depth);
        return false;
    } catch (const WorkbookError& e) {
        Guard::failed(e, depth);
        return false;
    } catch (const ConversionError& e) {
        Guard::failed(e, depth);
        return false;
    }
}
