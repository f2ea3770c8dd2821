#pragma once
#include "orderdb.h"

class QWidget;

// The import of an order's lines from a workbook, as an editor's popup item
// runs it for the order's header as the editor shows it (an empty date field
// as a null date). parent is the editor: the field a required-field check
// fails on (Edit1, Edit3, Edit9, Edit10) gets the focus, and its progress
// bar pgg1 shows the rows stored. The success message, a file that cannot
// be read and a refused row (nothing stored) are shown here.
// True when the editor must reload the grid of kind and recompute its totals
// from the stored lines: every case past the required-field checks, a
// cancelled file dialog and a failed import included.
bool importOrderLines(LineKind kind, const OrderHeader& order, QWidget* parent);
