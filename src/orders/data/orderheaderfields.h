#pragma once
#include "orders/data/orderdb.h"
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <variant>
#include <vector>

struct OrderHeaderTexts;

// How an editor shows a header field.
enum class HeaderFieldKind {
    Key,    // the hidden edit of the order's number: written once, never merged
    Text,   // an edit
    Date,   // an edit of date text, with its ">>>" button where dateButton names one
    Amount, // an edit of number text, run through the totals rule
    Choice, // a drop-down that takes typed text, filled from choices
    State,  // a drop-down of the two states only
};

// Where the modify editors' save takes a field's value from.
enum class HeaderFieldSource {
    Typed,      // the field, merged with a value stored meanwhile elsewhere
    Lines,      // the sum of the order's lines of kind lines, unless typed over
    TotalsRule, // the totals rule
};

using HeaderValue = std::variant<QString OrderHeader::*, QDateTime OrderHeader::*, Money OrderHeader::*>;

// One header field, everything the order's statements, its texts and the
// editors need of it. The value's type says how it converts: a date
// field's QDateTime, an amount field's Money, any other's QString.
struct OrderHeaderField {
    const char* column;  // in h_ddhzb
    const char* caption; // in messages: a text that does not convert, a conflict
    HeaderFieldKind kind;
    HeaderValue value;
    const char* objectName; // the editors' field
    // In the editors' reading order, three to a row (the tab order follows
    // it); a wide field takes the rest of its row. The key has none.
    int place = -1;
    bool wide = false;
    const char* label = nullptr; // beside the field and in "不能为空" messages; none: the caption
    HeaderFieldSource source = HeaderFieldSource::Typed;
    LineKind lines = LineKind::Income;
    // Shown and written by the order editor with expenses only; a new
    // order stores the value a new order has.
    bool withExpensesOnly = false;
    const char* dateButton = nullptr;
    int choiceRows = 0; // a drop-down's visible rows
    QStringList (*choices)(const QSqlDatabase&) = nullptr;
    int maxLength = 0; // none: the edit's own
    // Where OrderHeaderTexts holds the text; none: in its by-column map.
    // An amount has none there: the editors read it at the field.
    QString* (*texts)(OrderHeaderTexts& t) = nullptr;

    // The field's text in t; null for an amount, and for a field not there
    // unless create.
    QString* text(OrderHeaderTexts& t, bool create) const;
    // Its text in t; empty when t has none.
    QString textIn(const OrderHeaderTexts& t) const;
    QString captionText() const { return QString::fromUtf8(caption); }
    QString labelText() const { return QString::fromUtf8(label ? label : caption); }
};

// Every field of the order's header in h_ddhzb's column order: the order
// the statements write the columns and a conversion meets the fields.
// Every date comes before the amounts: an editor reads its amounts after
// the texts convert, and the first field that does not convert is still
// the one named.
const std::vector<OrderHeaderField>& orderHeaderFields();
// The entry of a column.
const OrderHeaderField& orderHeaderField(const char* column);
// Its position in orderHeaderFields().
size_t orderHeaderFieldIndex(const char* column);

// A field's value as the editors show it.
QString headerFieldText(const OrderHeader& h, const OrderHeaderField& f);
