#include "inifile.h"
#include <QFile>
#include <QSaveFile>

IniFile::IniFile(QString path) : m_path(std::move(path)) {}

bool IniFile::sameName(const QString& a, const QString& b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

void IniFile::load()
{
    m_lines.clear();
    QFile f(m_path);
    if (!f.open(QIODevice::ReadOnly))
        return;
    setText(QString::fromUtf8(f.readAll()));
}

void IniFile::setText(const QString& text)
{
    m_lines.clear();
    QString t = text;
    if (t.startsWith(QChar(0xFEFF)))
        t.remove(0, 1);
    t.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    QStringList rows = t.split(QLatin1Char('\n'));
    if (!rows.isEmpty() && rows.last().isEmpty())
        rows.removeLast();
    for (const QString& row : rows) {
        Line line;
        line.raw = row;
        const QString s = row.trimmed();
        if (s.startsWith(QLatin1Char('[')) && s.endsWith(QLatin1Char(']'))) {
            line.kind = Line::Section;
            line.name = s.mid(1, s.size() - 2).trimmed();
        } else if (!s.startsWith(QLatin1Char(';')) && s.contains(QLatin1Char('='))) {
            const qsizetype eq = row.indexOf(QLatin1Char('='));
            line.kind = Line::Entry;
            line.name = row.left(eq).trimmed();
            line.value = row.mid(eq + 1).trimmed();
        }
        m_lines.push_back(line);
    }
}

QString IniFile::text() const
{
    QString out;
    for (const Line& l : m_lines) {
        out += l.kind == Line::Entry ? l.name + QLatin1Char('=') + l.value : l.raw;
        out += QLatin1Char('\n');
    }
    return out;
}

bool IniFile::save(QString* error) const
{
    QSaveFile f(m_path);
    if (!f.open(QIODevice::WriteOnly) || f.write(text().toUtf8()) < 0 || !f.commit()) {
        if (error)
            *error = f.errorString();
        return false;
    }
    return true;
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
        m_lines[i].value = value;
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
