#pragma once
#include <QFont>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

class ListGrid;
class QPrinter;
class QWidget;

// The line under the page header of a grid printout.
enum class PageHeaderLine { pcltNon, pcltSingleLine };

// What one printout of a grid holds, taken from the grid when the print is
// asked for: its visible columns with their widths as shown, every loaded row
// in the order shown, and the footer row.
struct GridPrintout {
    struct Column {
        QString title;
        int width = 0;   // screen pixels
        Qt::Alignment alignment;
    };
    QString title;       // centre text of the page header, one line per line
    PageHeaderLine headerLine = PageHeaderLine::pcltNon;
    QFont font;          // the grid's font
    QList<Column> columns;
    std::vector<QStringList> rows;
    QStringList footer;  // empty: no footer row

    static GridPrintout of(const ListGrid& grid, const QString& title, PageHeaderLine line);
};

// Draws every page of the printout on the printer: the title centred at the
// top of each page, the column titles on each page, the rows, the footer row
// after the last row, the page numbers at the bottom; scaled down to the page
// width when the grid is wider. Returns the number of pages.
int renderGridPrintout(QPrinter* printer, const GridPrintout& printout);

// Opens the print preview ("预览") of the grid: portrait when orientation is
// exactly "s", landscape otherwise. An empty grid prints nothing.
void PrintGrid(const ListGrid& grid, QWidget* owner, const QString& title, const QString& orientation,
               PageHeaderLine headerLine = PageHeaderLine::pcltNon);
