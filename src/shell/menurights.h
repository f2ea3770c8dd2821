#pragma once
#include <QSqlDatabase>
#include <QString>

class QMenuBar;

// Turns an operator's grant rows into enabled menu items: with at least one
// row, every item under the top-level menus ends disabled except the items the
// rows name; without rows the menu stays as it is. Throws DbError.
void ApplyMenuRights(const QSqlDatabase& db, QMenuBar* menu, const QString& operatorCode);
