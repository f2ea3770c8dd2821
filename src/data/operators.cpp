/*
 * Reads and writes the operator table userk and enforces who may change which row. The refusalTo*
 * functions decide from the codes alone; store, remove, changePassword and rename call them first
 * and throw their text through refuseUnless. Writes that touch grants call Grants inside the same
 * transaction, so an operator and its grant rows change together. checkBeforeWrites installs a
 * per-connection hook that makes each later write fail with DeletedError once the signed-in
 * operator's row is gone.
 */
#include "data/operators.h"
#include "data/db.h"
#include "data/grants.h"
#include "data/passwords.h"
#include "data/recordgone.h"
#include "data/writelock.h"

namespace Operators {

QList<Row> all(const QSqlDatabase& db)
{
    // Sorted by code under the collation named pinyin, which the connection must know.
    SqlQuery q(db, QStringLiteral("select * from userk order by dm collate pinyin"));
    q.exec();
    QList<Row> rows;
    while (q.next())
        rows.append(Row{q.text(QStringLiteral("dm")), q.text(QStringLiteral("loginuser")),
                        q.text(QStringLiteral("userid")), q.text(QStringLiteral("ckmc")),
                        q.number(QStringLiteral("yfjejx"))});
    return rows;
}

std::optional<LoginRow> forLogin(const QSqlDatabase& db, const QString& code)
{
    SqlQuery q(db, QStringLiteral("select * from userk where dm=:tj1 "));
    q.bind(QStringLiteral("tj1"), code).exec();
    if (!q.next())
        return std::nullopt;
    // Comes with the stored pd hash; checking a typed password against it is left to the caller.
    return LoginRow{Row{q.text(QStringLiteral("dm")), q.text(QStringLiteral("loginuser")),
                        q.text(QStringLiteral("userid")), q.text(QStringLiteral("ckmc")),
                        q.number(QStringLiteral("yfjejx"))},
                    q.text(QStringLiteral("pd"))};
}

void recordLogin(const QSqlDatabase& db, const QString& code, const QDateTime& now)
{
    // Both time columns get the same text. Example: a login at 08:05:09 stores "登录时间：08:05:09" in
    // sbsj and xbsj, with the date in drq.
    const QString stamp = QStringLiteral("登录时间：") + now.toString(QStringLiteral("HH:mm:ss"));
    execSql(db, QStringLiteral("insert into yhczrz(yhmc,sbsj,xbsj,drq) values(:yhmc,:sbsj,:xbsj,:drq)"),
            {{":yhmc", code}, {":sbsj", stamp}, {":xbsj", stamp}, {":drq", now.date()}});
}

DeletedError::DeletedError()
    : DbError(QStringLiteral("您的操作员代号已被其他工作站删除，不能再保存数据。系统已退出登录，请重新登录"),
              Cause::OperatorDeleted)
{
}

void checkBeforeWrites(const QSqlDatabase& db, const QString& operatorCode, const QList<QSqlDatabase>& alsoOn)
{
    std::function<void(const QSqlDatabase&)> check;
    if (!operatorCode.isEmpty())
        check = [operatorCode, operators = db.connectionName()](const QSqlDatabase&) {
            if (!exists(QSqlDatabase::database(operators, false), operatorCode))
                throw DeletedError();
        };
    // An empty function replaces any earlier check, which is how an empty code ends them.
    Db::setWriteCheck(db.connectionName(), check);
    for (const QSqlDatabase& other : alsoOn)
        if (other.isValid())
            Db::setWriteCheck(other.connectionName(), check);
}

int count(const QSqlDatabase& db)
{
    return scalar(db, QStringLiteral("select count(*) from userk")).toInt();
}

bool exists(const QSqlDatabase& db, const QString& code)
{
    return scalar(db, QStringLiteral("select count(*) from userk where dm= :dm"), {{":dm", code}}).toInt() > 0;
}

QStringList warehouses(const QSqlDatabase& db)
{
    return Db::columnTexts(db, QStringLiteral("select * from jf_ckb order by ckmc collate pinyin "), QStringLiteral("ckmc"));
}

bool userIdTaken(const QSqlDatabase& db, const QString& userid)
{
    SqlQuery q(db, QStringLiteral("select * from userk where userid=:userid"));
    q.bind(QStringLiteral("userid"), userid).exec();
    return q.next();
}

bool isAdminCode(const QString& code)
{
    // " Admin ", "admin" and "ADMIN" all count as the administrator's code.
    return code.trimmed().toUpper() == QLatin1String("ADMIN");
}

Problem check(const QSqlDatabase& db, const Row& row, bool isNew)
{
    if (row.code.isEmpty())
        return {Field::Code, QStringLiteral("请输入用户代号!")};
    if (row.name.isEmpty())
        return {Field::Name, QStringLiteral("请输入用户姓名!")};
    if (row.userId.isEmpty())
        return {Field::Id, QStringLiteral("请输入用户ID号!")};
    // Length is counted in QString units: "A1" passes, while "A" and "A12" are refused.
    if (row.userId.size() != 2)
        return {Field::Id, QStringLiteral("输入用户ID号长度应为2位!")};
    // Only a new operator is checked: changing an id is left to the user.
    if (isNew && userIdTaken(db, row.userId))
        return {Field::Id, QStringLiteral("用户ID不能重复！")};
    return {};
}

namespace {

const QString kAdminRow = QStringLiteral("超级用户不能修改！");
const QString kAdminNotDeleted = QStringLiteral("超级用户，不能删除!");
const QString kOthersPassword = QStringLiteral("只有管理员可以设置其他用户的密码！");
const QString kOwnPassword = QStringLiteral("修改自己的密码请用“密码修改”，并输入原密码！");

void refuseUnless(const QString& refusal)
{
    if (!refusal.isEmpty())
        throw DbError(refusal);
}

void requireAcceptable(const QString& password)
{
    if (!Passwords::isAcceptable(password))
        throw DbError(Passwords::notAcceptableMessage());
}

} // namespace

QString refusalToStore(const QString& signedIn, const Row& row, const QString& originalCode)
{
    // Example: "bob" may neither save a row coded "Admin" nor recode row "admin"; someone signed
    // in as "ADMIN" may do both.
    if (!isAdminCode(signedIn) && (isAdminCode(row.code) || isAdminCode(originalCode)))
        return kAdminRow;
    return {};
}

// Example: row "admin" is refused even to the administrator; "ADMIN" or "Admin" only to
// non-administrators; any other code may be removed by anyone.
QString refusalToRemove(const QString& signedIn, const QString& operatorCode)
{
    // The initial operator stays, whoever asks.
    if (operatorCode == QLatin1String("admin") || (isAdminCode(operatorCode) && !isAdminCode(signedIn)))
        return kAdminNotDeleted;
    return {};
}

QString refusalToChangePassword(const QString& signedIn, const QString& operatorCode)
{
    // Codes are compared exactly as given, so only an identical code counts as one's own.
    if (operatorCode != signedIn && !isAdminCode(signedIn))
        return kOthersPassword;
    return {};
}

QString refusalToRename(const QString& signedIn, const QString& operatorCode)
{
    if (isAdminCode(operatorCode) && !isAdminCode(signedIn))
        return kAdminRow;
    return {};
}

bool saveSetsPassword(const QString& signedIn, const QString& originalCode)
{
    return originalCode.isEmpty() || isAdminCode(signedIn);
}

Saved store(const QSqlDatabase& db, const QString& signedIn, const Row& row, const QString& originalCode,
            const QString& password)
{
    refuseUnless(refusalToStore(signedIn, row, originalCode));
    const bool isNew = originalCode.isEmpty();
    // A null password keeps the stored hash. An empty but non-null one counts as a password and
    // goes through isAcceptable.
    if (!password.isNull() && !saveSetsPassword(signedIn, originalCode))
        throw DbError(originalCode == signedIn ? kOwnPassword : kOthersPassword);
    if (isNew && password.isNull())
        throw DbError(QStringLiteral("请输入密码！"));
    if (!password.isNull())
        requireAcceptable(password);
    const QString pd = password.isNull() ? QString() : Passwords::hash(password);

    try {
        // The id is checked and taken under one lock, so two workstations
        // adding the same id at once cannot both store it.
        WriteTransaction tx(db, QStringLiteral("userk userid"));
        if (isNew) {
            // Nothing has been written yet and tx is never committed, so this save stores nothing.
            if (userIdTaken(db, row.userId))
                return Saved::DuplicateId;
            // Grants still filed under this code belonged to an operator deleted
            // before grants went with their operator; nobody inherits them.
            Grants::revokeAll(db, row.code);
            // yfjejx is always written as 1, whatever row.allRecords holds.
            execSql(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx,ckmc) "
                                       "values(:dm,:loginuser,:pd,:userid,1,:ckmc)"),
                    {{"dm", row.code}, {"loginuser", row.name}, {"pd", pd}, {"userid", row.userId},
                     {"ckmc", row.warehouse}});
        } else {
            // Two statements, so that a null password leaves pd as stored instead of blanking it.
            const int n = password.isNull()
                ? execSql(db, QStringLiteral("update userk set dm=:dm, loginuser=:loginuser, "
                                             "userid=:userid, yfjejx=1, ckmc=:ckmc where dm=:old"),
                          {{"dm", row.code}, {"loginuser", row.name}, {"userid", row.userId},
                           {"ckmc", row.warehouse}, {"old", originalCode}})
                : execSql(db, QStringLiteral("update userk set dm=:dm, loginuser=:loginuser, pd=:pd, "
                                             "userid=:userid, yfjejx=1, ckmc=:ckmc where dm=:old"),
                          {{"dm", row.code}, {"loginuser", row.name}, {"pd", pd}, {"userid", row.userId},
                           {"ckmc", row.warehouse}, {"old", originalCode}});
            // Zero rows updated means the original code is no longer stored.
            requireRecord(n);
            // Inside tx, the code and its grants change together or not at all.
            Grants::moveAll(db, originalCode, row.code);
        }
        tx.commit();
    } catch (const DbError& e) {
        // A unique violation anywhere in the save reads as a taken code and a locked database as
        // busy; anything else goes to the caller.
        if (e.isUniqueViolation())
            return Saved::DuplicateCode;
        if (e.isBusy())
            return Saved::DatabaseBusy;
        throw;
    }
    return Saved::Stored;
}

void remove(const QSqlDatabase& db, const QString& signedIn, const QString& operatorCode)
{
    refuseUnless(refusalToRemove(signedIn, operatorCode));
    // Grants left behind would pass to whoever is given this code next.
    Transaction tx(db);
    Grants::revokeAll(db, operatorCode);
    // When the row is already gone this throws, commit is not reached, and the revoke above is not
    // kept.
    requireRecord(execSql(db, QStringLiteral("delete from userk where dm=:dm"), {{"dm", operatorCode}}));
    tx.commit();
}

PasswordChange changePassword(const QSqlDatabase& db, const QString& signedIn, const QString& operatorCode,
                              const PasswordChangeRequest& request)
{
    refuseUnless(refusalToChangePassword(signedIn, operatorCode));
    requireAcceptable(request.newPassword);
    // The hash is salted, so the old password is checked here, not in SQL.
    SqlQuery pub(db, QStringLiteral("select * from userk where dm= :sm"));
    pub.bind(QStringLiteral("sm"), operatorCode).exec();
    if (!pub.next())
        throw RecordGoneError();
    if (!Passwords::verify(pub.text(QStringLiteral("pd")), request.oldPassword))
        return PasswordChange::WrongOldPassword;
    // Fails if the row went between the read above and this update.
    requireRecord(execSql(db, QStringLiteral("update userk set pd=:aaspd where dm=:qdsm"),
                          {{"aaspd", Passwords::hash(request.newPassword)}, {"qdsm", operatorCode}}));
    return PasswordChange::Changed;
}

void rename(const QSqlDatabase& db, const QString& signedIn, const QString& operatorCode, const QString& name)
{
    refuseUnless(refusalToRename(signedIn, operatorCode));
    // Only the shown name changes; code, id and password stay.
    requireRecord(
        execSql(db, QStringLiteral("update userk set loginuser= :t0 where dm= :t1 "), {{"t0", name}, {"t1", operatorCode}}));
}

} // namespace Operators
