#pragma once
#include <QString>
#include <stdexcept>

// A failure of the database interface: no connection, a rejected statement, a
// refused row. The slot that started the action shows its text.
class DbError : public std::runtime_error {
public:
    // Causes the user cannot mend from the window that failed; each has a
    // sentence of ours in place of the backend's text.
    enum class Cause {
        Other,            // the backend's text (or ours) is the message
        DiskFull,
        DiskError,        // the file could not be read or written
        ReadOnly,
        PermissionDenied,
        ConnectionLost,
        ValueTooLong,
        NumericOverflow,
        Busy,             // locked by another workstation, or a deadlock
        Damaged,
        OperatorDeleted,  // the operator signed in was deleted elsewhere: sign out
        Duplicate,        // a UNIQUE column already holds the value (another workstation stored it first)
    };

    // The program's own refusal, for the user as it is.
    explicit DbError(const QString& text, Cause cause = Cause::Other);
    // A failure the backend reported. code: its own error code (SQLSTATE on
    // PostgreSQL, the extended result code on SQLite); sql: the statement
    // that failed (no values: those are bound and never kept here); known:
    // a cause found otherwise (a connection found gone), else from the code.
    static DbError fromBackend(bool postgres, const QString& driverText, const QString& code,
                               const QString& sql = {}, Cause known = Cause::Other);

    // What the user is told: our sentence for a known cause, else the
    // backend's text.
    const QString& text() const { return m_text; }
    // The same failure told in other words (say, with what it undid); the
    // backend's text, code and statement stay for the log.
    DbError withText(const QString& text) const;
    // The backend's own text when text() is our sentence; else empty. A
    // duplicate is told whole by our sentence: the user mends it by the field.
    QString detail() const
    {
        return m_cause == Cause::Other || m_cause == Cause::Duplicate ? QString() : m_driverText;
    }
    const QString& driverText() const { return m_driverText; }
    const QString& code() const { return m_code; }
    const QString& sql() const { return m_sql; }
    Cause cause() const { return m_cause; }

    // The row was refused because a UNIQUE column already holds its value.
    bool isUniqueViolation() const;
    bool isBusy() const { return m_cause == Cause::Busy; }
    bool isConnectionLost() const { return m_cause == Cause::ConnectionLost; }
    bool isDamaged() const { return m_cause == Cause::Damaged; }

    // The cause a backend code stands for.
    static Cause causeOf(bool postgres, const QString& code);
    // Our sentence for a cause; empty for Other.
    static QString sentence(Cause cause);
    // The windows' own duplicate message, naming the field by its caption
    // when there is one.
    static QString duplicateSentence(const QString& caption);

private:
    DbError(const QString& text, const QString& driverText, const QString& code, const QString& sql,
            Cause cause);
    QString m_text;
    QString m_driverText;
    QString m_code;
    QString m_sql;
    Cause m_cause = Cause::Other;
};
