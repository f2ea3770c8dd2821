#pragma once
#include "catalogues/data/cataloguedb.h"
#include <QSqlDatabase>
#include <functional>

class Workbook;

struct ImportCount {
    int stored = 0;
    // Rows that hold something but were not stored: no name, or a cell of
    // theirs that has no value (an error value, a formula without result).
    int skipped = 0;
};

// The message that closes an import: "导入成功" when every row was stored,
// else how many were stored and how many skipped.
QString importMessage(const ImportCount& count);

// Imports the items of the first sheet (row 0 is the header): column A name,
// B price, C remark. Each row replaces every item of its name. All rows go in
// one transaction: a database error throws DbError and stores none of them.
// progress(position, maximum) is called before the first row and per row
// stored.
ImportCount importItems(const QSqlDatabase& db, ItemKind kind, const Workbook& book,
                const std::function<void(int, int)>& progress = {});
