#include "operators.h"
#include "db.h"
#include "passwords.h"

namespace Operators {

QList<Row> all(const QSqlDatabase& db)
{
    SqlQuery q(db, QStringLiteral("select * from userk order by dm collate pinyin"));
    q.exec();
    QList<Row> rows;
    while (q.next())
        rows.append(Row{q.text(QStringLiteral("dm")), q.text(QStringLiteral("loginuser")),
                        q.text(QStringLiteral("userid")), q.text(QStringLiteral("ckmc")),
                        q.number(QStringLiteral("yfjejx"))});
    return rows;
}

int count(const QSqlDatabase& db)
{
    return scalar(db, QStringLiteral("select count(*) from userk")).toInt();
}

QStringList warehouses(const QSqlDatabase& db)
{
    SqlQuery q(db, QStringLiteral("select * from jf_ckb order by ckmc collate pinyin "));
    q.exec();
    QStringList names;
    while (q.next())
        names << q.text(QStringLiteral("ckmc"));
    return names;
}

bool userIdTaken(const QSqlDatabase& db, const QString& userid)
{
    SqlQuery q(db, QStringLiteral("select * from userk where userid=:userid"));
    q.bind(QStringLiteral("userid"), userid).exec();
    return q.next();
}

bool isAdminCode(const QString& code)
{
    return code.trimmed().toUpper() == QLatin1String("ADMIN");
}

Problem check(const QSqlDatabase& db, const Row& row, bool isNew)
{
    if (row.dm.isEmpty())
        return {Field::Code, QStringLiteral("请输入用户代号!")};
    if (row.loginuser.isEmpty())
        return {Field::Name, QStringLiteral("请输入用户姓名!")};
    if (row.userid.isEmpty())
        return {Field::Id, QStringLiteral("请输入用户ID号!")};
    if (row.userid.size() != 2)
        return {Field::Id, QStringLiteral("输入用户ID号长度应为2位!")};
    // Only a new operator is checked: changing an id is left to the user.
    if (isNew && userIdTaken(db, row.userid))
        return {Field::Id, QStringLiteral("用户ID不能重复！")};
    return {};
}

void store(const QSqlDatabase& db, const Row& row, const QString& originalDm, const QString& password)
{
    const QString pd = Passwords::hash(password);
    if (originalDm.isEmpty()) {
        execSql(db, QStringLiteral("insert into userk(dm,loginuser,pd,userid,yfjejx,ckmc) "
                                   "values(:dm,:loginuser,:pd,:userid,1,:ckmc)"),
                {{"dm", row.dm}, {"loginuser", row.loginuser}, {"pd", pd}, {"userid", row.userid},
                 {"ckmc", row.ckmc}});
        return;
    }
    const int n = execSql(db, QStringLiteral("update userk set dm=:dm, loginuser=:loginuser, pd=:pd, "
                                             "userid=:userid, yfjejx=1, ckmc=:ckmc where dm=:old"),
                          {{"dm", row.dm}, {"loginuser", row.loginuser}, {"pd", pd}, {"userid", row.userid},
                           {"ckmc", row.ckmc}, {"old", originalDm}});
    if (n == 0)
        throw DbError(QStringLiteral("该用户记录已不存在"));
}

void remove(const QSqlDatabase& db, const QString& dm)
{
    execSql(db, QStringLiteral("delete from userk where dm=:dm"), {{"dm", dm}});
}

PasswordChange changePassword(const QSqlDatabase& db, const QString& dm, const QString& oldPassword,
                              const QString& newPassword)
{
    // The hash is salted, so the old password is checked here, not in SQL.
    SqlQuery pub(db, QStringLiteral("select * from userk where dm= :sm"));
    pub.bind(QStringLiteral("sm"), dm).exec();
    if (!pub.next() || !Passwords::verify(pub.text(QStringLiteral("pd")), oldPassword))
        return PasswordChange::WrongOldPassword;
    execSql(db, QStringLiteral("update userk set pd=:aaspd where dm=:qdsm"),
            {{"aaspd", Passwords::hash(newPassword)}, {"qdsm", dm}});
    return PasswordChange::Changed;
}

void rename(const QSqlDatabase& db, const QString& dm, const QString& name)
{
    execSql(db, QStringLiteral("update userk set loginuser= :t0 where dm= :t1 "), {{"t0", name}, {"t1", dm}});
}

} // namespace Operators
