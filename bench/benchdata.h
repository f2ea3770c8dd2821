#pragma once
#include <QString>
#include <QStringList>
#include <functional>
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

// An income-item workbook (BIFF8, written by python3-xlwt) of n rows under a header.
void makeImportWorkbook(const QString& path, int n);
