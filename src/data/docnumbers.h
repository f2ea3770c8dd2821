#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>

// Automatic document numbers: letters, today's date as yyMMdd, the operator's
// id, then a serial that continues the largest number stored under that
// prefix (at least 4 digits, 5 for payments). Nothing is stored or reserved:
// store the row with StoreWithNewNumber so two workstations that draw the
// same number at once both end up with a row. Throw DbError.
QString NewOrderNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId);   // "H", h_ddhzb.djh
QString NewPartnerNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId); // "G", h_hzgsmcb.zdbh
QString NewExpenseNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId); // "ZC", h_rczcb.djh
QString NewPaymentNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId); // "CW", dd_hkb.zddh

// Stores a row under a freshly drawn number: draw() gives the number, store()
// writes the row with it. Each attempt runs store() in one transaction of db
// (so store() must not open its own); when the database refuses the number as
// a duplicate, that attempt is rolled back and a new number is drawn. Returns
// the number stored, which differs from one shown earlier when another
// workstation took that one. Any other DbError, or the duplicate of the last
// attempt, is thrown with nothing of that attempt stored.
QString StoreWithNewNumber(QSqlDatabase db, const std::function<QString()>& draw,
                           const std::function<void(const QString& number)>& store, int attempts = 5);
