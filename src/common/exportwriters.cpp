#include "exportwriters.h"
#include "filesaver.h"
#include "listgrid.h"
#include "xlswriter.h"
#include <QTableView>

namespace {

// BIFF2 row numbers are 16 bits.
constexpr qsizetype kXlsMaxRows = 65536;

void checkXlsRows(qsizetype rows)
{
    if (rows > kXlsMaxRows)
        throw ExportError(QStringLiteral("数据共 %1 行，超出 .xls 文件的 %2 行上限").arg(rows).arg(kXlsMaxRows));
}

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

void saveFile(const QString& path, const QByteArray& bytes)
{
    QString error;
    if (!saveWholeFile(path, bytes, &error))
        throw ExportError(error);
}

const QByteArray kUtf8Bom("\xEF\xBB\xBF");

// Every row of the table in order: titles, data rows, footer.
template <typename F>
void eachRow(const GridTable& t, F&& f)
{
    f(t.titles);
    for (const QStringList& r : t.rows)
        f(r);
    if (!t.footer.isEmpty())
        f(t.footer);
}

int writeXls(const GridTable& t, const QString& path)
{
    checkXlsRows(qsizetype(t.rows.size()) + 1 + (t.footer.isEmpty() ? 0 : 1));
    XlsHandle h = XlsBeginFile(path);
    int row = 0;
    eachRow(t, [&](const QStringList& cells) {
        const bool titles = row == 0;
        for (int c = 0; c < cells.size(); ++c) {
            const QString& s = cells.at(c);
            if (s.isEmpty())
                continue;
            bool ok = false;
            const double d = !titles && t.numeric.value(c) ? s.toDouble(&ok) : 0;
            if (ok)
                XlsWriteNumber(*h, row, c, d);
            else
                XlsWriteLabel(*h, row, c, s);
        }
        ++row;
    });
    return XlsEndFile(*h);
}

void writeText(const GridTable& t, const QString& path)
{
    QString out;
    eachRow(t, [&](const QStringList& cells) {
        QStringList fields;
        for (const QString& s : cells)
            fields << ExportText::txtField(s);
        out += fields.join(QLatin1Char('\t')) + QStringLiteral("\r\n");
    });
    saveFile(path, kUtf8Bom + out.toUtf8());
}

void writeCsv(const GridTable& t, const QString& path)
{
    QString out;
    eachRow(t, [&](const QStringList& cells) {
        QStringList fields;
        for (const QString& s : cells)
            fields << ExportText::csvField(s);
        out += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    });
    saveFile(path, kUtf8Bom + out.toUtf8());
}

void writeHtml(const GridTable& t, const QString& path)
{
    auto row = [&t](const QStringList& cells, const char* tag) {
        QString s = QStringLiteral("<tr>");
        for (int c = 0; c < cells.size(); ++c) {
            const bool right = qstrcmp(tag, "td") == 0 && t.numeric.value(c);
            s += QStringLiteral("<%1%2>%3</%1>")
                     .arg(QLatin1String(tag), right ? QStringLiteral(" align=\"right\"") : QString(),
                          ExportText::html(cells.at(c)));
        }
        return s + QStringLiteral("</tr>\n");
    };
    QString out = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n</head>\n<body>\n"
                                 "<table border=\"1\" cellspacing=\"0\" cellpadding=\"2\">\n<thead>\n");
    out += row(t.titles, "th");
    out += QStringLiteral("</thead>\n<tbody>\n");
    for (const QStringList& r : t.rows)
        out += row(r, "td");
    out += QStringLiteral("</tbody>\n");
    if (!t.footer.isEmpty())
        out += QStringLiteral("<tfoot>\n") + row(t.footer, "td") + QStringLiteral("</tfoot>\n");
    out += QStringLiteral("</table>\n</body>\n</html>\n");
    saveFile(path, out.toUtf8());
}

void writeRtf(const GridTable& t, const QString& path)
{
    // Cell boundaries in twips: 15 to a screen pixel at 96 dpi.
    QByteArray rowDef("\\trowd\\trgaph60\\trleft0");
    int right = 0;
    for (int c = 0; c < t.titles.size(); ++c) {
        right += qMax(t.widths.value(c), 20) * 15;
        rowDef += "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10"
                  "\\clbrdrr\\brdrs\\brdrw10\\cellx" + QByteArray::number(right);
    }
    QByteArray out("{\\rtf1\\ansi\\ansicpg936\\deff0\\uc1\n{\\fonttbl{\\f0\\fnil\\fcharset134 SimSun;}}\n\\f0\\fs18\n");
    int row = 0;
    eachRow(t, [&](const QStringList& cells) {
        out += rowDef + '\n';
        for (int c = 0; c < cells.size(); ++c) {
            out += "\\pard\\intbl";
            out += row == 0 ? "\\qc\\b " : (t.numeric.value(c) ? "\\qr " : "\\ql ");
            out += ExportText::rtf(cells.at(c));
            out += row == 0 ? "\\b0\\cell\n" : "\\cell\n";
        }
        out += "\\row\n";
        ++row;
    });
    out += "\\pard\\par\n}\n";
    saveFile(path, out);
}

} // namespace

namespace ExportText {

QString csvField(const QString& value)
{
    static const QString special = QStringLiteral(",\"\r\n");
    bool quote = false;
    for (const QChar ch : value)
        if (special.contains(ch)) {
            quote = true;
            break;
        }
    if (!quote)
        return value;
    QString s = value;
    s.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + s + QLatin1Char('"');
}

QString txtField(const QString& value)
{
    QString s = value;
    for (QChar& ch : s)
        if (ch == QLatin1Char('\t') || ch == QLatin1Char('\r') || ch == QLatin1Char('\n'))
            ch = QLatin1Char(' ');
    return s;
}

QString html(const QString& value)
{
    QString s = value.toHtmlEscaped();   // & < > "
    s.replace(QLatin1Char('\''), QStringLiteral("&#39;"));
    return s;
}

QByteArray rtf(const QString& value)
{
    QByteArray out;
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
    return out;
}

} // namespace ExportText

GridTable GridTable::of(const ListGrid& grid)
{
    GridTable t;
    const ListGridModel& model = grid.model();
    QList<int> shown;
    for (int c = 0; c < model.columnCount(); ++c) {
        if (grid.view()->isColumnHidden(c))
            continue;
        shown << c;
        t.titles << model.columns().at(c).title;
        t.widths << grid.columnWidth(c);
        t.numeric << bool(model.alignment(c) & Qt::AlignRight);
    }
    t.rows.reserve(size_t(model.rowCount()));
    for (int r = 0; r < model.rowCount(); ++r) {
        QStringList texts;
        texts.reserve(shown.size());
        for (int c : shown)
            texts << model.text(r, c);
        t.rows.push_back(std::move(texts));
    }
    if (model.hasFooter())
        for (int c : shown)
            t.footer << model.footerText(c);
    return t;
}

int writeGridTable(const GridTable& table, ExportFormat format, const QString& path)
{
    switch (format) {
    case ExportFormat::Xls: return writeXls(table, path);
    case ExportFormat::Text: writeText(table, path); break;
    case ExportFormat::Csv: writeCsv(table, path); break;
    case ExportFormat::Html: writeHtml(table, path); break;
    case ExportFormat::Rtf: writeRtf(table, path); break;
    }
    return 0;
}

int writeGridXls(const ListGrid& grid, const QString& path)
{
    const ListGridModel& model = grid.model();
    checkXlsRows(qsizetype(model.rowCount()) + 1);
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
