#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QTime>
#include <stdexcept>
#include <string>
#include <vector>

// A workbook the reader could not read: missing, empty, not an .xls file,
// damaged or truncated, password protected. text() is the message for the
// user ("无法读取Excel文件：" and the reason); the import that asked shows it
// in the error box and stores nothing.
class WorkbookError : public std::runtime_error {
public:
    explicit WorkbookError(const QString& reason, int code = 0);
    const QString& text() const { return m_text; }
    const QString& reason() const { return m_reason; }
    // freexl's error code (FREEXL_*) for the failure, else 0.
    int code() const { return m_code; }
private:
    QString m_text;
    QString m_reason;
    int m_code;
};

// One cell as the workbook stores it. Numbers are their value, never the
// text their number format would show: a cell showing "1,200.00" is 1200.
// A text cell holding "" reads as empty.
class WorkbookCell {
public:
    enum Type { Empty, Integer, Double, Text, Date, DateTime, Time };

    WorkbookCell() = default;
    Type type() const { return m_type; }
    bool isEmpty() const { return m_type == Empty; }
    bool isNumber() const { return m_type == Integer || m_type == Double; }
    // Integer and Double cells: the value; any other cell: 0.
    double toDouble() const { return isNumber() ? m_number : 0.0; }
    // Date and DateTime cells (Date at midnight); invalid for any other.
    QDateTime toDateTime() const;
    QDate toDate() const { return toDateTime().date(); }
    // Time and DateTime cells; invalid for any other.
    QTime toTime() const;
    // The cell as plain text: a text as stored; an integer without decimals;
    // a double in the shortest form that reads back to the same value
    // ("150.5", "0.1"); dates "yyyy-MM-dd", date-times "yyyy-MM-dd HH:mm:ss",
    // times "HH:mm:ss"; empty for an empty cell.
    QString toString() const;

private:
    friend class Workbook;
    WorkbookCell(Type type, double number, QString text)
        : m_type(type), m_number(number), m_text(std::move(text)) {}

    Type m_type = Empty;
    double m_number = 0.0;
    QString m_text; // Text: the text; Date, DateTime, Time: freexl's ISO form
};

// The first sheet of an .xls workbook (BIFF8, and the BIFF2 to BIFF5 files
// freexl knows), read whole when constructed; the file is closed before the
// constructor returns. Throws WorkbookError on any file it cannot read.
//
// freexl is not safe on damaged files: some crash it, some make it loop or
// allocate without end. So on Unix it runs in a forked child process with a
// memory cap and a time limit, and only the cell values come back; a child
// that crashes, fails or runs out of time is a damaged file to the caller.
// Without fork() (Windows) freexl runs in the calling process.
class Workbook {
public:
    enum class Isolation {
        ChildProcess, // the program's way
        InProcess     // for the fuzz harness: freexl's own faults reach the caller
    };
    explicit Workbook(const QString& path, Isolation isolation = Isolation::ChildProcess);

    // One past the last row that holds a value, the header row included.
    // Wholly empty rows before it count, so a blank row inside the data does
    // not end an import; trailing blank or merely formatted rows do not.
    // 0 for an empty sheet.
    int rowCount() const { return int(m_rows.size()); }
    // One past the last column that holds a value in any row.
    int columnCount() const { return m_columns; }
    // Any cell, zero-based; outside the used range it is empty.
    const WorkbookCell& cell(int row, int column) const;

    // How long the child may take before the file counts as damaged
    // (20 seconds; tests shorten it).
    static int readTimeoutMs();
    static void setReadTimeoutMs(int ms);

private:
    void decode(const std::string& payload);

    std::vector<std::vector<WorkbookCell>> m_rows; // each row up to its last value
    int m_columns = 0;
};
