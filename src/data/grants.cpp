/*
 * Reads the function catalogue (fcd main functions, scd sub-functions) and writes operators' grant
 * rows in yhqxb. Every read goes through one helper that turns a result set into key and name
 * pairs, given the two column names to read. Single grants go through addGrant, which replaces a
 * row of the same key inside its own transaction. grantAll and moveAll rewrite all of an
 * operator's rows at once.
 */
#include "data/grants.h"
#include "data/db.h"

namespace Grants {

namespace {
// Runs q, which must already carry its bindings, and makes one Function per row from the columns
// named key and name. An empty result gives an empty list.
QList<Function> functions(SqlQuery& q, const char* key, const char* name)
{
    q.exec();
    QList<Function> out;
    while (q.next())
        out.append({q.text(QString::fromLatin1(key)), q.text(QString::fromLatin1(name))});
    return out;
}
} // namespace

QList<Function> mainFunctions(const QSqlDatabase& db)
{
    SqlQuery q(db, QStringLiteral("select * from fcd "));
    return functions(q, "ownerename", "ownercname");
}

QList<Function> subFunctions(const QSqlDatabase& db, const QString& mainKey)
{
    SqlQuery q(db, QStringLiteral("select * from scd where ownerename=:ownerename"));
    q.bind(QStringLiteral("ownerename"), mainKey);
    return functions(q, "funcename", "funccname");
}

QList<Function> grantsOf(const QSqlDatabase& db, const QString& operatorCode)
{
    SqlQuery q(db, QStringLiteral("select * from yhqxb where loginuser= :tj "));
    q.bind(QStringLiteral("tj"), operatorCode);
    return functions(q, "funcename", "funccname");
}

bool isGranted(const QSqlDatabase& db, const QString& operatorCode, const QString& key)
{
    // Counts rows rather than reading one, so duplicate rows of the key still read as granted.
    return scalar(db, QStringLiteral("select count(*) from yhqxb where loginuser= :u and funcename= :k"),
                  {{":u", operatorCode}, {":k", key}})
               .toInt()
        > 0;
}

QStringList operatorCodes(const QSqlDatabase& db)
{
    return Db::columnTexts(db, QStringLiteral("select loginuser,dm from userk"), QStringLiteral("dm"));
}

QString operatorName(const QSqlDatabase& db, const QString& operatorCode)
{
    // Matches by prefix: code "a" finds the first row whose dm starts with "a", such as "a1" or
    // "ab". With no match the name is empty.
    SqlQuery pub(db, QStringLiteral("select loginuser,dm from userk where dm like :tj"));
    pub.bind(QStringLiteral("tj"), operatorCode + QLatin1Char('%')).exec();
    return pub.next() ? pub.text(QStringLiteral("loginuser")) : QString();
}

void trimFirstOperatorCode(const QSqlDatabase& db)
{
    // Only the first row the select returns is looked at; when its dm is already trimmed, nothing
    // is written.
    SqlQuery qed(db, QStringLiteral("select * from userk "));
    qed.exec();
    if (!qed.next())
        return;
    const QString code = qed.text(QStringLiteral("dm"));
    if (code.trimmed() != code)
        execSql(db, QStringLiteral("update userk set dm=:trimmed where dm=:dm"), {{"trimmed", code.trimmed()}, {"dm", code}});
}

bool isSuperUser(const QString& operatorCode)
{
    const QString code = operatorCode.trimmed();
    // Only these two spellings match; "Admin" does not, unlike Operators::isAdminCode.
    return code == QLatin1String("admin") || code == QLatin1String("ADMIN");
}

void addGrant(const QSqlDatabase& db, const QString& operatorCode, const Function& f)
{
    // The old row goes only when the new one is in.
    Transaction tx(db);
    execSql(db, QStringLiteral("delete from yhqxb where funcename=:fdde and loginuser= :user"),
            {{"fdde", f.key}, {"user", operatorCode}});
    execSql(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname) values(:loginuser,:funcename,:funccname)"),
            {{"loginuser", operatorCode}, {"funcename", f.key}, {"funccname", f.name}});
    tx.commit();
}

void grantMain(const QSqlDatabase& db, const QString& operatorCode, const Function& main)
{
    // Sub-functions are read before anything is written. Each grant then commits in its own
    // addGrant transaction, so a failure part way through keeps the main function and the earlier
    // subs granted.
    const QList<Function> subs = subFunctions(db, main.key);
    addGrant(db, operatorCode, main);
    for (const Function& sub : subs)
        addGrant(db, operatorCode, sub);
}

void grantSub(const QSqlDatabase& db, const QString& operatorCode, const Function& main, const Function& sub)
{
    // Two separate transactions: if the sub's grant fails, the main function stays granted.
    addGrant(db, operatorCode, main);
    addGrant(db, operatorCode, sub);
}

void grantAll(const QSqlDatabase& db, const QString& operatorCode)
{
    // The trimmed code is used for the delete and for every insert, so " bob " ends up with rows
    // under "bob" only.
    const QString code = operatorCode.trimmed();
    // All or nothing: a failure must not leave the operator without grants.
    Transaction tx(db);
    execSql(db, QStringLiteral("delete from yhqxb where loginuser=:swqdqq"), {{"swqdqq", code}});
    // One statement, prepared once, for every grant.
    SqlQuery insert(db, QStringLiteral("insert into yhqxb(loginuser,funcename,funccname)") + QStringLiteral(" values(:t0,:t1,:t2)"));
    // t0 stays bound across every exec below; only key and name are rebound per grant.
    insert.bind(QStringLiteral("t0"), code);
    const auto add = [&insert](const Function& f) {
        insert.bind(QStringLiteral("t1"), f.key).bind(QStringLiteral("t2"), f.name).exec();
    };
    for (const Function& f : mainFunctions(db))
        add(f);
    SqlQuery scd(db, QStringLiteral("select * from scd "));
    for (const Function& f : functions(scd, "funcename", "funccname"))
        add(f);
    tx.commit();
}

void revoke(const QSqlDatabase& db, const QString& operatorCode, const QString& key)
{
    execSql(db, QStringLiteral("delete from yhqxb where loginuser=:loginuser and funcename=:funcename"),
            {{"loginuser", operatorCode}, {"funcename", key}});
}

void revokeAll(const QSqlDatabase& db, const QString& operatorCode)
{
    execSql(db, QStringLiteral("delete from yhqxb where loginuser=:ssw2"), {{"ssw2", operatorCode}});
}

void moveAll(const QSqlDatabase& db, const QString& fromCode, const QString& toCode)
{
    // With equal codes the revoke below would wipe the grants and the update would move nothing.
    if (fromCode == toCode)
        return;
    // Rows already filed under the new code go first, so afterwards the operator holds exactly
    // what it had under the old code.
    revokeAll(db, toCode);
    execSql(db, QStringLiteral("update yhqxb set loginuser=:to where loginuser=:from"),
            {{"to", toCode}, {"from", fromCode}});
}

} // namespace Grants
