#pragma once
#include "platform/base/gridrowsource.h"
#include "platform/base/money.h"
#include <QDate>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <optional>
#include <utility>
#include <vector>
#include <memory>

// A statement with its values (data/db.h), for the library and its tests.
struct BoundSql;

// Payments to partner companies (dd_hkb, kind "应付款") and the remark
// phrases the payment dialog learns (x_zyb). A payment is never changed once
// stored, only deleted. Every function throws DbError; the ones that read
// typed texts throw ConversionError before anything is written.

// The kind every payment row carries and every reader selects.
QString paymentKind();

// The payment dialog's fields: texts as typed, the amount as converted.
struct PaymentForm {
    QString remark;               // bzsm, required
    std::optional<Money> amount;  // hkje, required; none while its field is empty
    QString method;               // skfs
    QString date;                 // djrq, required
    QString partnerNo;            // khbh, required; must be a company's gsbh
    QString partnerName;          // khmc, as typed or picked
};

// What a save did: refused with a message (nothing stored), or stored under
// a number.
struct PaymentSave {
    QString refusal;
    QString number;
    bool stored() const { return refusal.isEmpty(); }
};

// Whether the fields the save requires before the amount (the remark, the
// date, the company number) are filled. The dialog converts a typed amount
// only then, so an empty one of those is refused before the amount's text
// is judged.
bool fieldsBeforeAmountFilled(const PaymentForm& form);

// The save of one payment: the required fields in the dialog's order, the
// date converted, then, in one transaction, the partner company checked and
// the row stored under a payment number drawn there (another workstation's
// number is never taken). The remark is learned afterwards; a failure to
// learn it leaves the payment stored.
PaymentSave savePayment(QSqlDatabase db, const PaymentForm& form, const QString& operatorCode,
                        const QString& operatorId, const QDate& today);

void deletePayment(const QSqlDatabase& db, qint64 iid);

// The payment methods offered: the value list "付款方式" in order.
QStringList paymentMethods(const QSqlDatabase& db);
// What the method box shows after a reset, whether the list holds it or not.
QString defaultPaymentMethod();

// The payments list's filter as typed: company name part, date range (either
// end may be empty).
struct PaymentFilter {
    QString company;
    QString from;
    QString to;
};

// The list's statement for the filter, ordered by number. The range's end
// day is taken whole (to its last second), so a payment with a time of day
// on it is listed. Throws ConversionError for a date that is not one.
BoundSql paymentsQuery(const PaymentFilter& filter);
// That list for a grid.
std::unique_ptr<GridRowSource> paymentRows(const QSqlDatabase& db, const PaymentFilter& filter);

// The "按月" and "按年" ranges around a day.
std::pair<QDate, QDate> monthRange(const QDate& day);
std::pair<QDate, QDate> yearRange(const QDate& day);

// Learned remark phrases.
struct Phrase {
    qint64 iid = 0;
    QString zymc;
};
// Phrases containing the text (the payment dialog's "选择").
std::vector<Phrase> phrasesContaining(const QSqlDatabase& db, const QString& text);
// Phrases beginning with the text (the phrase dialog's own search).
std::vector<Phrase> phrasesStartingWith(const QSqlDatabase& db, const QString& text);
// Adds the phrase unless it is held already; true when added. Throws DbError.
bool learnPhrase(const QSqlDatabase& db, const QString& phrase);
void deletePhrase(const QSqlDatabase& db, qint64 iid);
