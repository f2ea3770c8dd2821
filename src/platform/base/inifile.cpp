/*
 * Parses a profile file into lines that keep their original bytes, answers lookups by section and
 * key, and writes the file back through saveWholeFile. setBytes picks one encoding for the whole
 * file and splits it into Line records classified by parse. setValue clears a line's bytes when it
 * changes that line, and toBytes re-encodes only such lines while copying the rest as read.
 * Lookups take the first matching key in any section of that name.
 */
#include "platform/base/inifile.h"
#include "platform/base/filesaver.h"
#include <QFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace {
bool isUtf8(const QByteArray& bytes)
{
    QStringDecoder utf8(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(bytes);   // the decoder only runs when converted
    return !utf8.hasError();
}
} // namespace

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

void IniFile::load()
{
    QFile f(m_path);
    // Any open failure, a missing file included, leaves no lines, UTF-8 and "\n", so save creates
    // a new file.
    if (!f.open(QIODevice::ReadOnly)) {
        setBytes({});
        return;
    }
    setBytes(f.readAll());
}

IniFile::Line IniFile::parse(const QString& row)
{
    Line line;
    line.raw = row;
    const QString s = row.trimmed();
    // "[ Main ]" gives the section name "Main"; a "[" line without a closing "]" stays Other.
    if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']'))) {
        line.kind = Line::Section;
        line.name = s.mid(1, s.size() - 2).trimmed();
    } else if (!s.startsWith(QLatin1Char(';')) && s.contains(QLatin1Char('='))) {
        const qsizetype eq = row.indexOf(QLatin1Char('='));
        line.kind = Line::Entry;
        line.name = row.left(eq).trimmed();
        line.value = row.mid(eq + 1).trimmed();
    }
    return line;
}

void IniFile::setBytes(const QByteArray& bytes)
{
    m_lines.clear();
    m_lineEnd = "\n";
    static const QByteArray bom("\xEF\xBB\xBF");
    const bool hasBom = bytes.startsWith(bom);
    // The file is read as GBK only when it is not valid UTF-8 as a whole; an empty or pure ASCII
    // file reads as UTF-8.
    m_encoding = isUtf8(bytes) ? Encoding::Utf8 : Encoding::Gbk;
    QStringDecoder decoder = m_encoding == Encoding::Gbk
        ? QStringDecoder("GBK", QStringConverter::Flag::Stateless)
        : QStringDecoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);

    // '\n' never occurs inside a GBK or UTF-8 character, so bytes split safely.
    qsizetype pos = 0;
    while (pos < bytes.size()) {
        qsizetype next = bytes.indexOf('\n', pos);
        // A last line without '\n' runs to the end of the bytes.
        next = next < 0 ? bytes.size() : next + 1;
        const QByteArray raw = bytes.mid(pos, next - pos);
        QByteArrayView content(raw);
        if (content.endsWith('\n'))
            content.chop(1);
        if (content.endsWith('\r'))
            content.chop(1);
        // The BOM is dropped from the first line's text but kept in its bytes, and the first
        // line's ending decides the ending used for new lines.
        if (pos == 0) {
            if (hasBom)
                content = content.sliced(bom.size());
            if (raw.endsWith("\r\n"))
                m_lineEnd = "\r\n";
        }
        Line line = parse(decoder.decode(content));
        line.bytes = raw;
        m_lines.push_back(std::move(line));
        pos = next;
    }
}

void IniFile::setText(const QString& text)
{
    setBytes(text.toUtf8());
}

QString IniFile::text() const
{
    QString out;
    for (const Line& l : m_lines) {
        // An entry whose bytes were cleared is rebuilt as "key=value", so its original spacing
        // around '=' is gone.
        out += l.kind == Line::Entry && l.bytes.isEmpty() ? l.name + QLatin1Char('=') + l.value : l.raw;
        out += QLatin1Char('\n');
    }
    return out;
}

bool IniFile::toBytes(QByteArray* out) const
{
    QStringEncoder encoder = m_encoding == Encoding::Gbk ? QStringEncoder("GBK") : QStringEncoder(QStringEncoder::Utf8);
    QByteArray bytes;
    for (const Line& l : m_lines) {
        // A last line read without its end gets one when more follows.
        if (!bytes.isEmpty() && !bytes.endsWith('\n'))
            bytes += m_lineEnd;
        if (!l.bytes.isEmpty()) {
            bytes += l.bytes;
            continue;
        }
        bytes += encoder.encode(l.kind == Line::Entry ? l.name + QLatin1Char('=') + l.value : l.raw);
        bytes += m_lineEnd;
    }
    // The error flag covers every line encoded so far, so one unencodable character rejects the
    // whole output and *out is left as it was.
    if (encoder.hasError())
        return false;
    *out = bytes;
    return true;
}

bool IniFile::save(QString* error) const
{
    QByteArray bytes;
    if (!toBytes(&bytes)) {
        if (error)
            *error = fileSaveMessage(m_path, QStringLiteral("新的内容中有文件编码（GBK）无法保存的字符"));
        return false;
    }
    return saveWholeFile(m_path, bytes, error);
}

int IniFile::findEntry(const QString& section, const QString& key) const
{
    bool inSection = false;
    for (int i = 0; i < int(m_lines.size()); ++i) {
        const Line& l = m_lines[i];
        if (l.kind == Line::Section)
            inSection = sameName(l.name, section);
        else if (inSection && l.kind == Line::Entry && sameName(l.name, key))
            return i;
    }
    return -1;
}

bool IniFile::contains(const QString& section, const QString& key) const
{
    return findEntry(section, key) >= 0;
}

QString IniFile::value(const QString& section, const QString& key, const QString& def) const
{
    const int i = findEntry(section, key);
    return i < 0 ? def : m_lines[i].value;
}

void IniFile::setValue(const QString& section, const QString& key, const QString& value)
{
    const int i = findEntry(section, key);
    if (i >= 0) {
        // The key keeps its trimmed spelling as read; cleared bytes make toBytes re-encode the
        // line.
        if (m_lines[i].value != value) {
            m_lines[i].value = value;
            m_lines[i].bytes.clear();
        }
        return;
    }
    Line entry;
    entry.kind = Line::Entry;
    entry.name = key;
    entry.value = value;

    // After the last key of the first matching section.
    int insertAt = -1;
    bool inSection = false;
    for (int j = 0; j < int(m_lines.size()); ++j) {
        const Line& l = m_lines[j];
        // The search stops at the next header after a match, so a section named twice gets the key
        // in its first copy, and a section with no keys gets it right after its header.
        if (l.kind == Line::Section) {
            if (insertAt >= 0)
                break;
            inSection = sameName(l.name, section);
            if (inSection)
                insertAt = j + 1;
        } else if (inSection && l.kind == Line::Entry) {
            insertAt = j + 1;
        }
    }
    // When no section has that name, a header and the entry go at the end; the header has no
    // bytes, so it is written from raw.
    if (insertAt < 0) {
        Line header;
        header.kind = Line::Section;
        header.name = section;
        header.raw = QLatin1Char('[') + section + QLatin1Char(']');
        m_lines.push_back(header);
        m_lines.push_back(entry);
    } else {
        m_lines.insert(m_lines.begin() + insertAt, entry);
    }
}
