#pragma once
#include "platform/gridtext.h"
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class ListGrid;

// The file formats a grid can be exported to.
enum class ExportFormat { Xls, Text, Csv, Html, Rtf };

// What an export of a grid in a chosen format writes: its visible columns,
// every loaded row as shown (display texts, in the order shown) and its
// footer row. The rows are read a cell at a time where they are kept, so an
// export holds no second copy of them.
struct GridSheet {
    QStringList titles;
    QList<int> widths;           // screen pixels, as shown
    QList<bool> numeric;         // columns the grid shows as numbers
    QStringList footer;          // empty: the grid has no footer row
    qsizetype rowCount = 0;
    // The text of a row's cell; column counts the visible columns only. A
    // view of the text where it is kept, or of one written into scratch:
    // good until the next call with scratch.
    std::function<QStringView(qsizetype row, int column, CellScratch& scratch)> cell;

    // Reads the grid's model as it stands, for as long as the grid keeps its rows.
    static GridSheet of(const ListGrid& grid);
};

// A sheet's rows held in memory, as a copy of a grid or made up by hand.
struct GridTable {
    QStringList titles;
    QList<int> widths;
    QList<bool> numeric;
    std::vector<QStringList> rows;
    QStringList footer;

    static GridTable of(const ListGrid& grid);
    // Reads this table, for as long as it lives.
    GridSheet sheet() const;
};

// Writes the sheet in one format, row by row straight to the file. The file
// appears under its name only when everything was written, so a failure
// leaves any older file of that name as it was. Throws ExportError naming the
// file and the cause. Returns how many cells the file does not hold
// faithfully (only .xls loses any: GBK, 255 bytes).
//  xls:  BIFF2, title row, rows, footer; numbers of number columns as NUMBER cells
//  (in the text formats a cell that would run as a formula gets a quote first: ExportText)
//  txt:  UTF-8 with BOM, TAB between cells, CRLF after each row; TAB, CR, LF in a value become blanks
//  csv:  UTF-8 with BOM, commas, CRLF, fields quoted as RFC 4180 asks
//  htm:  UTF-8 table, title row in th cells, footer in tfoot
//  rtf:  7-bit table; non-ASCII as \uN? escapes
int writeGridSheet(const GridSheet& sheet, ExportFormat format, const QString& path);
int writeGridTable(const GridTable& table, ExportFormat format, const QString& path);

// The sheet of the plain .xls export: a title row over every column (a hidden
// column leaves its sheet column empty), then the rows by the type of each
// field: integers as INTEGER, floats as NUMBER (NULL as 0), the iid key,
// dates and the rest as the text shown (NULL as an empty text). Throws ExportError.
// Returns how many cells were cut or lost characters, as writeGridSheet.
int writeGridXls(const ListGrid& grid, const QString& path);

// Texts of the formats that have to be escaped, exposed for their tests.
namespace ExportText {
// Whether a spreadsheet would run a cell as a formula ("=", "+", "-", "@",
// TAB or CR first; a signed number is no formula): the text formats (txt,
// csv, htm, rtf) then write a single quote before it, so it opens as text.
// .xls needs none: its LABEL cells are text whatever they begin with.
bool runsAsFormula(QStringView value);
QByteArray rtf(const QString& value);
}
