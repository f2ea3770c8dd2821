#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include "platform/base/money.h"
#include "platform/base/gridrowsource.h"
#include <utility>
#include <vector>
#include <memory>

// A statement with its values (data/db.h), for the library and its tests.
struct BoundSql;

// What the catalogue windows do to the books. Every function throws DbError
// on a database failure.

// One of the seven catalogues as the books hold it (its window's look is
// with the windows).
struct CatalogueMember {
    const char* table;
    const char* searchSql;
    std::vector<const char*> searchParams;
    const char* deleteSql;
};

enum class Catalogue { IncomeItems, ExpenseItems, Employees, Partners, OrderCategories, SettlementMethods, ReceiptItems };

const CatalogueMember& catalogueMember(Catalogue c);

// The search statement with its parameters bound to "%" + text + "%".
BoundSql catalogueSearch(Catalogue c, const QString& text);
// Those rows for a grid.
std::unique_ptr<GridRowSource> catalogueRows(const QSqlDatabase& db, Catalogue c, const QString& text);
void deleteCatalogueRow(const QSqlDatabase& db, Catalogue c, qint64 iid);

enum class SaveResult { Saved, EmptyName, EmptyNumber, Duplicate };

// What an add did: refused for a reason, or saved under the new row's key.
struct Stored {
    SaveResult result = SaveResult::Saved;
    qint64 iid = 0; // the stored row's key; 0 when refused
    bool saved() const { return result == SaveResult::Saved; }
    bool operator==(SaveResult r) const { return result == r; }
};

// A list row's values by field name, as the list grid holds them.
using GridRowValues = QVariantMap;

// Income items (h_srmcb) and expense items (h_zcmcb).
enum class ItemKind { Income, Expense };
struct ItemRecord {
    QString name;   // xmmc / zcmc
    Money price;    // dj
    QString remark; // bzsm
    qint64 iid = 0; // 0 until stored
    bool operator==(const ItemRecord&) const = default;
};
ItemRecord itemFromRow(ItemKind kind, const GridRowValues& row);
Stored addItem(const QSqlDatabase& db, ItemKind kind, const ItemRecord& in);
// Stores the record under its iid.
SaveResult updateItem(const QSqlDatabase& db, ItemKind kind, const ItemRecord& in);
QString itemNameColumn(ItemKind kind);
// The write lock under which an item name is checked and stored.
QString itemNameLock(ItemKind kind);

// Employees (h_ygb).
struct EmployeeRecord {
    QString name, sex, department, phone; // xm, xb, bmmc, lxdh
    Money salary;                         // jbgz
    QString remark;                       // bzsm
    qint64 iid = 0;
    bool operator==(const EmployeeRecord&) const = default;
};
EmployeeRecord employeeFromRow(const GridRowValues& row);
Stored addEmployee(const QSqlDatabase& db, const EmployeeRecord& in);
SaveResult updateEmployee(const QSqlDatabase& db, const EmployeeRecord& in);
QStringList departments(const QSqlDatabase& db);

// Partner companies (h_hzgsmcb).
struct PartnerRecord {
    QString number, autoNumber, name, contact, phone, remark;
    qint64 iid = 0;
    bool operator==(const PartnerRecord&) const = default;
};
PartnerRecord partnerFromRow(const GridRowValues& row);
// EmptyNumber / EmptyName / Duplicate (another company has the number).
Stored addPartner(const QSqlDatabase& db, const PartnerRecord& in);
SaveResult updatePartner(const QSqlDatabase& db, const PartnerRecord& in);

// The choices of the settlement-method lists, in pinyin order, and of the
// receipt lines' item list.
QStringList settlementMethodNames(const QSqlDatabase& db);
QStringList receiptItemNames(const QSqlDatabase& db);

// Order categories, settlement methods, receipt items: one name each.
// Returns the new row's key.
qint64 addName(const QSqlDatabase& db, Catalogue c, const QString& name);
