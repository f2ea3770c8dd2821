#pragma once
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <vector>

// A contains-search of a catalogue for the pick dialogs: every named
// parameter of the statement gets the same pattern.
struct PickSearch {
    QString sql;
    QStringList params;
};

namespace PickSearches {
const PickSearch& incomeItems();  // h_srmcb by name
const PickSearch& partners();     // h_hzgsmcb by number or name
const PickSearch& expenseItems(); // h_zcmcb by name
}

// The rows of a search with the pattern "%text%" (typed % and _ stay
// pattern characters), field names in lower case; throws DbError.
std::vector<QVariantMap> pickRows(const QSqlDatabase& db, const PickSearch& search, const QString& text);
