#pragma once
#include <QString>
#include <QVariant>
#include <utility>
#include <vector>

// The one definition of every table the program uses. Each column carries the
// schema version that brought it, so an older database file is upgraded by
// adding what it lacks (data/schema.h).
namespace schema {

enum class Type {
    Text,      // unbounded text on both backends; size is the documents' width
    Int,       // 32-bit integer
    BigInt,    // 64-bit integer
    Money,     // exact decimal: amounts, prices, quantities (NUMERIC(19,4))
    Real,      // double precision, for values that are not money
    DateTime,  // date and time (a date alone is stored at midnight)
};

struct Column {
    const char* name;
    Type type;
    int size = 0;                    // Text only
    const char* defaultSql = nullptr; // SQL literal valid on both backends, e.g. "0" or "''"
    bool notNull = false;
    int since = 1;
};

struct Table {
    const char* name;
    bool identity;                   // has the integer identity key iid
    std::vector<Column> columns;     // without iid
    std::vector<std::vector<const char*>> unique;   // UNIQUE column groups
    std::vector<std::vector<const char*>> indexes;  // plain indexes for the lists' filters
    int since = 1;
};

struct SeedRow {
    const char* table;
    std::vector<std::pair<const char*, QVariant>> values;
};

// The caption of the field a UNIQUE index of the business tables keeps
// unique, as its window labels it ("合作公司编号"), for the message of a
// refused duplicate. key: the index's name, as PostgreSQL reports it
// ("ux_h_hzgsmcb_gsbh"), or its columns as SQLite does ("h_hzgsmcb.gsbh").
// Empty for any other key.
QString uniqueFieldCaption(const QString& key);

// Tables of the business database (SQLite file or PostgreSQL).
const std::vector<Table>& businessTables();
// Tables of the local statement database (always SQLite).
const std::vector<Table>& localTables();
// Rows a new business database comes with (grant catalogue, value lists).
// The initial operator and its grants are added by ensureBusinessSchema.
const std::vector<SeedRow>& businessSeedRows();

} // namespace schema
