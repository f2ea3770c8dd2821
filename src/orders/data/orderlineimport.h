#pragma once
#include "orders/data/orderdb.h"
#include <QSqlDatabase>
#include <functional>

class Workbook;

// Stores the lines of kind found in the first sheet of a workbook under the
// order, with the header copies of a new line taken from order. Row 0 is the
// header; a row whose key cells (income A; receipt B; expense A, B and C) are
// empty is skipped. Number cells are taken by their value, text cells that do
// not convert give 0; an empty receipt date gives today. All rows go in one
// transaction: a database error throws DbError, and a receipt date text that
// is no date or a number out of range throws ConversionError naming the row;
// either stores none of them. progress(position, maximum) is called before the first row
// and once per stored row. Returns how many lines were stored.
int importOrderLineRows(const QSqlDatabase& db, LineKind kind, const OrderHeader& order, const Workbook& book,
                        const QDate& today, const std::function<void(int, int)>& progress = {});
