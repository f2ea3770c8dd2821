#include "common/exportwriters.h"
#include "platform/base/filesaver.h"
#include "platform/listgrid.h"
#include "platform/base/xlswriter.h"
#include <QStringEncoder>
#include <QTableView>
#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

bool isIntegerType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Char: case QMetaType::SChar: case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

bool isFloatType(QMetaType t)
{
    return t.id() == QMetaType::Double || t.id() == QMetaType::Float;
}

const char kUtf8Bom[] = "\xEF\xBB\xBF";

// The file an export writes, whole or not at all (FileSaver). Texts go
// through one encoder for the whole file, a whole string at a time, into a
// buffer that is handed to the file a chunk at a time.
class ExportFile {
public:
    explicit ExportFile(const QString& path) : m_saver(path), m_buffer(kChunk, Qt::Uninitialized)
    {
        if (!m_saver.open())
            throw ExportError(m_saver.errorMessage());
    }
    // Bytes as they are: ASCII, or already encoded.
    void bytes(const char* data, qsizetype size)
    {
        std::memcpy(room(size), data, size_t(size));
        m_used += size;
    }
    void bytes(const QByteArray& b) { bytes(b.constData(), b.size()); }
    // UTF-8. Every string handed here ends with a whole character (a row
    // ends with its line break), so the encoder carries nothing over.
    void text(QStringView s)
    {
        char* at = room(m_utf8.requiredSpace(s.size()));
        m_used = m_utf8.appendToBuffer(at, s) - m_buffer.constData();
    }
    void commit()
    {
        flush();
        if (!m_saver.commit())
            throw ExportError(m_saver.errorMessage());
    }

private:
    static constexpr qsizetype kChunk = 64 * 1024;
    // A write failure stays with the saver; commit reports it.
    void flush()
    {
        if (m_used > 0)
            m_saver.write(m_buffer.constData(), m_used);
        m_used = 0;
    }
    char* room(qsizetype size)
    {
        if (m_used + size > m_buffer.size()) {
            flush();
            if (size > m_buffer.size())
                m_buffer.resize(size);
        }
        return m_buffer.data() + m_used;
    }

    FileSaver m_saver;
    QStringEncoder m_utf8{QStringEncoder::Utf8};
    QByteArray m_buffer;   // the first m_used bytes are not yet in the file
    qsizetype m_used = 0;
};

// Every row of the sheet in order: titles (row 0), data rows, footer; f gets
// the row's number and a function giving its cell texts by column.
template <typename F>
void eachRow(const GridSheet& s, F&& f)
{
    const auto at = [](const QStringList& texts, int c) {
        return c < texts.size() ? QStringView(texts.at(c)) : QStringView();
    };
    f(qsizetype(0), [&](int c) { return at(s.titles, c); });
    CellScratch scratch;
    for (qsizetype r = 0; r < s.rowCount; ++r)
        f(r + 1, [&, r](int c) { return s.cell(r, c, scratch); });
    if (!s.footer.isEmpty())
        f(s.rowCount + 1, [&](int c) { return at(s.footer, c); });
}

// The cell as the text formats write it: the text itself, or a copy in room
// with the quote before it when it would run as a formula.
QStringView inertView(QStringView value, QString& room)
{
    if (!ExportText::runsAsFormula(value))
        return value;
    room.resize(0);
    room += u'\'';
    room += value;
    return room;
}

// A surrogate that is not half of a pair. The files have always held "?" for
// one, as QString::toUtf8 writes it; the encoder would write U+FFFD.
bool loneSurrogateAt(QStringView v, qsizetype i)
{
    const QChar ch = v[i];
    if (ch.isHighSurrogate())
        return i + 1 == v.size() || !v[i + 1].isLowSurrogate();
    if (ch.isLowSurrogate())
        return i == 0 || !v[i - 1].isHighSurrogate();
    return false;
}

// Appends the text with each character through put (which appends it or what
// stands for it) and each lone surrogate as "?".
template <typename Put>
void appendEach(QString& out, QStringView v, Put&& put)
{
    for (qsizetype i = 0; i < v.size(); ++i) {
        const QChar ch = v[i];
        if (ch.isSurrogate() && loneSurrogateAt(v, i))
            out += u'?';
        else
            put(ch);
    }
}

void appendTxt(QString& out, QStringView v)
{
    appendEach(out, v, [&out](QChar ch) {
        out += ch == u'\t' || ch == u'\r' || ch == u'\n' ? QChar(u' ') : ch;
    });
}

void appendCsv(QString& out, QStringView v)
{
    auto special = [](QChar ch) { return ch == u',' || ch == u'"' || ch == u'\r' || ch == u'\n'; };
    // Most fields need nothing done to them.
    if (std::none_of(v.begin(), v.end(), [&](QChar ch) { return special(ch) || ch.isSurrogate(); })) {
        out += v;
        return;
    }
    const bool quote = std::any_of(v.begin(), v.end(), special);
    if (quote)
        out += u'"';
    appendEach(out, v, [&out](QChar ch) {
        if (ch == u'"')
            out += u'"';
        out += ch;
    });
    if (quote)
        out += u'"';
}

void appendHtml(QString& out, QStringView v)
{
    appendEach(out, v, [&out](QChar ch) {
        switch (ch.unicode()) {
        case u'&': out += QLatin1String("&amp;"); break;
        case u'<': out += QLatin1String("&lt;"); break;
        case u'>': out += QLatin1String("&gt;"); break;
        case u'"': out += QLatin1String("&quot;"); break;
        case u'\'': out += QLatin1String("&#39;"); break;
        default: out += ch; break;
        }
    });
}

// Whether a number cell holding the text's double shows the text: at most 15
// significant digits always do; more (a sum of 16 digits, 100000000200.4999)
// only when the double's shortest text is the text itself. Otherwise the
// cell holds the text, so the file keeps every digit the grid shows.
bool numberKeepsText(QStringView text, double d)
{
    int digits = 0;
    bool leading = true;
    for (const QChar ch : text) {
        if (ch == u'e' || ch == u'E')
            break;
        if (!ch.isDigit())
            continue;
        leading = leading && ch == u'0';
        digits += leading ? 0 : 1;
    }
    if (digits <= 15)
        return true;
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, d, std::chars_format::fixed);
    return res.ec == std::errc() && text == QLatin1String(buf, res.ptr - buf);
}

int writeXls(const GridSheet& s, const QString& path)
{
    XlsCheckRowCount(s.rowCount + 1 + (s.footer.isEmpty() ? 0 : 1));
    XlsHandle h = XlsBeginFile(path);
    const int columns = int(s.titles.size());
    eachRow(s, [&](qsizetype row, const auto& cell) {
        for (int c = 0; c < columns; ++c) {
            const QStringView text = cell(c);
            if (text.isEmpty())
                continue;
            bool ok = false;
            const double d = row > 0 && s.numeric.value(c) ? text.toDouble(&ok) : 0;
            if (ok && numberKeepsText(text, d))
                XlsWriteNumber(*h, int(row), c, d);
            else
                XlsWriteLabel(*h, int(row), c, text);
        }
    });
    return XlsEndFile(*h);
}

// Text and csv: one line a row, fields between separators, CRLF.
void writeLines(const GridSheet& s, const QString& path, QChar separator, void (*append)(QString&, QStringView))
{
    ExportFile file(path);
    file.bytes(kUtf8Bom, 3);
    const int columns = int(s.titles.size());
    QString line;
    QString room;
    eachRow(s, [&](qsizetype, const auto& cell) {
        line.resize(0);   // keeps its room for the next row
        for (int c = 0; c < columns; ++c) {
            if (c > 0)
                line += separator;
            append(line, inertView(cell(c), room));
        }
        line += QLatin1String("\r\n");
        file.text(line);
    });
    file.commit();
}

void writeHtml(const GridSheet& s, const QString& path)
{
    ExportFile file(path);
    file.text(u"<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
              u"<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<thead>\n");
    const int columns = int(s.titles.size());
    QString line;
    QString room;
    eachRow(s, [&](qsizetype row, const auto& cell) {
        const bool titles = row == 0;
        const bool footer = row == s.rowCount + 1;
        line.resize(0);
        if (footer)
            line += QLatin1String("<tfoot>\n");
        line += QLatin1String("<tr>");
        for (int c = 0; c < columns; ++c) {
            line += titles ? QLatin1String("<th") : QLatin1String("<td");
            if (!titles && s.numeric.value(c))
                line += QLatin1String(" align=\"right\"");
            line += u'>';
            appendHtml(line, inertView(cell(c), room));
            line += titles ? QLatin1String("</th>") : QLatin1String("</td>");
        }
        line += QLatin1String("</tr>\n");
        if (titles)
            line += QLatin1String("</thead>\n<tbody>\n");
        if (row == s.rowCount)   // the last data row, or the titles of a sheet without rows
            line += QLatin1String("</tbody>\n");
        if (footer)
            line += QLatin1String("</tfoot>\n");
        file.text(line);
    });
    file.text(u"</table>\n</body>\n</html>\n");
    file.commit();
}

void appendRtf(QByteArray& out, QStringView value)
{
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char16_t u = value.at(i).unicode();
        switch (u) {
        case u'\\': out += "\\\\"; continue;
        case u'{': out += "\\{"; continue;
        case u'}': out += "\\}"; continue;
        case u'\t': out += "\\tab "; continue;
        case u'\r':
            if (i + 1 < value.size() && value.at(i + 1) == QLatin1Char('\n'))
                ++i;
            out += "\\line ";
            continue;
        case u'\n': out += "\\line "; continue;
        default: break;
        }
        if (u < 0x20)
            out += ' ';
        else if (u < 0x80)
            out += char(u);
        else   // RTF numbers are signed 16 bits; a surrogate pair is two escapes
            out += "\\u" + QByteArray::number(qint16(u)) + '?';
    }
}

void writeRtf(const GridSheet& s, const QString& path)
{
    const int columns = int(s.titles.size());
    // Cell boundaries in twips: 15 to a screen pixel at 96 dpi.
    QByteArray rowDef("\\trowd\\trgaph60\\trleft0");
    int right = 0;
    for (int c = 0; c < columns; ++c) {
        right += qMax(s.widths.value(c), 20) * 15;
        rowDef += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                  "\\clbrdrr\\brdrs\\brdrw10\\cellx" + QByteArray::number(right);
    }
    rowDef += '\n';
    ExportFile file(path);
    file.bytes("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n\\f0\\fs18\n");
    QByteArray line;
    QString room;
    eachRow(s, [&](qsizetype row, const auto& cell) {
        line = rowDef;
        for (int c = 0; c < columns; ++c) {
            line += "\\pard\\intbl";
            line += row == 0 ? "\\qc\\b " : (s.numeric.value(c) ? "\\qr " : "\\ql ");
            appendRtf(line, inertView(cell(c), room));
            line += row == 0 ? "\\b0\\cell\n" : "\\cell\n";
        }
        line += "\\row\n";
        file.bytes(line);
    });
    file.bytes("\\pard\\par\n}\n");
    file.commit();
}

} // namespace

namespace ExportText {

bool runsAsFormula(QStringView value)
{
    if (value.isEmpty())
        return false;
    switch (value.front().unicode()) {
    case u'=': case u'+': case u'-': case u'@': case u'\t': case u'\r': break;
    default: return false;
    }
    // A signed number is data, not a formula: it stays a number.
    const bool numberChars = std::all_of(value.begin(), value.end(), [](QChar ch) {
        return ch.isDigit() || QStringView(u"+-.,eE").contains(ch);
    });
    bool number = false;
    if (numberChars)
        value.toString().remove(QLatin1Char(',')).toDouble(&number);
    return !number;
}

QByteArray rtf(const QString& value)
{
    QByteArray out;
    appendRtf(out, value);
    return out;
}

} // namespace ExportText


GridSheet GridSheet::of(const ListGrid& grid)
{
    GridSheet s;
    const ListGridModel& model = grid.model();
    QList<int> shown;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (grid.view()->isColumnHidden(c))
            continue;
        shown << c;
        s.titles << model.columns().at(c).title;
        s.widths << grid.columnWidth(c);
        s.numeric << bool(model.alignment(c) & Qt::AlignRight);
    }
    s.rowCount = model.rowCount();
    s.cell = [&model, shown](qsizetype row, int column, CellScratch& scratch) {
        return model.textView(int(row), shown.at(column), scratch);
    };
    if (model.hasFooter())
        for (int c : shown)
            s.footer << model.footerText(c);
    return s;
}

GridTable GridTable::of(const ListGrid& grid)
{
    const GridSheet s = GridSheet::of(grid);
    GridTable t{s.titles, s.widths, s.numeric, {}, s.footer};
    t.rows.reserve(size_t(s.rowCount));
    CellScratch scratch;
    for (qsizetype r = 0; r < s.rowCount; ++r) {
        QStringList texts;
        texts.reserve(s.titles.size());
        for (int c = 0; c < s.titles.size(); ++c)
            texts << s.cell(r, c, scratch).toString();
        t.rows.push_back(std::move(texts));
    }
    return t;
}

GridSheet GridTable::sheet() const
{
    return {titles, widths, numeric, footer, qsizetype(rows.size()), [this](qsizetype row, int column, CellScratch&) {
                const QStringList& texts = rows[size_t(row)];
                return column < texts.size() ? QStringView(texts.at(column)) : QStringView();
            }};
}

int writeGridSheet(const GridSheet& sheet, ExportFormat format, const QString& path)
{
    switch (format) {
    case ExportFormat::Xls: return writeXls(sheet, path);
    case ExportFormat::Text: writeLines(sheet, path, QLatin1Char('\t'), appendTxt); break;
    case ExportFormat::Csv: writeLines(sheet, path, QLatin1Char(','), appendCsv); break;
    case ExportFormat::Html: writeHtml(sheet, path); break;
    case ExportFormat::Rtf: writeRtf(sheet, path); break;
    }
    return 0;
}

int writeGridTable(const GridTable& table, ExportFormat format, const QString& path)
{
    return writeGridSheet(table.sheet(), format, path);
}

int writeGridXls(const ListGrid& grid, const QString& path)
{
    const ListGridModel& model = grid.model();
    XlsCheckRowCount(qsizetype(model.rowCount()) + 1);
    XlsHandle h = XlsBeginFile(path);
    XlsWriteFormat(*h, QStringLiteral("yyyy-mm-dd hh:mm:ss"));
    QList<int> shown;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (grid.view()->isColumnHidden(c))
            continue;
        shown << c;
        XlsWriteLabel(*h, 0, c, model.columns().at(c).title);
    }
    for (int r = 0; r < model.rowCount(); ++r) {
        for (int c : shown) {
            // A column whose field the query lacks stays empty.
            if (!model.hasField(c))
                continue;
            const QMetaType type = model.fieldType(c);
            const QVariant v = model.raw(r, c);
            const bool key = model.columns().at(c).field.compare(QLatin1String("iid"), Qt::CaseInsensitive) == 0;
            if (!key && isIntegerType(type)) {
                bool ok = true;
                const qint64 n = v.isNull() ? 0 : v.toLongLong(&ok);
                if (ok) {
                    XlsWriteInteger(*h, r + 1, c, n);
                    continue;
                }
            } else if (!key && isFloatType(type)) {
                bool ok = true;
                const double d = v.isNull() ? 0 : GridText::toNumber(v, &ok);
                if (ok) {
                    XlsWriteNumber(*h, r + 1, c, d);
                    continue;
                }
            }
            XlsWriteLabel(*h, r + 1, c, model.text(r, c));
        }
    }
    return XlsEndFile(*h);
}
