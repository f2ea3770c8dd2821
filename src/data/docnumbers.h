#pragma once
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <vector>

// Automatic document numbers: letters, today's date as yyMMdd, the operator's
// id, then a serial that continues the largest number stored under that
// prefix (at least 4 digits, 5 for payments).
enum class DocumentKind {
    Order,   // "H", h_ddhzb.djh
    Partner, // "G", h_hzgsmcb.zdbh
    Expense, // "ZC", h_rczcb.djh
    Payment, // "CW", dd_hkb.zddh
};

// The letters, date and operator id every number of the kind drawn today by
// that operator begins with.
QString numberPrefix(DocumentKind kind, const QDate& today, const QString& operatorId);

// Where numbers of a prefix are stored: a table and its number column.
struct NumberSource {
    const char* table;
    const char* column;
};
// The prefix followed by the serial after the largest one stored under it in
// any of the sources (serials compared as numbers, at least width digits).
QString nextNumberAfter(const QSqlDatabase& db, const QString& prefix, const std::vector<NumberSource>& sources,
                        int width);

// The next number, to show before the row is stored. Nothing is stored or
// reserved: store the row with storeWithNewNumber, which may hand out another
// one when a workstation stored this one meanwhile. Throw DbError.
QString newNumber(const QSqlDatabase& db, DocumentKind kind, const QDate& today, const QString& operatorId);
QString newPartnerNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId);
QString newExpenseNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId);
QString newPaymentNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId);

// Draws a number of the kind and stores the row with it: store() writes the
// row (and its lines) with the number given, in one transaction of db, so it
// must not open its own. The number is drawn and stored under a lock held per
// prefix, so workstations storing at once each get their own number and no
// save fails for a number another one took. Returns the number stored, which
// differs from one shown earlier when that one was taken meanwhile. Any
// DbError of store() is thrown with nothing stored.
QString storeWithNewNumber(QSqlDatabase db, DocumentKind kind, const QDate& today, const QString& operatorId,
                           const std::function<void(const QString& number)>& store);

// The same with the drawing given: draw() runs under the lock of prefix. A
// number refused as a duplicate all the same (stored by a program that does
// not take the lock) is rolled back and drawn again, up to attempts times;
// the last refusal is thrown.
QString storeWithNewNumber(QSqlDatabase db, const QString& prefix, const std::function<QString()>& draw,
                           const std::function<void(const QString& number)>& store, int attempts = 5);
