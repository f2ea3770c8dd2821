/*
 * Turns a backend's failure into the DbError the windows show. fromBackend takes the caller's
 * known cause if given, else maps the backend code through causeOf, and reads SQLite's bare
 * constraint code 19 from its text. A duplicate gets a sentence naming the field's caption, found
 * from the index name (PostgreSQL) or the column list (SQLite) through the schema. Any other known
 * cause gets a fixed sentence from sentence(), and Other shows the driver's text. The stored
 * driver text never keeps PostgreSQL's DETAIL lines.
 */
#include "data/dberror.h"
#include "data/schema_tables.h"
#include <QRegularExpression>
#include <QStringList>
#include <sqlite3.h>

namespace {

// PostgreSQL's DETAIL line may quote the values of the refused row (a
// password hash among them); the text goes to the log and the box without it.
QString withoutValues(const QString& text)
{
    QStringList kept;
    // Lines are tested after trimming, so an indented DETAIL line is dropped too; the final trim
    // removes the line break an ending DETAIL leaves behind.
    for (const QString& line : text.split(QLatin1Char('\n')))
        if (!line.trimmed().startsWith(QLatin1String("DETAIL:")))
            kept << line;
    return kept.join(QLatin1Char('\n')).trimmed();
}

// The caption of the field a refused duplicate repeats, from the backend's
// text: PostgreSQL names the index (in the server's language, the name
// itself as it is), SQLite the table and columns.
QString duplicateField(bool postgres, const QString& driverText)
{
    static const QRegularExpression index(QStringLiteral("\\b(ux_[a-z0-9_]+)"));
    static const QRegularExpression columns(QStringLiteral("UNIQUE constraint failed: ([^\\n]+)"));
    // With no match the caption is empty, and duplicateSentence then gives the plain sentence
    // without a field.
    const QRegularExpressionMatch m = (postgres ? index : columns).match(driverText);
    return m.hasMatch() ? schema::uniqueFieldCaption(m.captured(1).trimmed()) : QString();
}

} // namespace

DbError::DbError(const QString& text, Cause cause)
    : std::runtime_error(text.toStdString()), m_text(text), m_cause(cause)
{
}

DbError::DbError(const QString& text, const QString& driverText, const QString& code, const QString& sql,
                 Cause cause)
    : std::runtime_error(text.toStdString()), m_text(text), m_driverText(driverText), m_code(code), m_sql(sql),
      m_cause(cause)
{
}

DbError DbError::withText(const QString& text) const
{
    // The cause is kept, so detail() and the is…() tests answer as for the original failure.
    return DbError(text, m_driverText, m_code, m_sql, m_cause);
}

DbError DbError::fromBackend(bool postgres, const QString& driverText, const QString& code, const QString& sql,
                             Cause known)
{
    // A cause the caller already knows wins over whatever the code says.
    Cause cause = known != Cause::Other ? known : causeOf(postgres, code);
    // SQLite without its extended codes says only "constraint"; its text tells a UNIQUE one.
    if (cause == Cause::Other && !postgres && code == QLatin1String("19")
        && driverText.contains(QLatin1String("UNIQUE constraint failed")))
        cause = Cause::Duplicate;
    const QString driver = withoutValues(driverText);
    if (cause == Cause::Duplicate)
        return DbError(duplicateSentence(duplicateField(postgres, driverText)), driver, code, sql, cause);
    return DbError(cause == Cause::Other ? driver : sentence(cause), driver, code, sql, cause);
}

DbError::Cause DbError::causeOf(bool postgres, const QString& code)
{
    // An empty code gives Other on both backends, so the driver's text becomes the message.
    if (code.isEmpty())
        return Cause::Other;
    if (postgres) {
        static const struct { const char* code; Cause cause; } exact[] = {
            {"53100", Cause::DiskFull},        {"58030", Cause::DiskError},
            {"25006", Cause::ReadOnly},        {"42501", Cause::PermissionDenied},
            {"57P01", Cause::ConnectionLost},  {"57P02", Cause::ConnectionLost},
            {"57P03", Cause::ConnectionLost},  {"22001", Cause::ValueTooLong},
            {"22003", Cause::NumericOverflow}, {"55P03", Cause::Busy},
            {"40001", Cause::Busy},            {"40P01", Cause::Busy},
            {"XX001", Cause::Damaged},         {"XX002", Cause::Damaged},
        };
        // Exact codes are checked before the 23505 test and the class-08 prefix.
        for (const auto& e : exact)
            if (code == QLatin1String(e.code))
                return e.cause;
        if (code == QLatin1String("23505"))
            return Cause::Duplicate;
        if (code.startsWith(QLatin1String("08"))) // connection exception
            return Cause::ConnectionLost;
        return Cause::Other;
    }
    bool ok = false;
    const int extended = code.toInt(&ok);
    // A SQLite code that is not a number cannot be mapped and gives Other.
    if (!ok)
        return Cause::Other;
    // Tested on the full extended code: masked, both become SQLITE_CONSTRAINT, which the switch
    // leaves as Other.
    if (extended == SQLITE_CONSTRAINT_UNIQUE || extended == SQLITE_CONSTRAINT_PRIMARYKEY)
        return Cause::Duplicate;
    // The low byte is the primary code: SQLITE_IOERR_READ (266) & 0xff is 10, SQLITE_IOERR, so
    // every I/O variant reads as a disk error.
    switch (extended & 0xff) { // the primary result code
    case SQLITE_FULL: return Cause::DiskFull;
    case SQLITE_IOERR: return Cause::DiskError;
    case SQLITE_READONLY: return Cause::ReadOnly;
    case SQLITE_PERM: case SQLITE_AUTH: case SQLITE_CANTOPEN: return Cause::PermissionDenied;
    case SQLITE_TOOBIG: return Cause::ValueTooLong;
    case SQLITE_BUSY: case SQLITE_LOCKED: return Cause::Busy;
    case SQLITE_CORRUPT: case SQLITE_NOTADB: return Cause::Damaged;
    default: return Cause::Other;
    }
}

QString DbError::sentence(Cause cause)
{
    switch (cause) {
    // Other and OperatorDeleted fall through to the empty text.
    case Cause::Other: break;
    case Cause::DiskFull: return QStringLiteral("磁盘空间已满，操作没有完成，请清理磁盘后重试");
    case Cause::DiskError: return QStringLiteral("读写数据库文件时磁盘出错，操作没有完成");
    case Cause::ReadOnly: return QStringLiteral("数据库是只读的，不能保存修改");
    case Cause::PermissionDenied: return QStringLiteral("没有访问数据库的权限，请与管理员联系");
    case Cause::ConnectionLost: return QStringLiteral("与数据库的连接已断开");
    case Cause::ValueTooLong: return QStringLiteral("输入的内容太长，超出了数据库允许的长度");
    case Cause::NumericOverflow: return QStringLiteral("输入的数值太大，超出了数据库允许的范围");
    case Cause::Busy: return QStringLiteral("数据库正忙（被其他用户锁定），请稍后再试");
    case Cause::Damaged: return QStringLiteral("数据库文件已损坏，请从备份恢复数据库");
    case Cause::OperatorDeleted: break; // DeletedError's own sentence
    case Cause::Duplicate: return duplicateSentence({});
    }
    return {};
}

QString DbError::duplicateSentence(const QString& caption)
{
    const QString same = QStringLiteral("存在相同记录！");
    // With caption "编号", for instance, the result is "编号重复，存在相同记录！".
    return caption.isEmpty() ? same : caption + QStringLiteral("重复，") + same;
}

bool DbError::isUniqueViolation() const
{
    // fromBackend also sets Duplicate from SQLite's "UNIQUE constraint failed" text under code 19,
    // so this holds without extended codes.
    return m_cause == Cause::Duplicate;
}
