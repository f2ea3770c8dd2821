/*
 * Runs the contains-searches of the pick dialogs. Each PickSearch pairs a statement with its
 * parameter names, and pickRows binds one pattern to every name, runs the statement and copies
 * each result row into a map.
 */
#include "catalogues/data/picksearch.h"
#include "data/db.h"
#include <QSqlRecord>

namespace PickSearches {

const PickSearch& incomeItems()
{
    // This is a function-local static, built on the first call and shared by every later one.
    static const PickSearch s{QStringLiteral("select * from h_srmcb where xmmc like :xmmc order by xmmc "),
                              {QStringLiteral("xmmc")}};
    return s;
}

const PickSearch& partners()
{
    static const PickSearch s{
        QStringLiteral("select * from h_hzgsmcb where gsbh like :gsbh or hzgsmc like :hzgsmc order by gsbh "),
        {QStringLiteral("gsbh"), QStringLiteral("hzgsmc")}};
    return s;
}

const PickSearch& expenseItems()
{
    static const PickSearch s{QStringLiteral("select * from h_zcmcb where zcmc like :zcmc order by zcmc "),
                              {QStringLiteral("zcmc")}};
    return s;
}

} // namespace PickSearches

std::vector<QVariantMap> pickRows(const QSqlDatabase& db, const PickSearch& search, const QString& text)
{
    SqlQuery q(db, search.sql);
    // Text "ab" gives "%ab%". Empty text gives "%%", which LIKE matches against any non-null
    // value.
    const QString pattern = QLatin1Char('%') + text + QLatin1Char('%');
    for (const QString& p : search.params)
        q.bind(QLatin1Char(':') + p, pattern);
    q.exec();
    std::vector<QVariantMap> rows;
    while (q.next()) {
        const QSqlRecord r = q.record();
        QVariantMap row;
        for (int i = 0; i < r.count(); ++i)
            row.insert(r.fieldName(i).toLower(), r.value(i));
        rows.push_back(row);
    }
    return rows;
}
