#pragma once
#include <QString>
#include <QStringList>
#include <vector>

// A Windows-style profile file. Section names match without regard to case,
// lines we do not touch (comments, unknown keys, other sections) are kept
// exactly where they are when the file is written back.
class IniFile {
public:
    explicit IniFile(QString path = {});

    const QString& path() const { return m_path; }
    // A missing or unreadable file reads as empty; it is created by save().
    void load();
    bool save(QString* error = nullptr) const;

    QString value(const QString& section, const QString& key, const QString& def = {}) const;
    bool contains(const QString& section, const QString& key) const;
    // Replaces the key's line in place, or adds it after the section's last key;
    // a missing section is added at the end with the name as given.
    void setValue(const QString& section, const QString& key, const QString& value);

    QString text() const;
    void setText(const QString& text);

private:
    struct Line {
        enum Kind { Other, Section, Entry } kind = Other;
        QString raw;      // Other and Section: the line as read
        QString name;     // Section name or entry key
        QString value;    // Entry value
    };
    int findEntry(const QString& section, const QString& key) const;
    static bool sameName(const QString& a, const QString& b);

    QString m_path;
    std::vector<Line> m_lines;
};
