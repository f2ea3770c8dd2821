#pragma once
#include "data/db.h"
#include "finance/data/statement.h"
#include <QSqlDatabase>
#include <memory>
#include <vector>

// What a statement reads, by partner number.
namespace StatementReadSql {
// The sums of amounts the way the statement sums a month (MoneySum): an
// amount that is whole ten-thousandths (the stored scale) below
// MoneySum::kUnitsBound in size (2^38) as an integer, in two parts that no
// number of rows makes overflow (hundred millions and the rest), so both
// backends give the same exact sum; "odd" counts the other amounts (more
// decimals, from older files), which the ...Odd statements give one value
// at a time with how often it occurs, for MoneySum to add exactly as it adds
// a month's.
#define VELNARO_WHOLE_UNITS(column)                                                                  \
    "abs(" column ") < 274877906944 and round(" column "*10000)/10000.0 = " column
#define VELNARO_OPENING_SUM(column)                                                                  \
    "sum(case when " VELNARO_WHOLE_UNITS(column)                                                     \
    " then cast(round(" column "*10000) as bigint)/100000000 end) as hi, "                           \
    "sum(case when " VELNARO_WHOLE_UNITS(column)                                                     \
    " then cast(round(" column "*10000) as bigint)%100000000 end) as lo, "                           \
    "count(case when " VELNARO_WHOLE_UNITS(column) " then null else " column " end) as odd "
#define VELNARO_OPENING_ODD(column)                                                                  \
    "select " column ", count(*) as times "
#define VELNARO_ODD_ONLY(column)                                                                     \
    " and " column " is not null and not (" VELNARO_WHOLE_UNITS(column) ") group by " column " "
inline const QString openingLines = QStringLiteral(
    "select " VELNARO_OPENING_SUM("je") "from h_ddzcmxb where zcgsbh= :zcgsbh and zcdrq< :rq0 ");
inline const QString openingLinesOdd = QStringLiteral(
    VELNARO_OPENING_ODD("je") "from h_ddzcmxb where zcgsbh= :zcgsbh and zcdrq< :rq0" VELNARO_ODD_ONLY("je"));
inline const QString openingPayments = QStringLiteral(
    "select " VELNARO_OPENING_SUM("hkje") "from dd_hkb "
    "where khbh= :khbh and djrq< :rq0 and bz= :bz ");
inline const QString openingPaymentsOdd = QStringLiteral(
    VELNARO_OPENING_ODD("hkje") "from dd_hkb where khbh= :khbh and djrq< :rq0 and bz= :bz" VELNARO_ODD_ONLY("hkje"));
#undef VELNARO_ODD_ONLY
#undef VELNARO_OPENING_ODD
#undef VELNARO_OPENING_SUM
#undef VELNARO_WHOLE_UNITS
// The period's end binds as its last second: a time of day on the last day stays in.
inline const QString lines = QStringLiteral(
    "select iid, zcdrq, djh, zcxmmc, sl, dj, je, bzsm from h_ddzcmxb "
    "where zcgsbh= :zcgsbh and zcdrq>= :rq0 and zcdrq<= :rq1 order by zcdrq, iid");
inline const QString payments = QStringLiteral(
    "select iid, zddh, djrq, hkje, zy, bzsm from dd_hkb "
    "where khbh= :khbh and bz= :bz and djrq>= :rq0 and djrq<= :rq1 order by zddh, iid");
inline const QString phone = QStringLiteral("select lxdh from h_hzgsmcb where gsbh= :gsbh ");
inline const QString partners = QStringLiteral("select gsbh, hzgsmc from h_hzgsmcb order by gsbh ");
}

// A partner company as the statement walks them.
struct StatementPartner {
    QString number;   // gsbh
    QString name;     // hzgsmc
};

// Reads what a statement sets against each other from the business
// database, by partner number. Its statements are prepared once, so the
// batch runs them for every company without parsing them again; on SQLite
// they run through the engine's own interface (data/sqliterows.h), as the
// working tables are written. Throws DbError.
class StatementReader {
public:
    explicit StatementReader(const QSqlDatabase& business);
    ~StatementReader();
    StatementReader(const StatementReader&) = delete;
    StatementReader& operator=(const StatementReader&) = delete;

    // The company's line amounts and payments "应付款" before start (summed
    // exactly in the database), and its lines and payments from start to
    // end, both days whole. Fills the input's sums, lines and payments.
    void read(const QString& number, const QDate& start, const QDate& end, StatementInput& in);
    // The company's telephone; empty when no company has the number.
    QString phone(const QString& number);
    // Every partner company, by number.
    std::vector<StatementPartner> partners();

    // One of the statements run for every company, on either backend.
    class Query;

private:
    QSqlDatabase m_db;
    std::unique_ptr<Query> m_openingLines;
    SqlQuery m_openingLinesOdd; // rarely run: amounts of more decimals
    std::unique_ptr<Query> m_openingPayments;
    SqlQuery m_openingPaymentsOdd;
    std::unique_ptr<Query> m_lines;
    std::unique_ptr<Query> m_payments;
};
