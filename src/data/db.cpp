#include "db.h"
#include "valueconv.h"
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <cstring>
#include <memory>

namespace {

// Pinyin order for Chinese text; distinct strings never compare equal, so
// the collation keeps equality and uniqueness exact.
int pinyinCompare(void* arg, int n1, const void* s1, int n2, const void* s2)
{
    auto* coll = static_cast<UCollator*>(arg);
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult r = ucol_strcollUTF8(coll, static_cast<const char*>(s1), n1,
                                                static_cast<const char*>(s2), n2, &status);
    if (U_SUCCESS(status) && r != UCOL_EQUAL)
        return r == UCOL_LESS ? -1 : 1;
    const int c = std::memcmp(s1, s2, size_t(std::min(n1, n2)));
    return c != 0 ? c : n1 - n2;
}

UCollator* sharedCollator()
{
    static UCollator* coll = [] {
        UErrorCode status = U_ZERO_ERROR;
        UCollator* c = ucol_open("zh@collation=pinyin", &status);
        return U_SUCCESS(status) ? c : nullptr;
    }();
    return coll;
}

QString errorText(const QSqlError& e)
{
    QString t = e.databaseText().trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

DbError errorFrom(const QSqlError& e)
{
    return DbError(errorText(e), e.nativeErrorCode());
}

} // namespace

bool DbError::isUniqueViolation() const
{
    // PostgreSQL: SQLSTATE unique_violation. SQLite: the extended codes for a
    // UNIQUE index or key, or the plain constraint code with SQLite's text.
    if (m_code == QLatin1String("23505") || m_code == QLatin1String("2067")
        || m_code == QLatin1String("1555"))
        return true;
    return m_code == QLatin1String("19") && m_text.contains(QLatin1String("UNIQUE constraint failed"));
}

namespace Db {

bool isPostgres(const QSqlDatabase& db)
{
    return db.driverName() == QLatin1String("QPSQL");
}

QSqlDatabase openSqlite(const QString& connectionName, const QString& path)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connectionName);
    db.close();
    db.setDatabaseName(path);
    db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=5000"));
    if (!db.open())
        throw DbError(errorText(db.lastError()));
    auto* handle = *static_cast<sqlite3* const*>(db.driver()->handle().data());
    UCollator* coll = sharedCollator();
    if (!handle || !coll
        || sqlite3_create_collation(handle, "pinyin", SQLITE_UTF8, coll, pinyinCompare) != SQLITE_OK) {
        db.close();
        throw DbError(QStringLiteral("无法注册拼音排序规则"));
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("PRAGMA foreign_keys=ON"));
    q.exec(QStringLiteral("PRAGMA journal_mode=WAL"));
    return db;
}

QSqlDatabase openPostgres(const QString& connectionName, const QString& host, int port,
                          const QString& dbName, const QString& user)
{
    QSqlDatabase db = QSqlDatabase::contains(connectionName)
        ? QSqlDatabase::database(connectionName, false)
        : QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), connectionName);
    db.close();
    db.setHostName(host);
    db.setPort(port);
    db.setDatabaseName(dbName);
    db.setUserName(user);
    db.setPassword(QString());
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=velnaro"));
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    if (!db.open())
        throw DbError(errorText(db.lastError()));
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
    return db;
}

void close(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        db.close();
    }
    QSqlDatabase::removeDatabase(connectionName);
}

QVariant dateParam(const QDate& d)
{
    if (!d.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return d.toString(QStringLiteral("yyyy-MM-dd 00:00:00"));
}

QVariant dateParam(const QDateTime& dt)
{
    if (!dt.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return dt.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

QDateTime toDateTime(const QVariant& v)
{
    return ValueConv::toDateTime(v);
}

QDate toDate(const QVariant& v)
{
    return toDateTime(v).date();
}

double toNumber(const QVariant& v)
{
    return ValueConv::toNumber(v);
}

QString adapt(const QSqlDatabase& db, const QString& sql)
{
    if (!isPostgres(db))
        return sql;
    // Our SQL texts hold no LIKE inside string literals; values are bound.
    static const QRegularExpression like(QStringLiteral("\\blike\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(like, QStringLiteral("ILIKE"));
    return out;
}

} // namespace Db

SqlQuery::SqlQuery(const QSqlDatabase& db, const QString& sql)
    : m_db(db), m_q(db), m_sql(Db::adapt(db, sql))
{
    if (!db.isOpen())
        throw DbError(QStringLiteral("数据库没有连接"));
}

SqlQuery& SqlQuery::bind(const QString& name, const QVariant& value)
{
    const QString key = name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
    switch (value.metaType().id()) {
    case QMetaType::QDate: m_binds.emplace_back(key, Db::dateParam(value.toDate())); break;
    case QMetaType::QDateTime: m_binds.emplace_back(key, Db::dateParam(value.toDateTime())); break;
    case QMetaType::QString:
        // Typed text is stored as text, empty included; NULL is bound only as an empty QVariant.
        m_binds.emplace_back(key, value.toString().isNull() ? QVariant(QStringLiteral("")) : value);
        break;
    default: m_binds.emplace_back(key, value); break;
    }
    return *this;
}

SqlQuery& SqlQuery::exec()
{
    // PostgreSQL cannot prepare DDL; a statement without parameters runs as it is.
    bool ok;
    if (m_binds.empty()) {
        ok = m_q.exec(m_sql);
    } else {
        ok = m_q.prepare(m_sql);
        if (ok) {
            for (const auto& [key, v] : m_binds)
                m_q.bindValue(key, v);
            ok = m_q.exec();
        }
    }
    if (!ok)
        throw errorFrom(m_q.lastError());
    return *this;
}

QVariant SqlQuery::value(const QString& column) const
{
    const int i = m_q.record().indexOf(column);
    if (i < 0)
        throw DbError(QStringLiteral("字段 %1 不存在").arg(column));
    return m_q.value(i);
}

int execSql(const QSqlDatabase& db, const QString& sql,
            std::initializer_list<std::pair<QString, QVariant>> params)
{
    SqlQuery q(db, sql);
    for (const auto& [name, v] : params)
        q.bind(name, v);
    q.exec();
    return q.rowsAffected();
}

QVariant scalar(const QSqlDatabase& db, const QString& sql,
                std::initializer_list<std::pair<QString, QVariant>> params)
{
    SqlQuery q(db, sql);
    for (const auto& [name, v] : params)
        q.bind(name, v);
    q.exec();
    return q.next() ? q.raw().value(0) : QVariant();
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    if (!m_db.transaction())
        throw DbError(errorText(m_db.lastError()));
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    if (!m_db.commit())
        throw errorFrom(m_db.lastError());
    m_done = true;
}
