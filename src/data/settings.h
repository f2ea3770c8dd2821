#pragma once
#include "platform/base/inifile.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <optional>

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
    // Writes the file whole or not at all; on failure the old file stays and
    // the failure handler gets a message naming the file and the cause.
    bool SaveSettings();
    // Who tells the user about a failed save (the program shows a box).
    void setSaveFailedHandler(std::function<void(const QString&)> handler) { m_saveFailed = std::move(handler); }

    QString value(const QString& key) const;
    void setValue(const QString& key, const QString& value);
    QString operator[](const QString& key) const { return value(key); }

    const QString& iniPath() const { return m_ini.path(); }
    const QString& programDir() const { return m_programDir; }

    // Keys in the order they are written back; read-only keys are not among them.
    static const QStringList& writtenKeys();

    static constexpr const char* kSection = "Judge";

private:
    QString m_programDir;
    IniFile m_ini;
    std::map<QString, QString> m_values;
    std::function<void(const QString&)> m_saveFailed;
};

// The business database db_driver names. Only the README's values count: a
// misspelt one must not fall back to an empty SQLite file that looks like
// lost data.
enum class DbDriver { Sqlite, Postgres };
std::optional<DbDriver> dbDriverOf(const QString& value);
// Why the settings' db_driver is refused (the value, the accepted ones and
// the file); empty when it is one of them.
QString dbDriverProblem(const TGlobal& settings);

// The run's one settings object (set by the program block, or by a test).
TGlobal& Global();
void setGlobal(TGlobal* global);
