#pragma once
#include "orders/data/orderdb.h"
#include "orders/data/orderheaderfields.h"
#include <QString>
#include <map>
#include <optional>
#include <vector>

// An order header's texts as the editors' fields show them: dates as date
// text (with the time only when it is not midnight). The amounts are not
// here: an editor reads them at their fields as Money.
struct OrderHeaderTexts {
    QString documentNo;       // djh
    QString orderNo;          // sgdh
    QString registrationDate; // drq
    QString category;         // lb
    QString customer1;        // khmc1
    QString phone1;           // khdh1
    QString address1;         // khdz1
    QString customer2;        // khmc2
    QString phone2;           // khdh2
    QString address2;         // khdz2
    QString serviceDate;      // fwdrq
    QString employee;         // ywy
    QString venue;            // qbaddr
    QString remark;           // bzsm
    QString state;            // ddzt
    // The text of a field without a member here, by column.
    std::map<QString, QString> byColumn;
    // Lines go in only while the order's header is stored (the modify editors).
    bool headerRequired = false;

    bool operator==(const OrderHeaderTexts&) const = default;
};

OrderHeaderTexts orderHeaderToTexts(const OrderHeader& h);

// The header a save stores, but for its amounts (0 here; the editor reads
// them at its fields after this, TypedValue::money): every date converted;
// throws ConversionError for the first text that is none (empty included).
OrderHeader orderHeaderFromTexts(const OrderHeaderTexts& t);

// The header the fields show, where a date that does not convert keeps its
// value in base, and so do the amounts: what an editor has shown of an
// order it opened, once it has read the amounts that convert.
OrderHeader orderHeaderShown(const OrderHeaderTexts& t, const OrderHeader& base);

// The header a line write takes its copies from: only the dates that write
// copies are converted (throws ConversionError), so a date it does not copy
// may be empty; the amounts are not read.
OrderHeader orderHeaderForLine(const OrderHeaderTexts& t, LineKind kind, LineWrite write);

// Where a total a header keeps of its lines comes from when a modify editor
// stores the header.
enum class TotalSource {
    Lines, // the sum of the lines as stored at that moment
    Typed, // the figure in the field: typed over in this editor, or a figure
           // typed earlier that stood when the editor opened (the stored
           // total then differed from its lines); it stands until the next
           // line operation of its kind
};

// A stored order as a modify editor opens it.
struct OpenedOrder {
    OrderHeader header; // as stored, the income total the sum of its lines
    TotalSource received = TotalSource::Lines;
    TotalSource expense = TotalSource::Lines;
};
// None when no header of documentNo is stored.
std::optional<OpenedOrder> openOrderForEditor(const QSqlDatabase& db, const QString& documentNo, bool withExpenses);

// What a modify editor stores on close.
struct EditedOrder {
    OrderHeader opened; // what the fields showed when the editor opened
    OrderHeader shown;  // the fields now
    TotalSource received = TotalSource::Lines;
    TotalSource expense = TotalSource::Lines;
    bool withExpenses = false; // the order editor with expenses: state and expense total too
};

// A field changed both in the editor and, since it opened, in the stored header.
struct HeaderConflict {
    QString column;
    QString caption; // the field's label
    QString stored;  // the stored value now, as the field would show it
    QString shown;   // the editor's, likewise
    bool operator==(const HeaderConflict&) const = default;
};

enum class ConflictChoice { KeepStored, Overwrite };
// The user's answer for a column, valid while the stored value is the one he saw.
struct ConflictAnswer {
    ConflictChoice choice;
    QString storedSeen;
};

struct EditedOrderSave {
    bool stored = false;                   // false: conflicts to ask about, nothing written
    OrderHeader header;                    // as stored
    std::vector<HeaderConflict> conflicts;
};

// The modify editors' header write on close, in one transaction under the
// order's write lock. The income total, and a received or expense total
// taken from its lines, are the sums of the lines as stored at that moment;
// order total and outstanding follow by the totals rule. A field the editor
// did not change takes the stored value, so a newer one written elsewhere is
// kept; a field changed in both places without an answer in answers is
// returned as a conflict and nothing is written. Fields compare by value, so
// "50.0" typed over a stored 50 is no change. A total past what the books
// hold is refused as a typed amount is (TypedValue::money), the first in
// the table's order: ConversionError; RecordGoneError when the order's
// header is no longer stored; both with nothing written.
EditedOrderSave storeEditedOrderHeader(const QSqlDatabase& db, const EditedOrder& edited,
                                       const std::map<QString, ConflictAnswer>& answers = {});
