/*
 * Reads the first sheet of an .xls file into memory as rows of typed cells, and turns cell values
 * into plain text and Qt dates. The constructor checks the file's size, reads it whole and passes
 * the bytes to xls::readFirstSheet. That call's callback stores each cell into m_rows, growing the
 * rows and counting slots against kMaxCells. Reader failures and allocation failure become a
 * WorkbookError with a message for the user. Cells keep their raw number; WorkbookCell converts
 * date serials against kEpoch, and numbers through numberAsTyped, only when asked.
 */
#include "platform/base/workbook.h"
#include "platform/base/xlsreader.h"
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// What one import may take: a workbook of 65536 rows of a few columns fits
// well inside; a hostile file stops here instead of taking the machine's memory.
constexpr qint64 kMaxFileBytes = qint64(128) << 20;
constexpr size_t kMaxTextBytes = size_t(64) << 20;
constexpr size_t kMaxCells = 2'000'000;

QString reasonFor(xls::Failure f)
{
    switch (f) {
    case xls::Failure::NotAWorkbook:
        return QStringLiteral("不是Excel 97-2003工作簿（.xls）文件");
    case xls::Failure::Damaged:
        return QStringLiteral("文件已损坏或不完整");
    case xls::Failure::NoWorkbookStream:
        return QStringLiteral("文件中没有Excel工作簿");
    case xls::Failure::NoSheet:
        return QStringLiteral("工作簿中没有工作表");
    case xls::Failure::Password:
        return QStringLiteral("工作簿有密码保护");
    case xls::Failure::UnknownCodePage:
        return QStringLiteral("文件中的文字编码无法识别");
    case xls::Failure::TooMuchText:
        return QStringLiteral("工作簿中的文字超过 %1 MB，无法导入").arg(kMaxTextBytes >> 20);
    }
    // Reached only for a value outside the listed failures, which is reported as damage.
    return QStringLiteral("文件已损坏或不完整");
}

// Serial 0 is this day, so serial 45000.5 is 45000 days later at noon.
const QDate kEpoch(1899, 12, 30);

// Seconds into the day of a date serial, rounded to the nearest second.
qint64 serialSeconds(double serial)
{
    // llround keeps a serial stored a hair short from losing a second: 0.49999999 of a day is
    // 43199.999 seconds, which rounds to 43200, or 12:00:00.
    return qint64(std::llround(serial * 86400.0));
}

} // namespace

WorkbookError::WorkbookError(const QString& reason)
    : std::runtime_error(QStringLiteral("无法读取Excel文件：%1").arg(reason).toStdString())
    , m_text(QStringLiteral("无法读取Excel文件：%1").arg(reason))
    , m_reason(reason)
{
}

QString numberAsTyped(double value)
{
    if (!std::isfinite(value))
        return {};
    if (value == 0)
        return QStringLiteral("0");
    // Fifteen significant digits, as a spreadsheet shows them.
    char buf[48];
    // "%.14e" gives one digit, a point and fourteen decimals, which is 15 significant digits;
    // 13800000000 becomes "1.38000000000000e+10". The sign comes from fabs being undone below.
    std::snprintf(buf, sizeof buf, "%.14e", std::fabs(value));
    const char* e = std::strchr(buf, 'e');
    if (!e)
        return QString::number(value, 'g', 15);
    const int exponent = std::atoi(e + 1);
    if (exponent >= 21 || exponent < -10)
        return QString::number(value, 'g', 15);
    // Joins the leading digit and the decimals, skipping the point, then drops trailing zeros; the
    // example above leaves "138" with exponent 10.
    std::string digits(1, buf[0]);
    digits.append(buf + 2, size_t(e - buf - 2));
    while (digits.size() > 1 && digits.back() == '0')
        digits.pop_back();

    std::string out = value < 0 ? "-" : "";
    // With point 11 and three digits, eight zeros follow: "13800000000". 0.1 + 0.2 gives "3" with
    // exponent -1, so point is 0 and the result is "0.3".
    const int point = exponent + 1; // digits before the decimal point
    if (point <= 0) {
        out += "0.";
        out.append(size_t(-point), '0');
        out += digits;
    } else if (size_t(point) >= digits.size()) {
        out += digits;
        out.append(size_t(point) - digits.size(), '0');
    } else {
        out += digits.substr(0, size_t(point));
        out += '.';
        out += digits.substr(size_t(point));
    }
    return QString::fromLatin1(out.data(), qsizetype(out.size()));
}

QDateTime WorkbookCell::toDateTime() const
{
    if (m_type != Date && m_type != DateTime)
        return {};
    const qint64 seconds = serialSeconds(m_number);
    // Whole days from the epoch; the remainder below is the time of day.
    const QDate day = kEpoch.addDays(seconds / 86400);
    if (m_type == Date)
        return day.startOfDay();
    return QDateTime(day, QTime(0, 0).addSecs(int(seconds % 86400)));
}

QTime WorkbookCell::toTime() const
{
    if (m_type == Time)
        return QTime(0, 0).addSecs(int(serialSeconds(m_number) % 86400));
    if (m_type == DateTime)
        return toDateTime().time();
    return {};
}

QString WorkbookCell::toString() const
{
    switch (m_type) {
    case Empty:
    case NoValue:
        return {};
    case Integer:
        // The conversion truncates toward zero.
        return QString::number(qint64(m_number));
    case Double:
        return numberAsTyped(m_number);
    case Date:
        return toDate().toString(QStringLiteral("yyyy-MM-dd"));
    case DateTime:
        return toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    case Time:
        return toTime().toString(QStringLiteral("HH:mm:ss"));
    case Text:
        return m_text;
    }
    return {};
}

Workbook::Workbook(const QString& path)
{
    const QFileInfo info(path);
    if (!info.exists())
        throw WorkbookError(QStringLiteral("文件不存在"));
    if (!info.isFile())
        throw WorkbookError(QStringLiteral("不是文件"));
    if (info.size() == 0)
        throw WorkbookError(QStringLiteral("文件是空的"));
    if (info.size() > kMaxFileBytes)
        throw WorkbookError(QStringLiteral("文件超过 %1 MB，无法导入").arg(kMaxFileBytes >> 20));
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw WorkbookError(QStringLiteral("文件无法打开"));
    const QByteArray bytes = f.readAll();
    f.close();
    // Checked again after reading, as the file may no longer match what QFileInfo saw.
    if (bytes.isEmpty() || bytes.size() > kMaxFileBytes)
        throw WorkbookError(QStringLiteral("文件无法读取"));

    auto store = [this](xls::Cell&& c) {
        WorkbookCell cell;
        switch (c.kind) {
        case xls::Cell::Integer: cell = WorkbookCell(WorkbookCell::Integer, c.number, {}); break;
        case xls::Cell::Number: cell = WorkbookCell(WorkbookCell::Double, c.number, {}); break;
        case xls::Cell::Date: cell = WorkbookCell(WorkbookCell::Date, c.number, {}); break;
        case xls::Cell::DateTime: cell = WorkbookCell(WorkbookCell::DateTime, c.number, {}); break;
        case xls::Cell::Time: cell = WorkbookCell(WorkbookCell::Time, c.number, {}); break;
        case xls::Cell::Text: cell = WorkbookCell(WorkbookCell::Text, 0.0, std::move(c.text)); break;
        case xls::Cell::NoValue: cell = WorkbookCell(WorkbookCell::NoValue, 0.0, {}); break;
        }
        // Cells may arrive in any order. A row is created on its first cell, and the rows skipped
        // before it stay empty vectors.
        if (c.row >= m_rows.size())
            m_rows.resize(size_t(c.row) + 1);
        std::vector<WorkbookCell>& cells = m_rows[c.row];
        if (c.column >= cells.size()) {
            // Rows are held up to their last value: count what that holds.
            m_slots += size_t(c.column) + 1 - cells.size();
            if (m_slots > kMaxCells)
                throw WorkbookError(QStringLiteral("工作表的单元格超过 %1 万个，无法导入").arg(kMaxCells / 10000));
            cells.resize(size_t(c.column) + 1);
        }
        // A second cell at the same place replaces the first.
        cells[c.column] = std::move(cell);
        m_columns = std::max(m_columns, int(cells.size()));
    };
    try {
        xls::Limits limits;
        limits.maxTextBytes = kMaxTextBytes;
        xls::readFirstSheet(bytes, store, limits);
    } catch (const xls::XlsReadError& e) {
        throw WorkbookError(reasonFor(e.failure));
    } catch (const std::bad_alloc&) {
        throw WorkbookError(QStringLiteral("内存不足，无法读取文件"));
    }
}

const WorkbookCell& Workbook::cell(int row, int column) const
{
    // One object serves every out-of-range request, so the returned reference stays valid after
    // the call.
    static const WorkbookCell empty;
    if (row < 0 || column < 0 || row >= rowCount() || column >= int(m_rows[size_t(row)].size()))
        return empty;
    return m_rows[size_t(row)][size_t(column)];
}
