#pragma once
#include "inifile.h"
#include <QString>
#include <QStringList>
#include <map>

// The settings object: every key of the program's INI file, as text, for the
// whole run. Windows read and assign values by key; only SaveSettings writes.
class TGlobal {
public:
    // programFile: the program file's full path; the INI file sits beside it.
    explicit TGlobal(const QString& programFile);
    ~TGlobal(); // saves, so every run ends with its settings written back
    TGlobal(const TGlobal&) = delete;
    TGlobal& operator=(const TGlobal&) = delete;

    static QString iniPathFor(const QString& programFile);

    void LoadSettings();
    bool SaveSettings();

    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    QString operator[](const QString& key) const { return value(key); }

    const QString& iniPath() const { return m_ini.path(); }
    const QString& programDir() const { return m_programDir; }

    // Keys in the order they are written back; read-only keys are not among them.
    static const QStringList& writtenKeys();
    static QString defaultOf(const QString& key);

    static constexpr const char* kSection = "Judge";

private:
    QString m_programDir;
    IniFile m_ini;
    std::map<QString, QString> m_values;
};

// The run's one settings object (set by the program block, or by a test).
TGlobal& Global();
void setGlobal(TGlobal* global);
