#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <stdexcept>
#include <string>
#include <vector>

// A workbook the reader could not read: missing, empty, not an .xls file,
// damaged or truncated, password protected, too large. text() is the message
// for the user ("无法读取Excel文件：" and the reason); the import that asked
// shows it in the error box and stores nothing.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& reason);
    const QString& text() const { return m_text; }
    const QString& reason() const { return m_reason; }
private:
    QString m_text;
    QString m_reason;
};

// A number as a person would type it into a text field: no exponent for
// whole numbers (13800000000, not "1.38e+10"), at most 15 significant
// digits ("0.3" for 0.1 + 0.2), no trailing zeros. Magnitudes a person
// would not type out (from 1e21, below 1e-10) keep an exponent.
QString numberAsTyped(double value);

// One cell as the workbook stores it. Numbers are their value, never the
// text their number format would show: a cell showing "1,200.00" is 1200.
// A formula cell is the result the workbook stored beside the formula.
// A text cell holding "" reads as empty.
class WorkbookCell {
public:
    enum Type {
        Empty,
        Integer,
        Double,
        Text,
        Date,
        DateTime,
        Time,
        // Something is in the cell but no value can be given: an error
        // value (#DIV/0!, #N/A) or a formula without its stored result.
        NoValue,
    };

    WorkbookCell() = default;
    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Empty; }
    bool isNumber() const { return m_type == Integer || m_type == Double; }
    bool hasNoValue() const { return m_type == NoValue; }
    // Integer and Double cells: the value; any other cell: 0.
    double toDouble() const { return isNumber() ? m_number : 0.0; }
    // Date and DateTime cells (Date at midnight); invalid for any other.
    QDateTime toDateTime() const;
    QDate toDate() const { return toDateTime().date(); }
    // Time and DateTime cells; invalid for any other.
    QTime toTime() const;
    // The cell as plain text: a text as stored; a number by numberAsTyped();
    // dates "yyyy-MM-dd", date-times "yyyy-MM-dd HH:mm:ss", times
    // "HH:mm:ss"; empty for an empty cell and a cell with no value.
    QString toString() const;

private:
    friend class Workbook;
    WorkbookCell(Type type, double number, QString text)
        : m_type(type), m_number(number), m_text(std::move(text)) {}

    Type m_type = Empty;
    double m_number = 0.0; // dates and times: days since 1899-12-30
    QString m_text;
};

// The first sheet of an .xls workbook (BIFF8, BIFF5, and the BIFF2 to BIFF4
// files older programs and our own templates write), read whole when
// constructed by our own bounds-checked reader (xlsreader.h); the file is
// closed before the constructor returns. Throws WorkbookError on any file it
// cannot read, and on one whose cells exceed what an import can take (more
// than 128 MB of file, 64 MB of text, two million cells).
class Workbook {
public:
    explicit Workbook(const QString& path);

    // One past the last row that holds a value, the header row included.
    // Wholly empty rows before it count, so a blank row inside the data does
    // not end an import; trailing blank or merely formatted rows do not.
    // 0 for an empty sheet.
    int rowCount() const { return int(m_rows.size()); }
    // One past the last column that holds a value in any row.
    int columnCount() const { return m_columns; }
    // Any cell, zero-based; outside the used range it is empty.
    const WorkbookCell& cell(int row, int column) const;

private:
    std::vector<std::vector<WorkbookCell>> m_rows; // each row up to its last value
    int m_columns = 0;
    size_t m_slots = 0;
};
