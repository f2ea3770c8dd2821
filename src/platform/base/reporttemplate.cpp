/*
 * Turns an HTML report template and a set of data into printable HTML, and decides whether a
 * template file may be used at all. fill cuts the body at the detail markers with
 * Filler::segments. For each page it writes the plain segments once and the detail segments once
 * per detail record, replacing every {{source.column:format}} field; each page after the first is
 * wrapped in a page-break div. Problems are collected once each and returned with the html. load
 * reads and decodes a template file and runs refusal, which bounds the text's size, each detail
 * section's size and the nesting of its tags; any failure falls back to the given default text.
 */
#include "platform/base/reporttemplate.h"
#include "platform/base/dateformat.h"
#include "platform/base/filesaver.h"
#include "platform/base/valueconv.h"
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>
#include <algorithm>

namespace Report {
namespace {

const QRegularExpression& fieldPattern()
{
    // A field is "{{" and "}}" around text that holds no brace.
    static const QRegularExpression re(QStringLiteral("\\{\\{([^{}]*)\\}\\}"));
    return re;
}

const QRegularExpression& fieldNamePattern()
{
    // Captures the source, the column and an optional format after ":", each with its surrounding
    // spaces trimmed: "{{ order.date : yyyy-MM-dd }}" gives "order", "date" and "yyyy-MM-dd".
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_]*)\\.([A-Za-z_][A-Za-z0-9_]*)\\s*(?::\\s*(.*?))?\\s*$"));
    return re;
}

// Spaces inside the markers are forgiven; they are what users type.
const QRegularExpression& startPattern()
{
    static const QRegularExpression re(QStringLiteral("<!--\\s*detail\\s*-->"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

const QRegularExpression& endPattern()
{
    static const QRegularExpression re(QStringLiteral("<!--\\s*/detail\\s*-->"), QRegularExpression::CaseInsensitiveOption);
    return re;
}

QString plainText(const QVariant& v)
{
    // An absent or null value prints nothing.
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: case QMetaType::QDate: return DateFormat::text(ValueConv::toDateTime(v));
    // Fifteen significant digits in 'g' form, so 0.1 + 0.2 prints as 0.3.
    case QMetaType::Double: case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

QString formatted(const QVariant& v, const QString& format)
{
    if (format.isEmpty())
        return plainText(v);
    // Number formats are "0", "0.00" and "#,##0.00". The zeros after the point give the decimals,
    // and the "#,##" prefix adds English-locale thousands separators: 1234.5 with "#,##0.00"
    // becomes "1,234.50".
    static const QRegularExpression number(QStringLiteral("^(#,##)?0(?:\\.(0+))?$"));
    const auto m = number.match(format);
    if (m.hasMatch()) {
        bool ok = false;
        const double d = ValueConv::toNumber(v, &ok);
        // A number format on a value that is not numeric prints the value plainly.
        if (!ok)
            return plainText(v);
        const int decimals = int(m.capturedLength(2));
        if (m.capturedLength(1) > 0)
            return QLocale(QLocale::English).toString(d, 'f', decimals);
        return QString::number(d, 'f', decimals);
    }
    // Any other format is a QDateTime pattern, used only when the value converts to a valid
    // date-time.
    const QDateTime dt = ValueConv::toDateTime(v);
    return dt.isValid() ? dt.toString(format) : plainText(v);
}

struct Segment {
    QString text;
    bool detail = false;
};

class Filler {
public:
    // m_known holds every "source.column" the data declares; field checks each name against it.
    explicit Filler(const Data& data) : m_data(data)
    {
        for (const Source& s : data.sources)
            for (const Column& c : s.columns)
                m_known.insert(s.name + QLatin1Char('.') + c.name);
    }

    // The body split at the detail markers.
    QList<Segment> segments(const QString& body)
    {
        QList<Segment> out;
        qsizetype at = 0;
        for (;;) {
            // Each pass finds the next start marker and the first end marker from the current
            // place. An end marker before that start has no start of its own. The result
            // alternates plain and detail segments, always ends with a plain one and drops the
            // markers: "A<!-- detail -->B<!-- /detail -->C" gives A, B as detail, and C.
            const auto start = startPattern().match(body, at);
            const auto strayEnd = endPattern().match(body, at);
            if (!start.hasMatch()) {
                if (strayEnd.hasMatch())
                    problem(QStringLiteral("明细行的结束标记 %1 前面没有开始标记 %2").arg(detailEnd, detailStart));
                break;
            }
            if (strayEnd.hasMatch() && strayEnd.capturedStart() < start.capturedStart())
                problem(QStringLiteral("明细行的结束标记 %1 前面没有开始标记 %2").arg(detailEnd, detailStart));
            const auto end = endPattern().match(body, start.capturedEnd());
            if (!end.hasMatch()) {
                problem(QStringLiteral("明细行的开始标记 %1 后面没有结束标记 %2，明细行没有打印").arg(detailStart, detailEnd));
                // When an end marker is missing, the text from at, including the lone start
                // marker, becomes one plain segment, so any detail fields in it are reported as
                // outside a detail row.
                break;
            }
            out.push_back({body.mid(at, start.capturedStart() - at), false});
            out.push_back({body.mid(start.capturedEnd(), end.capturedStart() - start.capturedEnd()), true});
            at = end.capturedEnd();
        }
        out.push_back({body.mid(at), false});
        if (std::none_of(out.begin(), out.end(), [](const Segment& s) { return s.detail; }))
            problem(QStringLiteral("模板中没有明细行（%1 … %2），明细行没有打印").arg(detailStart, detailEnd));
        return out;
    }

    QString page(const QList<Segment>& segs, const Page& p)
    {
        QString out;
        for (const Segment& s : segs) {
            if (!s.detail) {
                out += fields(s.text, p, nullptr);
                continue;
            }
            // A page with no detail records leaves its detail segments out entirely.
            for (const Record& row : p.details)
                out += fields(s.text, p, &row);
        }
        return out;
    }

    QStringList problems() const { return m_problems; }
    void problem(const QString& text)
    {
        // A message raised on every page or field is kept once, in the order it was first seen.
        if (!m_problems.contains(text))
            m_problems << text;
    }

private:
    QString fields(const QString& text, const Page& p, const Record* detail)
    {
        QString out;
        qsizetype at = 0;
        for (auto it = fieldPattern().globalMatch(text); it.hasNext();) {
            const auto m = it.next();
            // The text between fields is copied as it stands; only field values are escaped, in
            // field.
            out += QStringView(text).mid(at, m.capturedStart() - at);
            at = m.capturedEnd();
            out += field(m.captured(0), m.captured(1), p, detail);
        }
        out += QStringView(text).mid(at);
        return out;
    }

    QString field(const QString& whole, const QString& inner, const Page& p, const Record* detail)
    {
        const auto m = fieldNamePattern().match(inner);
        if (!m.hasMatch()) {
            problem(QStringLiteral("无法识别的字段 %1").arg(whole));
            // An unreadable field is left in the output as written, so it shows on the page.
            return whole;
        }
        const QString source = m.captured(1);
        const QString column = m.captured(2);
        if (!m_known.contains(source + QLatin1Char('.') + column)) {
            problem(QStringLiteral("未知字段 %1").arg(whole));
            return {};
        }
        QVariant v;
        // Fields of the detail source come from the current detail record; all others come from
        // the page's record for their source. A detail field in a plain segment prints nothing.
        if (source == m_data.detailSource) {
            if (!detail) {
                problem(QStringLiteral("明细字段 %1 只能写在明细行中").arg(whole));
                return {};
            }
            v = detail->value(column);
        } else {
            v = p.records.value(source).value(column);
        }
        // Escaped so that a value holding "<" or "&" prints as text.
        return formatted(v, m.captured(3)).toHtmlEscaped();
    }

    const Data& m_data;
    QSet<QString> m_known;
    QStringList m_problems;
};

bool isVoidElement(QStringView name)
{
    static const QStringList kVoid{QStringLiteral("area"), QStringLiteral("base"), QStringLiteral("br"),
                                   QStringLiteral("col"), QStringLiteral("embed"), QStringLiteral("hr"),
                                   QStringLiteral("img"), QStringLiteral("input"), QStringLiteral("link"),
                                   QStringLiteral("meta"), QStringLiteral("param"), QStringLiteral("source"),
                                   QStringLiteral("track"), QStringLiteral("wbr")};
    // Void elements have no end tag, so nestingRefusal never counts them as open.
    return kVoid.contains(name);
}

// A cell's span as the layout reads it: the attribute's whole number, 1
// when it is missing or no number.
qint64 spanValue(QStringView tag, QStringView attribute)
{
    static const QRegularExpression value(
        QStringLiteral("(?:^|[\\s\"'/])(colspan|rowspan)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)'|([^\\s>]*))"),
        QRegularExpression::CaseInsensitiveOption);
    // Every colspan or rowspan in the tag is read, and the last one named by attribute wins.
    // "data-colspan" does not match, because the name must follow the start, a space, a quote or
    // "/". A value below 1, or one toInt cannot read, counts as 1: colspan="0" and colspan="x"
    // both give 1.
    qint64 span = 1;
    for (auto it = value.globalMatch(tag); it.hasNext();) {
        const auto m = it.next();
        if (m.capturedView(1).compare(attribute, Qt::CaseInsensitive) != 0)
            continue;
        const QStringView text = !m.capturedView(2).isNull() ? m.capturedView(2)
                               : !m.capturedView(3).isNull() ? m.capturedView(3) : m.capturedView(4);
        bool ok = false;
        const int n = text.trimmed().toInt(&ok);
        span = ok ? std::max(1, n) : 1;
    }
    return span;
}

// How deep the elements of the html nest, counted as Qt's parser builds its
// tree: an end tag closes what is open inside its element, a cell or row
// closes the cell or row before it, a p or li the same one just before it.
// Stops as soon as a limit is passed (a hostile text may nest a million
// deep), so it runs in time linear in the text.
QString nestingRefusal(const QString& html)
{
    QList<QString> open;
    QList<int> columns; // for each open element: the columns its cells take, if a row
    int tables = 0;
    // popTo closes every element from place at upward and keeps tables equal to the number of open
    // tables.
    auto popTo = [&](qsizetype at) {
        while (open.size() > at) {
            if (open.back() == QLatin1String("table"))
                --tables;
            open.pop_back();
            columns.pop_back();
        }
    };
    // The nearest open element among names: its place, or -1.
    auto nearest = [&open](std::initializer_list<const char*> names) -> qsizetype {
        // The search walks the stack, which holds at most kMaxNesting names while the scan goes
        // on, so each tag costs bounded work.
        for (qsizetype i = open.size() - 1; i >= 0; --i)
            for (const char* n : names)
                if (open.at(i) == QLatin1String(n))
                    return i;
        return -1;
    };
    const qsizetype size = html.size();
    qsizetype i = 0;
    while ((i = html.indexOf(QLatin1Char('<'), i)) >= 0) {
        if (QStringView(html).mid(i, 4) == QLatin1String("<!--")) {
            const qsizetype end = html.indexOf(QLatin1String("-->"), i + 4);
            // An unclosed comment hides the rest of the text.
            i = end < 0 ? size : end + 3;
            continue;
        }
        ++i;
        const bool closing = i < size && html.at(i) == QLatin1Char('/');
        if (closing)
            ++i;
        qsizetype nameEnd = i;
        while (nameEnd < size && (html.at(nameEnd).isLetterOrNumber() && html.at(nameEnd).unicode() < 128))
            ++nameEnd;
        // i has already moved past "<" and any "/", so the next search starts right after them.
        if (nameEnd == i || !html.at(i).isLetter())
            continue;   // "<" of the text, "<!doctype", "<?xml"
        const QString name = html.mid(i, nameEnd - i).toLower();
        // To the tag's end, past quoted values that may hold ">".
        qsizetype at = nameEnd;
        QChar quote;
        for (; at < size; ++at) {
            const QChar ch = html.at(at);
            if (!quote.isNull()) {
                if (ch == quote)
                    quote = QChar();
            } else if (ch == QLatin1Char('"') || ch == QLatin1Char('\'')) {
                quote = ch;
            } else if (ch == QLatin1Char('>')) {
                break;
            }
        }
        // With no ">", at equals size: the tag is not self-closed, and the loop ends after it.
        const bool selfClosed = at > 0 && at < size && html.at(at - 1) == QLatin1Char('/');
        i = at;
        if (closing) {
            // An end tag closes the nearest open element of its name and everything opened inside
            // it; an end tag with no open element of its name is ignored.
            for (qsizetype k = open.size() - 1; k >= 0; --k)
                if (open.at(k) == name) {
                    popTo(k);
                    break;
                }
            continue;
        }
        if (isVoidElement(name) || selfClosed)
            continue;
        if (name == QLatin1String("td") || name == QLatin1String("th")) {
            // A new cell closes the open cell, unless a row or table is nearer, as in a nested
            // table.
            const qsizetype k = nearest({"td", "th", "tr", "table"});
            if (k >= 0 && (open.at(k) == QLatin1String("td") || open.at(k) == QLatin1String("th")))
                popTo(k);
            // The layout makes a column for each spanned one, a row for each
            // spanned row: a few bytes of span could ask for millions.
            const QStringView tag = QStringView(html).mid(nameEnd, at - nameEnd);
            if (spanValue(tag, u"rowspan") > kMaxTableColumns)
                return QStringLiteral("单元格跨行超过 %1 行").arg(kMaxTableColumns);
            const qsizetype row = nearest({"tr", "table"});
            if (row >= 0 && open.at(row) == QLatin1String("tr")) {
                // The count sits on the row's entry. Each colspan is capped one past the limit so
                // the sum cannot overflow int before it is refused; cells with colspan 3 and 4
                // make the row count 7.
                columns[row] += int(std::min<qint64>(spanValue(tag, u"colspan"), kMaxTableColumns + 1));
                if (columns.at(row) > kMaxTableColumns)
                    return QStringLiteral("表格一行超过 %1 列").arg(kMaxTableColumns);
            }
        } else if (name == QLatin1String("tr")) {
            const qsizetype k = nearest({"tr", "table", "thead", "tbody", "tfoot"});
            // A tr closes the open row, unless a table or section is nearer.
            if (k >= 0 && open.at(k) == QLatin1String("tr"))
                popTo(k);
        } else if (name == QLatin1String("thead") || name == QLatin1String("tbody") || name == QLatin1String("tfoot")) {
            const qsizetype k = nearest({"thead", "tbody", "tfoot", "table"});
            // A new section closes the open section of the same table.
            if (k >= 0 && open.at(k) != QLatin1String("table"))
                popTo(k);
        } else if (!open.isEmpty() && open.back() == name
                   && (name == QLatin1String("p") || name == QLatin1String("li") || name == QLatin1String("dt")
                       || name == QLatin1String("dd") || name == QLatin1String("option"))) {
            // These elements close only when the same one is directly on top: "<p>a<p>b" leaves
            // one p open.
            popTo(open.size() - 1);
        }
        if (name == QLatin1String("script") || name == QLatin1String("style")) {
            // Script and style content is skipped up to their end tag, case ignored, without
            // opening them. That end tag is then read and, with nothing of its name open, ignored.
            // With no end tag, the rest of the text is skipped.
            const qsizetype end = html.indexOf(QStringLiteral("</") + name, i, Qt::CaseInsensitive);
            i = end < 0 ? size : end;
            continue;
        }
        open.push_back(name);
        columns.push_back(0);
        if (name == QLatin1String("table") && ++tables > kMaxTableNesting)
            return QStringLiteral("表格嵌套超过 %1 层").arg(kMaxTableNesting);
        if (open.size() > kMaxNesting)
            return QStringLiteral("标签嵌套超过 %1 层").arg(kMaxNesting);
    }
    return {};
}

} // namespace

QString refusal(const QString& templateText)
{
    // A UTF-16 string never has more units than its UTF-8 form has bytes, so the length test
    // refuses an overlong text without encoding it.
    if (templateText.size() > kMaxTemplateBytes || templateText.toUtf8().size() > kMaxTemplateBytes)
        return QStringLiteral("模板大小超过 %1 KB 的上限").arg(kMaxTemplateBytes / 1024);
    for (qsizetype at = 0;;) {
        const auto start = startPattern().match(templateText, at);
        if (!start.hasMatch())
            break;
        const auto end = endPattern().match(templateText, start.capturedEnd());
        // A detail section with no end marker is measured to the end of the text. Each section is
        // bounded on its own because fill copies it once per detail record.
        const qsizetype stop = end.hasMatch() ? end.capturedStart() : templateText.size();
        if (QStringView(templateText).mid(start.capturedEnd(), stop - start.capturedEnd()).toUtf8().size() > kMaxDetailBytes)
            return QStringLiteral("明细行部分超过 %1 KB 的上限").arg(kMaxDetailBytes / 1024);
        if (!end.hasMatch())
            break;
        at = end.capturedEnd();
    }
    return nestingRefusal(templateText);
}

QString fieldText(const QString& source, const QString& column)
{
    // With identifier names this text matches fieldNamePattern, so fill replaces it.
    return QStringLiteral("{{%1.%2}}").arg(source, column);
}

Filled fill(const QString& templateText, const Data& data)
{
    // Only the body repeats; what stands around it (head, style) is kept once.
    static const QRegularExpression bodyOpen(QStringLiteral("<body[^>]*>"), QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression bodyClose(QStringLiteral("</body\\s*>"), QRegularExpression::CaseInsensitiveOption);
    QString before, body = templateText, after;
    const auto open = bodyOpen.match(templateText);
    if (open.hasMatch()) {
        const auto close = bodyClose.match(templateText, open.capturedEnd());
        // Without "</body>" the body runs to the end of the text. Without a body tag the whole
        // text is the body and nothing is kept around it.
        const qsizetype bodyEnd = close.hasMatch() ? close.capturedStart() : templateText.size();
        before = templateText.left(open.capturedEnd());
        body = templateText.mid(open.capturedEnd(), bodyEnd - open.capturedEnd());
        after = templateText.mid(bodyEnd);
    }

    Filler filler(data);
    const QList<Segment> segs = filler.segments(body);
    // With no pages the template is still filled once, against a default-constructed Page.
    const QList<Page> pages = data.pages.isEmpty() ? QList<Page>{Page()} : data.pages;
    Filled out;
    out.html = before;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        // Each page after the first starts a new sheet when printed; the first page is left
        // unwrapped.
        if (i > 0)
            out.html += QStringLiteral("<div style=\"page-break-before: always\">");
        out.html += filler.page(segs, pages.at(i));
        if (i > 0)
            out.html += QStringLiteral("</div>");
    }
    out.html += after;
    // One Filler serves all pages, so its problems cover all of them.
    out.problems = filler.problems();
    return out;
}

Loaded load(const QString& path, const QString& fallback)
{
    const QString instead = QStringLiteral("，本次使用默认模板。");
    const QString refused = QStringLiteral("报表模板“%1”不能使用：%2");
    QFile file(path);
    // Every failure returns the fallback text with a message that ends with instead.
    if (!file.exists())
        return {fallback, QStringLiteral("报表模板“%1”不存在").arg(path) + instead};
    if (!file.open(QIODevice::ReadOnly))
        return {fallback, QStringLiteral("无法读取报表模板“%1”：%2").arg(path, fileErrorCause(file.error(), file.errorString())) + instead};
    // Never more than the limit is read (the file may be huge, or a device).
    const QByteArray bytes = file.read(kMaxTemplateBytes + 1);
    // Reading one byte past the limit tells an oversized file apart from one exactly at the limit.
    if (bytes.size() > kMaxTemplateBytes)
        return {fallback, refused.arg(path, QStringLiteral("模板大小超过 %1 KB 的上限").arg(kMaxTemplateBytes / 1024)) + instead};
    if (file.error() != QFileDevice::NoError)
        return {fallback, QStringLiteral("无法读取报表模板“%1”：%2").arg(path, fileErrorCause(file.error(), file.errorString())) + instead};
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    // Invalid UTF-8 anywhere in the bytes refuses the file.
    if (utf8.hasError())
        return {fallback, QStringLiteral("报表模板“%1”不是 UTF-8 编码的文本").arg(path) + instead};
    // A file of only whitespace counts as empty.
    if (text.trimmed().isEmpty())
        return {fallback, QStringLiteral("报表模板“%1”是空的").arg(path) + instead};
    const QString why = refusal(text);
    if (!why.isEmpty())
        return {fallback, refused.arg(path, why) + instead};
    return {text, {}};
}

} // namespace Report
