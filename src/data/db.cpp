#include "data/db.h"
#include "data/typedvalue.h"
#include "data/workstationnames.h"
#include "platform/base/textbytes.h"
#include "platform/base/valueconv.h"
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unicode/ucol.h>
#include <algorithm>
#include <cstring>
#include <map>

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
    // Qt's PostgreSQL driver ends the server's text with its SQLSTATE in
    // brackets, "()" when there is none; the code is kept on its own.
    const QString code = QLatin1Char('(') + e.nativeErrorCode() + QLatin1Char(')');
    if (t.endsWith(code))
        t = t.chopped(code.size()).trimmed();
    if (t.isEmpty())
        t = e.text().trimmed();
    return t;
}

// libpq reports a dropped connection without an SQLSTATE; a probe that gets
// no answer from the server either tells it from other client-side errors.
bool postgresConnectionGone(const QSqlDatabase& db)
{
    if (!db.isOpen())
        return true;
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("SELECT 1")))
        return false;
    return probe.lastError().nativeErrorCode().isEmpty();
}

DbError errorFrom(const QSqlDatabase& db, const QSqlError& e, const QString& sql)
{
    const bool pg = Db::isPostgres(db);
    DbError::Cause known = DbError::Cause::Other;
    if (pg && e.nativeErrorCode().isEmpty() && postgresConnectionGone(db))
        known = DbError::Cause::ConnectionLost;
    return DbError::fromBackend(pg, errorText(e), e.nativeErrorCode(), sql, known);
}

} // namespace

DbError Db::errorOf(const QSqlDatabase& db, const QSqlError& e, const QString& sql)
{
    return errorFrom(db, e, sql);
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
    // The page cache stays at SQLite's 2 MB: its size also bounds the runs
    // the sorter sorts in memory, and one big run sorts a pinyin-ordered
    // list of 100k rows markedly slower than cache-sized runs merged (the
    // file's pages sit in the system's cache anyway). Helper threads sort
    // those runs side by side: the pinyin comparisons are the dear part
    // (the collator is only read, which ICU allows from several threads).
    q.exec(QStringLiteral("PRAGMA threads=2"));
    // ANALYZE, and the PRAGMA optimize at close, sample each index instead
    // of reading it whole.
    q.exec(QStringLiteral("PRAGMA analysis_limit=400"));
    return db;
}

namespace {

void startPostgresSession(QSqlDatabase& db)
{
    if (!db.open()) {
        const QSqlError e = db.lastError();
        throw DbError::fromBackend(true, errorText(e), e.nativeErrorCode());
    }
    QSqlQuery q(db);
    q.exec(QStringLiteral("SET client_encoding TO 'UTF8'"));
}

} // namespace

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
    // Named per program: the login renames it once an operator signs in, so
    // system initialisation can count the others (Workstations).
    db.setConnectOptions(QStringLiteral("connect_timeout=10;application_name=") + Workstations::waitingName());
    db.setNumericalPrecisionPolicy(QSql::HighPrecision);
    startPostgresSession(db);
    return db;
}

QSqlDatabase openPostgresCopy(const QString& of, const QString& connectionName)
{
    QSqlDatabase db = QSqlDatabase::cloneDatabase(of, connectionName);
    startPostgresSession(db);
    return db;
}

ConnectFailure connectFailureOf(const QString& code, const QString& driverText)
{
    struct Pattern {
        ConnectFailure failure;
        const char* sqlstate;
        QRegularExpression text;
    };
    const auto re = [](const char* p) {
        return QRegularExpression(QString::fromUtf8(p), QRegularExpression::CaseInsensitiveOption);
    };
    // The server's refusals first: libpq puts its own "connection to server
    // ... failed:" before them.
    static const Pattern patterns[] = {
        {ConnectFailure::NoDatabase, "3D000", re(R"(database ".*" does not exist|数据库 ".*" 不存在)")},
        {ConnectFailure::PasswordRefused, "28P01", re(R"(password authentication failed|Password 认证失败)")},
        {ConnectFailure::UnknownUser, nullptr, re(R"(role ".*" does not exist|角色 ".*" 不存在)")},
        {ConnectFailure::HostNotAllowed, nullptr,
         re(R"(pg_hba\.conf|(Peer|Ident) authentication failed|对等认证失败|Ident 认证失败)")},
        {ConnectFailure::NoCreateRight, "42501", re(R"(permission denied for schema|对模式 .* 权限不够)")},
        {ConnectFailure::NoPassword, nullptr, re(R"(no password supplied)")},
        {ConnectFailure::Unreachable, nullptr,
         re(R"(could not translate host name|无法解释主机名|timeout expired|超时满|Connection refused|拒绝连接|)"
            R"(No route to host|没有到主机的路由|Network is unreachable|网络不可达|Is the server running|服务器是否在)")},
    };
    for (const Pattern& p : patterns)
        if (p.sqlstate && code == QLatin1String(p.sqlstate))
            return p.failure;
    if (code == QLatin1String("28000")) // invalid authorization: the role or pg_hba.conf
        return driverText.contains(QLatin1String("pg_hba")) ? ConnectFailure::HostNotAllowed : ConnectFailure::UnknownUser;
    if (code.startsWith(QLatin1String("08")))
        return ConnectFailure::Unreachable;
    for (const Pattern& p : patterns)
        if (p.text.match(driverText).hasMatch())
            return p.failure;
    return ConnectFailure::Other;
}

void close(const QString& connectionName)
{
    if (!QSqlDatabase::contains(connectionName))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(connectionName, false);
        // Statistics for the tables this session searched by an index and
        // that have none yet or have grown many times over; cheap otherwise.
        // Not worth waiting for another program's write lock: the next close
        // tries again.
        if (db.isOpen() && !isPostgres(db)) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("PRAGMA busy_timeout=0"));
            q.exec(QStringLiteral("PRAGMA optimize"));
        }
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

QVariant dayEndParam(const QDate& d)
{
    if (!d.isValid())
        return QVariant(QMetaType(QMetaType::QString));
    return d.toString(QStringLiteral("yyyy-MM-dd 23:59:59"));
}

QDateTime toDateTime(const QVariant& v)
{
    return ValueConv::toDateTime(v);
}

const pg_result* postgresResult(const QSqlResult* result)
{
    if (!result)
        return nullptr;
    // Qt registers the pointer under the struct's own name (pg_result*) or,
    // in some builds, the typedef's.
    const QVariant handle = result->handle();
    const char* name = handle.typeName();
    if (!name || (qstrcmp(name, "pg_result*") != 0 && qstrcmp(name, "PGresult*") != 0))
        return nullptr;
    return *static_cast<PGresult* const*>(handle.constData());
}

QVariant storedValue(const QSqlQuery& q, int field)
{
    QVariant v = q.value(field);
    if (v.metaType().id() != QMetaType::QString || v.isNull())
        return v;
    const PGresult* pg = postgresResult(q.result());
    // The driver reads the current row at 0 of a forward-only result: it
    // holds one row at a time.
    const int row = q.isForwardOnly() ? 0 : q.at();
    if (!pg || row < 0 || row >= PQntuples(pg) || field < 0 || field >= PQnfields(pg))
        return v;
    const QByteArrayView bytes(PQgetvalue(pg, row, field), PQgetlength(pg, row, field));
    if (!bytes.startsWith("\xEF\xBB\xBF"))
        return v;
    return TextBytes::fromUtf8(bytes);
}

QSqlRecord storedRecord(const QSqlQuery& q)
{
    QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        if (r.value(i).metaType().id() == QMetaType::QString)
            r.setValue(i, storedValue(q, i));
    return r;
}

QString storedText(const QString& text)
{
    const auto control = [](QChar c) {
        const char16_t u = c.unicode();
        return u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r';
    };
    if (std::none_of(text.cbegin(), text.cend(), control))
        return text;
    QString out = text;
    out.removeIf(control);
    return out;
}

QVariant param(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::QDate: return dateParam(value.toDate());
    case QMetaType::QDateTime: return dateParam(value.toDateTime());
    case QMetaType::QString: {
        // Typed text is stored as text, empty included; NULL is bound only as an empty QVariant.
        const QString text = value.toString();
        if (text.isNull())
            return QVariant(QStringLiteral(""));
        const QString stored = storedText(text);
        return stored.size() == text.size() ? value : QVariant(stored);
    }
    default: return value;
    }
}

QDate toDate(const QVariant& v)
{
    return toDateTime(v).date();
}

double toNumber(const QVariant& v)
{
    return ValueConv::toNumber(v);
}

Money toMoney(const QVariant& v)
{
    if (v.metaType().id() == QMetaType::QString)
        if (const std::optional<Money> m = Money::fromText(v.toString()))
            return *m;
    return Money::fromDouble(ValueConv::toNumber(v)).value_or(Money{});
}

QVariant moneyParam(Money m)
{
    return m.toDouble();
}

QString adapt(const QSqlDatabase& db, const QString& sql)
{
    if (!isPostgres(db))
        return sql;
    // Our SQL texts hold no LIKE inside string literals; values are bound.
    // PostgreSQL's LIKE takes a backslash as its escape character, SQLite's
    // has none: with ESCAPE '' a typed backslash is itself on both, while
    // "%" and "_" stay wildcards. A pattern is a parameter or a literal.
    static const QRegularExpression likeOperand(
        QStringLiteral("\\blike\\s+((?>:\\w+|\\?|'(?:[^']|'')*'))(?!\\s+escape\\b)"),
        QRegularExpression::CaseInsensitiveOption);
    static const QRegularExpression like(QStringLiteral("\\blike\\b"),
                                         QRegularExpression::CaseInsensitiveOption);
    QString out = sql;
    out.replace(likeOperand, QStringLiteral("like \\1 ESCAPE ''"));
    out.replace(like, QStringLiteral("ILIKE"));
    return out;
}

namespace {
std::map<QString, std::function<void(const QSqlDatabase&)>>& writeChecks()
{
    static std::map<QString, std::function<void(const QSqlDatabase&)>> checks;
    return checks;
}
bool g_inWriteCheck = false;

// Runs for every statement: no copy of its text.
bool isWrite(const QString& sql)
{
    const QStringView s = QStringView(sql).trimmed();
    return s.startsWith(u"insert", Qt::CaseInsensitive) || s.startsWith(u"update", Qt::CaseInsensitive)
        || s.startsWith(u"delete", Qt::CaseInsensitive);
}
} // namespace

void setWriteCheck(const QString& connectionName, std::function<void(const QSqlDatabase&)> check)
{
    if (check)
        writeChecks()[connectionName] = std::move(check);
    else
        writeChecks().erase(connectionName);
}

void runWriteCheck(const QSqlDatabase& db)
{
    if (g_inWriteCheck || writeChecks().empty())
        return;
    const auto it = writeChecks().find(db.connectionName());
    if (it == writeChecks().end())
        return;
    const auto check = it->second;
    g_inWriteCheck = true;
    try {
        check(db);
    } catch (...) {
        g_inWriteCheck = false;
        throw;
    }
    g_inWriteCheck = false;
}

bool outsideTransaction(const QSqlDatabase& db)
{
    if (isPostgres(db))
        return openTransactions() == 0;
    auto* handle = *static_cast<sqlite3* const*>(db.driver()->handle().data());
    return handle && sqlite3_get_autocommit(handle) != 0;
}

void beginImmediate(const QSqlDatabase& db)
{
    retryWhileBusy([&] {
        QSqlQuery q(db);
        if (!q.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw errorFrom(db, q.lastError(), QStringLiteral("BEGIN IMMEDIATE"));
    });
}

} // namespace Db

namespace {
QString paramName(const QString& name)
{
    return name.startsWith(QLatin1Char(':')) ? name : QLatin1Char(':') + name;
}

// A value as the backend's driver binds it. Qt's SQLite driver binds text
// as UTF-16, and SQLite takes a U+FEFF at its start for a byte-order mark
// and drops it (one only): the text goes with one more in front.
QVariant boundFor(const QSqlDatabase& db, const QVariant& value)
{
    QVariant v = Db::param(value);
    if (v.metaType().id() == QMetaType::QString && !Db::isPostgres(db)) {
        const QString text = v.toString();
        if (text.startsWith(QChar(0xFEFF)))
            return QVariant(QChar(0xFEFF) + text);
    }
    return v;
}
}

SqlQuery::SqlQuery(const QSqlDatabase& db, const QString& sql)
    : m_db(db), m_q(db), m_sql(Db::adapt(db, sql))
{
    if (!db.isOpen())
        throw DbError(DbError::sentence(DbError::Cause::ConnectionLost), DbError::Cause::ConnectionLost);
}

SqlQuery& SqlQuery::bind(const QString& name, const QVariant& value)
{
    // Binding a name again replaces its value: a prepared statement is reused.
    QString key = paramName(name);
    QVariant bound = boundFor(m_db, value);
    for (auto& [k, v] : m_binds)
        if (k == key) {
            v = std::move(bound);
            return *this;
        }
    m_binds.emplace_back(std::move(key), std::move(bound));
    return *this;
}

SqlQuery& SqlQuery::exec()
{
    if (Db::openTransactions() == 0 && !Db::writeChecks().empty() && Db::isWrite(m_sql))
        Db::runWriteCheck(m_db);
    const auto run = [&] {
        // PostgreSQL cannot prepare DDL; a statement without parameters runs as it is.
        bool ok;
        if (m_binds.empty() && !m_prepared) {
            ok = m_q.exec(m_sql);
        } else {
            // Prepared once: a statement run for many rows or companies is not
            // parsed (on PostgreSQL: sent) again each time.
            ok = m_prepared || m_q.prepare(m_sql);
            m_prepared = ok;
            if (ok) {
                for (const auto& [key, v] : m_binds)
                    m_q.bindValue(key, v);
                ok = m_q.exec();
            }
        }
        if (!ok)
            throw errorFrom(m_db, m_q.lastError(), m_sql);
    };
    // Inside a transaction a busy statement is the transaction's failure:
    // what ran before it may be gone (PostgreSQL aborts it).
    if (Db::outsideTransaction(m_db))
        Db::retryWhileBusy(run);
    else
        run();
    return *this;
}

SqlQuery& SqlQuery::prepare()
{
    if (!m_prepared && !m_q.prepare(m_sql))
        throw errorFrom(m_db, m_q.lastError(), m_sql);
    m_prepared = true;
    return *this;
}

bool SqlQuery::next()
{
    if (m_q.next())
        return true;
    if (m_q.lastError().isValid())
        throw errorFrom(m_db, m_q.lastError(), m_sql);
    return false;
}

bool SqlQuery::first()
{
    if (m_q.first())
        return true;
    if (m_q.lastError().isValid())
        throw errorFrom(m_db, m_q.lastError(), m_sql);
    return false;
}

QVariant SqlQuery::value(const QString& column) const
{
    const int i = m_q.record().indexOf(column);
    if (i < 0)
        throw DbError(QStringLiteral("字段 %1 不存在").arg(column));
    return Db::storedValue(m_q, i);
}

PreparedQuery::PreparedQuery(const QSqlDatabase& db, const QString& sql)
    : m_db(db), m_q(db), m_sql(Db::adapt(db, sql))
{
    if (!db.isOpen())
        throw DbError(DbError::sentence(DbError::Cause::ConnectionLost), DbError::Cause::ConnectionLost);
    if (!m_q.prepare(m_sql))
        throw errorFrom(m_db, m_q.lastError(), m_sql);
}

PreparedQuery& PreparedQuery::bind(const QString& name, const QVariant& value)
{
    m_q.bindValue(paramName(name), boundFor(m_db, value));
    return *this;
}

void PreparedQuery::exec()
{
    const auto run = [&] {
        if (!m_q.exec())
            throw errorFrom(m_db, m_q.lastError(), m_sql);
    };
    if (Db::outsideTransaction(m_db))
        Db::retryWhileBusy(run);
    else
        run();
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
    return q.next() ? q.value(0) : QVariant();
}

QStringList Db::columnTexts(const QSqlDatabase& db, const QString& sql, const QString& column,
                            std::initializer_list<std::pair<QString, QVariant>> params)
{
    SqlQuery q(db, sql);
    q.raw().setForwardOnly(true);
    for (const auto& [name, v] : params)
        q.bind(name, v);
    q.exec();
    QStringList out;
    while (q.next())
        out << q.text(column);
    return out;
}

Transaction::Transaction(QSqlDatabase db) : m_db(std::move(db))
{
    Db::runWriteCheck(m_db);
    if (!Db::isPostgres(m_db)) {
        Db::beginImmediate(m_db);
        return;
    }
    if (!m_db.transaction())
        throw errorFrom(m_db, m_db.lastError(), QStringLiteral("BEGIN"));
}

Transaction::~Transaction()
{
    if (!m_done)
        m_db.rollback();
}

void Transaction::commit()
{
    Db::commit(m_db);
    m_done = true;
}

void Db::commit(const QSqlDatabase& db)
{
    const auto run = [&] {
        QSqlDatabase handle = db;
        if (!handle.commit())
            throw errorFrom(db, handle.lastError(), QStringLiteral("COMMIT"));
    };
    // A SQLite commit refused as busy leaves the transaction open, to be
    // committed again; PostgreSQL's failed commit has rolled it back.
    if (isPostgres(db))
        run();
    else
        retryWhileBusy(run);
}

void appendDateRange(BoundSql& b, const QString& column, const QString& from, const QString& to, bool required,
                     const QString& caption)
{
    if (required || !from.isEmpty()) {
        b.sql += QStringLiteral(" and %1>= :rq0 ").arg(column);
        b.params.emplace_back(QStringLiteral(":rq0"), TypedValue::dateTime(from, caption + QStringLiteral("从")));
    }
    if (required || !to.isEmpty()) {
        b.sql += QStringLiteral(" and %1<= :rq1 ").arg(column);
        b.params.emplace_back(QStringLiteral(":rq1"),
                              Db::dayEndParam(TypedValue::dateTime(to, caption + QStringLiteral("到")).date()));
    }
}
