#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include "amount.h"
#include <utility>
#include <vector>

// What the catalogue windows do to the books. Every function throws DbError
// on a database failure.

struct CatalogueColumn {
    const char* field;
    const char* title;
    int width;
    bool number; // shown in general number format
};

// One of the seven catalogue lists: everything that differs between them.
struct CatalogueMember {
    const char* className;
    const char* caption;
    const char* table;
    const char* searchLabel;
    const char* searchSql;
    std::vector<const char*> searchParams;
    std::vector<CatalogueColumn> columns;
    const char* deleteSql;
    const char* menuItem;
    bool canModify;     // and records grid clicks as the current row
    const char* importCaption; // nullptr: no import button
};

enum class Catalogue { IncomeItems, ExpenseItems, Employees, Partners, OrderCategories, SettlementMethods, ReceiptItems };

const CatalogueMember& catalogueMember(Catalogue c);
const std::vector<Catalogue>& allCatalogues();

// The search statement with its parameters bound to "%" + text + "%".
struct BoundSql {
    QString sql;
    std::vector<std::pair<QString, QVariant>> params;
};
BoundSql catalogueSearch(Catalogue c, const QString& text);
void deleteCatalogueRow(const QSqlDatabase& db, Catalogue c, qint64 iid);

// Income items (h_srmcb) and expense items (h_zcmcb).
enum class ItemKind { Income, Expense };
enum class SaveResult { Saved, EmptyName, EmptyNumber, Duplicate, BadNumber };
struct ItemInput {
    QString name;
    QString price; // as typed
    QString remark;
};
SaveResult addItem(const QSqlDatabase& db, ItemKind kind, const ItemInput& in);
SaveResult updateItem(const QSqlDatabase& db, ItemKind kind, qint64 iid, const ItemInput& in);
QString itemNameColumn(ItemKind kind);
// Deletes every item of the name and inserts it anew, in one transaction.
void replaceItem(const QSqlDatabase& db, ItemKind kind, const QString& name, double price, const QString& remark);

// Employees (h_ygb).
struct EmployeeInput {
    QString name, sex, department, phone, salary, remark;
};
SaveResult addEmployee(const QSqlDatabase& db, const EmployeeInput& in);
SaveResult updateEmployee(const QSqlDatabase& db, qint64 iid, const EmployeeInput& in);
QStringList departments(const QSqlDatabase& db);

// Partner companies (h_hzgsmcb).
struct PartnerInput {
    QString number, autoNumber, name, contact, phone, remark;
};
// EmptyNumber / EmptyName / Duplicate (another company has the number).
SaveResult addPartner(const QSqlDatabase& db, const PartnerInput& in);
SaveResult updatePartner(const QSqlDatabase& db, qint64 iid, const PartnerInput& in);

// Order categories, settlement methods, receipt items: one name each.
void addName(const QSqlDatabase& db, Catalogue c, const QString& name);
