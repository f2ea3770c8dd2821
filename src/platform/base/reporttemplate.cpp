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
    static const QRegularExpression re(QStringLiteral("\\{\\{([^{}]*)\\}\\}"));
    return re;
}

const QRegularExpression& fieldNamePattern()
{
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
    if (!v.isValid() || v.isNull())
        return {};
    switch (v.metaType().id()) {
    case QMetaType::QDateTime: case QMetaType::QDate: return DateFormat::text(ValueConv::toDateTime(v));
    case QMetaType::Double: case QMetaType::Float: return QString::number(v.toDouble(), 'g', 15);
    default: return v.toString();
    }
}

QString formatted(const QVariant& v, const QString& format)
{
    if (format.isEmpty())
        return plainText(v);
    static const QRegularExpression number(QStringLiteral("^(#,##)?0(?:\\.(0+))?$"));
    const auto m = number.match(format);
    if (m.hasMatch()) {
        bool ok = false;
        const double d = ValueConv::toNumber(v, &ok);
        if (!ok)
            return plainText(v);
        const int decimals = int(m.capturedLength(2));
        if (m.capturedLength(1) > 0)
            return QLocale(QLocale::English).toString(d, 'f', decimals);
        return QString::number(d, 'f', decimals);
    }
    const QDateTime dt = ValueConv::toDateTime(v);
    return dt.isValid() ? dt.toString(format) : plainText(v);
}

struct Segment {
    QString text;
    bool detail = false;
};

class Filler {
public:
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
            for (const Record& row : p.details)
                out += fields(s.text, p, &row);
        }
        return out;
    }

    QStringList problems() const { return m_problems; }
    void problem(const QString& text)
    {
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
            return whole;
        }
        const QString source = m.captured(1);
        const QString column = m.captured(2);
        if (!m_known.contains(source + QLatin1Char('.') + column)) {
            problem(QStringLiteral("未知字段 %1").arg(whole));
            return {};
        }
        QVariant v;
        if (source == m_data.detailSource) {
            if (!detail) {
                problem(QStringLiteral("明细字段 %1 只能写在明细行中").arg(whole));
                return {};
            }
            v = detail->value(column);
        } else {
            v = p.records.value(source).value(column);
        }
        return formatted(v, m.captured(3)).toHtmlEscaped();
    }

    const Data& m_data;
    QSet<QString> m_known;
    QStringList m_problems;
};

} // namespace

QString fieldText(const QString& source, const QString& column)
{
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
        const qsizetype bodyEnd = close.hasMatch() ? close.capturedStart() : templateText.size();
        before = templateText.left(open.capturedEnd());
        body = templateText.mid(open.capturedEnd(), bodyEnd - open.capturedEnd());
        after = templateText.mid(bodyEnd);
    }

    Filler filler(data);
    const QList<Segment> segs = filler.segments(body);
    const QList<Page> pages = data.pages.isEmpty() ? QList<Page>{Page()} : data.pages;
    Filled out;
    out.html = before;
    for (qsizetype i = 0; i < pages.size(); ++i) {
        if (i > 0)
            out.html += QStringLiteral("<div style=\"page-break-before: always\">");
        out.html += filler.page(segs, pages.at(i));
        if (i > 0)
            out.html += QStringLiteral("</div>");
    }
    out.html += after;
    out.problems = filler.problems();
    return out;
}

Loaded load(const QString& path, const QString& fallback)
{
    const QString instead = QStringLiteral("，本次使用默认模板。");
    QFile file(path);
    if (!file.exists())
        return {fallback, QStringLiteral("报表模板“%1”不存在").arg(path) + instead};
    if (!file.open(QIODevice::ReadOnly))
        return {fallback, QStringLiteral("无法读取报表模板“%1”：%2").arg(path, fileErrorCause(file.error(), file.errorString())) + instead};
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return {fallback, QStringLiteral("无法读取报表模板“%1”：%2").arg(path, fileErrorCause(file.error(), file.errorString())) + instead};
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8(bytes);
    if (utf8.hasError())
        return {fallback, QStringLiteral("报表模板“%1”不是 UTF-8 编码的文本").arg(path) + instead};
    if (text.trimmed().isEmpty())
        return {fallback, QStringLiteral("报表模板“%1”是空的").arg(path) + instead};
    return {text, {}};
}

} // namespace Report
