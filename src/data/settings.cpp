/*
 * Holds the run's settings as text in a key-to-value map. The constructor reads every key of kKeys
 * from the [Judge] section of the INI file beside the program. Windows read and change the map
 * through value and setValue, and SaveSettings writes back only the keys of writtenKeys, in that
 * order. The destructor saves once more and clears the global pointer if it still points here, so
 * Global() asserts again once that object is gone.
 */
#include "data/settings.h"
#include <QFileInfo>
#include <QDir>

namespace {
TGlobal* g_global = nullptr;

// One key that is read at load, with the default used when the file lacks it. Keys marked written
// false, such as strjfz2 and strjfz3, are read but are not among writtenKeys.
struct Key {
    const char* name;
    const char* def;
    bool written;
};

// Read order; the written ones are saved in writeOrder below.
const Key kKeys[] = {
    {"server_name", "127.0.0.1", true},
    {"ss_czy", "admin", true},
    {"ss_tqts", "3", true},
    {"s_gsmc", "", true},
    {"s_gsdh", "", true},
    {"s_gsdz", "", true},
    {"strall", "0", true},
    {"strfd", "01", true},
    {"strlab1", "", true},
    {"strlab2", "", true},
    {"strlab3", "", true},
    {"strlab4", "", true},
    {"strlab5", "", true},
    {"strjfz", "1", true},
    {"stryjezjf", "1", true},
    {"strjfz2", "1", false},
    {"strjfz3", "1", false},
    {"strqy_dy", "Y", true},
    {"strfdxr", "N", true},
    {"strdxgg", "Taviro婚庆费用管理软件  诚信服务 用心经营", true},
    {"icom", "1", true},
    {"strdxnr", "", true},
    {"strfsk", "", true},
    {"ss_qydy", "是", true},
    // Installation settings of this build.
    {"db_driver", "sqlite", true},
    {"db_port", "10058", true},
    {"db_name", "pmlrdb", true},
    {"db_user", "sa", true},
    {"ss_initpd", "1", true},
};

} // namespace

TGlobal& Global()
{
    Q_ASSERT(g_global);
    return *g_global;
}

// Stores the pointer without taking ownership; the caller keeps the object alive for as long as
// Global() is used.
void setGlobal(TGlobal* global) { g_global = global; }

const QStringList& TGlobal::writtenKeys()
{
    // A key set with setValue but absent from this list stays in memory only and never reaches the
    // file.
    static const QStringList order = {
        "server_name", "strfd", "strlab1", "strlab2", "strlab3", "strlab4", "strlab5",
        "strjfz", "stryjezjf", "strqy_dy", "strfdxr", "strdxgg", "icom", "strdxnr",
        "strall", "strfsk", "s_gsmc", "s_gsdh", "s_gsdz", "ss_czy", "ss_qydy", "ss_tqts",
        "db_driver", "db_port", "db_name", "db_user", "ss_initpd",
    };
    return order;
}


QString TGlobal::iniPathFor(const QString& programFile)
{
    const QFileInfo fi(programFile);
    QString name = fi.fileName();
    // Only the last extension is replaced: "C:/app/judge.exe" gives "C:/app/judge.ini" and
    // "a.b.exe" gives "a.b.ini". With dot > 0, a name that only starts with a dot, such as ".run",
    // keeps it and becomes ".run.ini".
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot > 0)
        name.truncate(dot);
    return QDir(fi.absolutePath()).filePath(name + QStringLiteral(".ini"));
}

TGlobal::TGlobal(const QString& programFile)
    : m_programDir(QFileInfo(programFile).absolutePath()), m_ini(iniPathFor(programFile))
{
    LoadSettings();
}

TGlobal::~TGlobal()
{
    SaveSettings();
    if (g_global == this)
        g_global = nullptr;
}

void TGlobal::LoadSettings()
{
    m_ini.load();
    // Clearing first drops every value set with setValue, so a reload returns each key to the
    // file's value or to its default.
    m_values.clear();
    for (const Key& k : kKeys)
        m_values[QString::fromLatin1(k.name)] =
            m_ini.value(QString::fromLatin1(kSection), QString::fromLatin1(k.name), QString::fromUtf8(k.def));
}

bool TGlobal::SaveSettings()
{
    // Reread so keys another run or an editor added meanwhile stay in the file.
    m_ini.load();
    // For these keys the map's values overwrite the ones just reread from the file; other keys of
    // the file are left as they were.
    for (const QString& key : writtenKeys())
        m_ini.setValue(QString::fromLatin1(kSection), key, value(key));
    QString error;
    if (m_ini.save(&error))
        return true;
    // With no handler set, the failure shows only in the false return.
    if (m_saveFailed)
        m_saveFailed(error);
    return false;
}

QString TGlobal::value(const QString& key) const
{
    const auto it = m_values.find(key);
    return it == m_values.end() ? QString() : it->second;
}

std::optional<DbDriver> dbDriverOf(const QString& value)
{
    // Trimmed and case-insensitive, so " SQLite " counts as Sqlite; an empty value or any other
    // spelling gives no driver.
    const QString v = value.trimmed();
    if (v.compare(QLatin1String("sqlite"), Qt::CaseInsensitive) == 0)
        return DbDriver::Sqlite;
    if (v.compare(QLatin1String("postgres"), Qt::CaseInsensitive) == 0)
        return DbDriver::Postgres;
    return std::nullopt;
}

QString dbDriverProblem(const TGlobal& settings)
{
    const QString value = settings.value(QStringLiteral("db_driver"));
    if (dbDriverOf(value))
        return {};
    // The message quotes the raw, untrimmed value and the INI path with native separators.
    return QStringLiteral("设置文件 %1 中 [Judge] 的 db_driver 值“%2”不是可用的数据库类型，只能是 sqlite 或 postgres。\n"
                          "程序没有打开任何数据库，请改正该设置后重新启动。")
        .arg(QDir::toNativeSeparators(settings.iniPath()), value);
}

void TGlobal::setValue(const QString& key, const QString& value)
{
    m_values[key] = value;
}
