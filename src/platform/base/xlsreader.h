#pragma once
#include <QByteArray>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>

// Our own reader for the first worksheet of an .xls file: the compound
// document (BIFF5, BIFF8) or a bare record stream (BIFF2 to BIFF4). It reads
// only the records an import needs, checks every length and index against
// the bytes it holds, follows no chain further than the file has sectors and
// hands back at most maxTextBytes of text, so a hostile file ends in an
// XlsReadError, never in a crash, a hang or a memory blow-up.
namespace xls {

enum class Failure {
    NotAWorkbook,     // no compound document and no BIFF record stream
    Damaged,          // a length, index or chain that the bytes do not hold
    NoWorkbookStream, // a compound document without a "Workbook" or "Book" stream
    NoSheet,          // a workbook without a worksheet
    Password,         // FILEPASS: the records are encrypted
    UnknownCodePage,  // BIFF2 to BIFF5 text in a code page we cannot decode
    TooMuchText,      // the cells' texts together exceed maxTextBytes
};

struct XlsReadError {
    Failure failure;
};

struct Cell {
    enum Kind : uint8_t {
        Integer,  // an integer value (RK integer, BIFF2 INTEGER, boolean)
        Number,   // any other number
        Date,     // a number shown by a date format (days since 1899-12-30)
        DateTime, // ... by a date and time format
        Time,     // ... by a time-only format
        Text,
        NoValue,  // an error value, or a formula whose result the file does not hold
    };
    uint32_t row = 0;
    uint16_t column = 0;
    Kind kind = Number;
    double number = 0.0;
    QString text;
};

struct Limits {
    // Text handed back, counted per cell as UTF-16 (a shared string used by
    // ten cells counts ten times), plus the shared-string table itself.
    size_t maxTextBytes = size_t(64) << 20;
};

// Calls cell() for every non-empty cell of the first worksheet, in file
// order (a later record for the same cell replaces an earlier one).
// Throws XlsReadError.
void readFirstSheet(const QByteArray& file, const std::function<void(Cell&&)>& cell, const Limits& limits = {});

} // namespace xls
