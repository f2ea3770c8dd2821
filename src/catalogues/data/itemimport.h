#pragma once
#include "cataloguedb.h"
#include <QSqlDatabase>
#include <functional>

class Workbook;
class WorkbookCell;

// A cell as the imports read it: numbers by their value, text trimmed of
// blanks and control characters at both ends.
QString importText(const WorkbookCell& cell);
// A price cell: a number as it is; text that converts, else 0.
double importAmount(const WorkbookCell& cell);

// Imports the items of the first sheet (row 0 is the header): column A name,
// B price, C remark. Each row replaces every item of its name in one
// transaction; a database error ends the import there, earlier rows stay.
// progress(position, maximum) is called before the first row and per row.
// Returns the number of rows imported.
int importItems(const QSqlDatabase& db, ItemKind kind, const Workbook& book,
                const std::function<void(int, int)>& progress = {});
