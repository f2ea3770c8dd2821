#pragma once
#include "orders/data/orderdb.h"
#include "orders/data/ordertotals.h"
#include <QString>

// An order header as the editors' fields show it: dates as date text (with
// the time only when it is not midnight), amounts as general number text.
struct OrderHeaderTexts {
    QString djh;
    QString sgdh;
    QString drq;
    QString lb;
    QString khmc1, khdh1, khdz1;
    QString khmc2, khdh2, khdz2;
    QString fwdrq;
    QString ywy;
    QString qbaddr;
    OrderTotalsFields totals; // totals.expense set only where the editor shows it
    QString bzsm;
    QString ddzt;

    bool operator==(const OrderHeaderTexts&) const = default;
};

// withExpense: the expense total becomes a field too.
OrderHeaderTexts OrderHeaderToTexts(const OrderHeader& h, bool withExpense);

// The header a save stores: every date and amount converted; throws
// ConversionError for the first text that is none (empty ones included:
// the editor shows an empty amount as "0" before it saves).
OrderHeader OrderHeaderFromTexts(const OrderHeaderTexts& t);

// The header a line write takes its copies from: only the dates that write
// copies are converted (throws ConversionError), so a date it does not copy
// may be empty; the amounts are not read.
OrderHeader OrderHeaderForLine(const OrderHeaderTexts& t, LineKind kind, LineWrite write);

// The modify editors' header write on close, in one transaction: the income
// total is the sum of the order's income lines as stored at that moment and
// the totals rule runs on it, so lines that another workstation added while
// the editor was open never leave the header disagreeing with them.
// withExpenses: the write of the order editor with expenses (state and
// expense total too). Returns the header stored.
OrderHeader StoreEditedOrderHeader(const QSqlDatabase& db, OrderHeaderTexts t, bool withExpenses);
