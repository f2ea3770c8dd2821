#pragma once
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <vector>

// A Windows-style profile file. Section names match without regard to case,
// lines we do not touch (comments, unknown keys, other sections) are kept
// exactly where they are when the file is written back.
//
// A file that is not valid UTF-8 is read as GBK (the local code page of the
// programs that share it). Lines we did not change are written back as the
// bytes we read, line ends included; changed and new lines are written in the
// encoding the file was read in.
class IniFile {
public:
    enum class Encoding { Utf8, Gbk };

    explicit IniFile(QString path = {});

    const QString& path() const { return m_path; }
    // A missing or unreadable file reads as empty; it is created by save().
    void load();
    // Writes the file whole or not at all; *error names the file and the cause.
    bool save(QString* error = nullptr) const;

    QString value(const QString& section, const QString& key, const QString& def = {}) const;
    bool contains(const QString& section, const QString& key) const;
    // Replaces the key's line in place, or adds it after the section's last key;
    // a missing section is added at the end with the name as given. Setting the
    // value a key already has leaves its line as read.
    void setValue(const QString& section, const QString& key, const QString& value);

    // The lines as text, each ended by "\n".
    QString text() const;
    void setText(const QString& text);
    // The file's bytes as save() writes them; false when a changed line holds
    // a character the file's encoding cannot (nothing is written then).
    bool toBytes(QByteArray* out) const;
    void setBytes(const QByteArray& bytes);
    Encoding encoding() const { return m_encoding; }

private:
    struct Line {
        enum Kind { Other, Section, Entry } kind = Other;
        QString raw;      // Other and Section: the line as read
        QString name;     // Section name or entry key
        QString value;    // Entry value
        QByteArray bytes; // as read, line end included; empty for a changed or new line
    };
    int findEntry(const QString& section, const QString& key) const;
    static bool sameName(const QString& a, const QString& b);
    static Line parse(const QString& row);

    QString m_path;
    std::vector<Line> m_lines;
    Encoding m_encoding = Encoding::Utf8;
    QByteArray m_lineEnd = "\n";
};
