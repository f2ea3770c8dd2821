#pragma once
#include <QString>
#include <QStringList>
#include <functional>
#include <limits>
#include <stdexcept>

class BenchError : public std::runtime_error {
public:
    explicit BenchError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// The statements the command-line anchors run: the same reads as the
// program's, with the values the bench uses written in (the command-line
// tools bind nothing). The sqlite3 tool lacks the program's pinyin
// collation, so its list is in plain text order.
inline constexpr const char* kCliListSql = "select * from h_srmcb where xmmc like '%%' or pyzjh like '%%' order by xmmc";
inline constexpr const char* kCliSearchSql =
    "select * from h_srmcb where xmmc like '%XH%' or pyzjh like '%XH%' order by xmmc";
// The same search in the best plan the engine has for it, forced by hand:
// one pass over the table, then a sort of the matching rows only.
inline constexpr const char* kCliSearchBestSql =
    "select * from h_srmcb not indexed where xmmc like '%XH%' or pyzjh like '%XH%' order by +xmmc";
inline constexpr const char* kCliCsvSql = "select xmmc, dj, bzsm, pyzjh, iid from h_srmcb order by iid limit %1";

class QSqlDatabase;

// A business database in the program's own schema, made by fill and reused
// while ready says it holds what fill makes.
void makeSqliteDatabase(const QString& path, const std::function<bool(const QSqlDatabase&)>& ready,
                        const std::function<void(const QSqlDatabase&)>& fill);

// The order list's statement with the dates cleared (any customer, every
// state), taken from the program: at most limit orders from the first. It
// binds nothing, so the command lines run it as it is. The program's first
// page, which holds the first screen, is kOrderListFirstPage orders (the
// paged row source's first page).
QString orderListSql(int limit);
inline constexpr int kOrderListFirstPage = 256;
inline constexpr int kEveryOrder = std::numeric_limits<int>::max();
// The lines of one order; the due count (open orders with a service date up
// to the bench's day plus three days).
inline constexpr const char* kCliOrderLinesSql =
    "select * from h_ddsrmxb where djh='%1' order by iid; select * from h_ddzcmxb where djh='%1' order by iid; "
    "select * from h_ddskmxb where djh='%1' order by iid";
inline constexpr const char* kCliDueCountSql =
    "select count(*) from h_ddhzb where ddzt='未完结' and fwdrq<='%1'";
// The day the due count is taken on, inside the generated years.
inline constexpr const char* kBenchToday = "2024-06-15";
// The order number of generated order i (1-based).
QString benchOrderNo(int i);

// A business database in the program's own schema with n income items
// (plus a few employees and partners), made once and reused while it has n.
void makeSqliteCatalogue(const QString& path, int n);

struct PgTarget {
    QString host;
    int port = 0;
    QString user;
    QString dbName;
};
bool pgAvailable();
PgTarget pgTarget(const QString& dbName);
void makePgDatabase(const PgTarget& t, const std::function<bool(const QSqlDatabase&)>& ready,
                    const std::function<void(const QSqlDatabase&)>& fill);
void makePgCatalogue(const PgTarget& t, int n);
QStringList psqlArgs(const PgTarget& t, const QString& sql);

// A business database with n orders over three years, each with three income
// lines, one receipt and two expense lines; made once and reused while it has n.
void makeSqliteOrders(const QString& path, int n);
void makePgOrders(const PgTarget& t, int n);

// An income-item workbook (BIFF8, written by python3-xlwt) of n rows under a header.
void makeImportWorkbook(const QString& path, int n);
