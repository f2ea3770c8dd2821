#pragma once
#include <QSqlDatabase>
#include <QString>
#include <functional>

class TGlobal;
class DbError;

// Values the windows share for the whole run; never stored.
struct ProgramValues {
    QString OperatorCode = QStringLiteral("admin");
    QString OperatorName;
    QString OperatorId = QStringLiteral("001");
    bool LoginOk = false;
    QString OrderStateFilter = QStringLiteral("完结");
    bool ReminderFlag = false;
    qint64 CurrentIid = 0;
    QString CurrentOrderNo;
};

ProgramValues& programValues();
void resetProgramValues();

// The data module: the business connection and the local statement connection.
class Tdbhouse {
public:
    static constexpr const char* kBusiness = "adoacccon";
    static constexpr const char* kLocal = "bdado";

    explicit Tdbhouse(TGlobal& settings);
    ~Tdbhouse();
    Tdbhouse(const Tdbhouse&) = delete;
    Tdbhouse& operator=(const Tdbhouse&) = delete;

    // The local statement database in dat/ beside the program; creates its
    // tables when missing. False with the reason on failure.
    bool openLocal(QString* error = nullptr);
    // (Re)connects the business database: SQLite in dat/ or PostgreSQL at the
    // typed host, then creates or upgrades its tables. False on failure.
    bool connectBusiness(const QString& host, QString* error = nullptr);
    // Why the last connect failed, in words meant for the user (a database
    // newer than the program); empty when the reason is the driver's, which
    // may name the server's account and stays out of a box.
    const QString& connectProblemForUser() const { return m_connectProblem; }
    // Why the last connect or reconnect failed, in a line for the user under
    // the program's own message: no such database, server not reached,
    // password refused, unknown user... Names the host, port, database and
    // user of the settings, never the driver's words. Empty after a success.
    const QString& connectReasonForUser() const { return m_connectReason; }
    // Opens the business connection again at the host last connected, after
    // the server dropped it. The same connection object reopens, so every
    // handle the windows hold works again. False when it cannot, or when no
    // business connection was made yet: error gets the driver's text (for
    // the log), connectReasonForUser() the reason in our words.
    bool reconnectBusiness(QString* error = nullptr);

    // A login signs its operator in on the business database: from then on
    // this program counts as signed in for system initialisation, and every
    // write on either connection first checks that the operator is still
    // stored (Operators::DeletedError when not). Throws DbError, signed out.
    void signIn(const QString& operatorCode);
    // Undoes signIn: a forced sign-out, a new connect, the end of the run.
    void signOut();
    // Work done on the business database after each sign-in (clearing what
    // ended programs left half done). Its DbError does not refuse the login:
    // the next sign-in tries again.
    void setAfterSignIn(std::function<void(const QSqlDatabase&)> work) { m_afterSignIn = std::move(work); }

    QSqlDatabase business() const;
    QSqlDatabase local() const;
    bool isPostgres() const;

    QString datDir() const;
    static QString localFileName() { return QStringLiteral("qejdemo.db"); }

private:
    QSqlDatabase openBusiness(const QString& host);

    QString reasonFor(const DbError& e, const QString& host) const;
    int port() const;

    TGlobal& m_settings;
    QString m_connectProblem;
    QString m_connectReason;
    QString m_host;
    QString m_signedIn; // the operator code signIn took, empty when nobody is signed in
    bool m_connected = false;
    std::function<void(const QSqlDatabase&)> m_afterSignIn;
};

// The run's one data module (set by the program block, or by a test).
Tdbhouse& dbhouse();
void setDbhouse(Tdbhouse* module);
// The run's data module, or null before one is set.
Tdbhouse* dbhouseIfAny();
