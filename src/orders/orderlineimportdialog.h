#pragma once
#include "orders/data/orderdb.h"
#include "orders/data/orderheadertexts.h"

class QWidget;

// The import of an order's lines from a workbook, as an editor's popup item
// runs it for the order's header fields as the editor shows them. The
// required fields are checked for emptiness before anything is converted;
// parent is the editor: the field a check fails on (Edit1, Edit3, Edit9,
// Edit10) gets the focus, and its progress bar pgg1 shows the rows stored.
// The dates the lines copy are converted once the workbook is read, so a
// date that is none stores nothing. The success message, a file that cannot
// be read, a date that does not convert and a refused row (nothing stored)
// are shown here.
// True when the editor must reload the grid of kind and recompute its totals
// from the stored lines: every case past the required-field checks, a
// cancelled file dialog and a failed import included.
bool importOrderLines(LineKind kind, const OrderHeaderTexts& order, QWidget* parent);
