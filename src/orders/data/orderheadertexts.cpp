#include "orders/data/orderheadertexts.h"
#include "data/amount.h"
#include "platform/base/dateformat.h"
#include "data/typedvalue.h"
#include "data/writelock.h"
#include <stdexcept>

namespace {

// Which fields a conversion converts; the others keep the header's value.
enum class Convert { All, Shown, ForLine };

OrderHeader fromTexts(OrderHeaderTexts t, OrderHeader h, Convert how, const QStringList& copied = {})
{
    // In the table's order, which is the order the save binds them, so the
    // first bad field is the one named.
    for (const OrderHeaderField& f : orderHeaderFields()) {
        const QString* text = f.text(t, false);
        if (!text)
            continue; // an expense total the editor does not show
        const QString caption = f.captionText();
        if (const auto* m = std::get_if<QString OrderHeader::*>(&f.value)) {
            h.*(*m) = *text;
        } else if (const auto* m = std::get_if<QDateTime OrderHeader::*>(&f.value)) {
            if (how == Convert::ForLine && !copied.contains(QLatin1String(f.column)))
                continue;
            QDateTime d;
            if (how != Convert::Shown)
                h.*(*m) = TypedValue::dateTime(*text, caption);
            else if (TypedValue::toDateTime(*text, &d))
                h.*(*m) = d;
        } else if (const auto* m = std::get_if<double OrderHeader::*>(&f.value)) {
            if (how == Convert::All) {
                h.*(*m) = TypedValue::number(*text, caption);
            } else if (how == Convert::Shown) {
                try {
                    h.*(*m) = TypedValue::number(*text, caption);
                } catch (const ConversionError&) {
                }
            }
        }
    }
    h.headerRequired = t.headerRequired;
    return h;
}

} // namespace

OrderHeaderTexts orderHeaderToTexts(const OrderHeader& h, bool withExpense)
{
    OrderHeaderTexts t;
    for (const OrderHeaderField& f : orderHeaderFields())
        if (QString* text = f.text(t, withExpense || !f.withExpensesOnly))
            *text = headerFieldText(h, f);
    return t;
}

OrderHeader orderHeaderFromTexts(const OrderHeaderTexts& t)
{
    return fromTexts(t, OrderHeader{}, Convert::All);
}

OrderHeader orderHeaderShown(const OrderHeaderTexts& t, const OrderHeader& base)
{
    return fromTexts(t, base, Convert::Shown);
}

OrderHeader orderHeaderForLine(const OrderHeaderTexts& t, LineKind kind, LineWrite write)
{
    QStringList copied;
    for (const QString& column : headerCopies(kind, write))
        copied << headerColumnOfCopy(column);
    return fromTexts(t, OrderHeader{}, Convert::ForLine, copied);
}

std::optional<OpenedOrder> openOrderForEditor(const QSqlDatabase& db, const QString& documentNo, bool withExpenses)
{
    const std::optional<OrderHeader> stored = readOrderHeader(db, documentNo);
    if (!stored)
        return std::nullopt;
    OpenedOrder o;
    o.header = *stored;
    // The income total cannot be typed: the lines say what it is, shown as
    // a save stores it.
    o.header.incomeTotal = TypedValue::computedAsStored(orderLineSum(db, LineKind::Income, documentNo).toDouble());
    // A received or expense total that differs from its lines, as a save
    // stores their sum, was typed over and stands until the next line
    // operation of its kind. (SQLite sums 0.1 + 0.2 to 0.30000000000000004.)
    if (stored->received != TypedValue::computedAsStored(orderLineSum(db, LineKind::Receipt, documentNo).toDouble()))
        o.received = TotalSource::Typed;
    if (withExpenses && stored->expenseTotal != TypedValue::computedAsStored(orderLineSum(db, LineKind::Expense, documentNo).toDouble()))
        o.expense = TotalSource::Typed;
    return o;
}

namespace {

bool sameValue(const OrderHeader& a, const OrderHeader& b, const OrderHeaderField& f)
{
    return std::visit([&](auto m) { return a.*m == b.*m; }, f.value);
}

void copyValue(const OrderHeader& from, OrderHeader& to, const OrderHeaderField& f)
{
    std::visit([&](auto m) { to.*m = from.*m; }, f.value);
}

// Where the edited header's total of lines of a kind comes from; the income
// total cannot be typed.
TotalSource sourceOf(const EditedOrder& e, LineKind kind)
{
    switch (kind) {
    case LineKind::Income: return TotalSource::Lines;
    case LineKind::Receipt: return e.received;
    case LineKind::Expense: break;
    }
    return e.expense;
}

bool storedBy(const OrderHeaderField& f, const EditedOrder& e)
{
    return !f.withExpensesOnly || e.withExpenses;
}

enum class Merge { No, Always, ForThisEdit };

// Whether an edited header's field merges with the stored one: every
// field the user types, the state only in the editor with expenses, and
// a total of lines only when typed over.
Merge mergeOf(const OrderHeaderField& f, const EditedOrder& e)
{
    if (f.kind == HeaderFieldKind::Key || f.source == HeaderFieldSource::TotalsRule || !storedBy(f, e))
        return Merge::No;
    if (f.source == HeaderFieldSource::Lines)
        return sourceOf(e, f.lines) == TotalSource::Typed ? Merge::ForThisEdit : Merge::No;
    return f.withExpensesOnly ? Merge::ForThisEdit : Merge::Always;
}

} // namespace

EditedOrderSave storeEditedOrderHeader(const QSqlDatabase& db, const EditedOrder& edited,
                                       const std::map<QString, ConflictAnswer>& answers)
{
    const QString documentNo = edited.shown.documentNo;
    WriteTransaction tx(db, orderWriteLock(documentNo));
    requireStoredOrder(db, documentNo);
    const OrderHeader stored = *readOrderHeader(db, documentNo);
    const OrderHeader& opened = edited.opened;
    const OrderHeader& shown = edited.shown;
    OrderHeader out = shown;
    EditedOrderSave result;

    // The fields every edit merges first, then those merged for this one:
    // conflicts are asked about in that order.
    std::vector<const OrderHeaderField*> fields;
    for (const Merge pass : {Merge::Always, Merge::ForThisEdit})
        for (const OrderHeaderField& f : orderHeaderFields())
            if (mergeOf(f, edited) == pass)
                fields.push_back(&f);
    for (const OrderHeaderField* f : fields) {
        if (sameValue(shown, opened, *f) || sameValue(shown, stored, *f)) {
            copyValue(stored, out, *f); // unchanged here: the stored value, newer or not
            continue;
        }
        if (sameValue(stored, opened, *f))
            continue; // changed here only: ours
        const QString now = headerFieldText(stored, *f);
        const auto a = answers.find(QString::fromLatin1(f->column));
        if (a != answers.end() && a->second.storedSeen == now) {
            if (a->second.choice == ConflictChoice::KeepStored)
                copyValue(stored, out, *f);
            continue;
        }
        result.conflicts.push_back(
            {QString::fromLatin1(f->column), f->captionText(), now, headerFieldText(shown, *f)});
    }
    if (!result.conflicts.empty())
        return result; // rolled back: nothing written

    for (const OrderHeaderField& f : orderHeaderFields())
        if (f.source == HeaderFieldSource::Lines && storedBy(f, edited) && sourceOf(edited, f.lines) == TotalSource::Lines)
            out.*std::get<double OrderHeader::*>(f.value) = orderLineSum(db, f.lines, documentNo).toDouble();
    // Every amount as its field would show it; then the totals rule, which
    // a sum past a double stops, leaving what the fields had.
    for (const OrderHeaderField& f : orderHeaderFields())
        if (const auto* m = std::get_if<double OrderHeader::*>(&f.value))
            out.*(*m) = amountShown(out.*(*m));
    if (const std::optional<double> total = orderTotalOf(out.incomeTotal, out.songFee, out.discount)) {
        out.orderTotal = *total;
        if (const std::optional<double> outstanding = outstandingOf(out.orderTotal, out.received))
            out.outstanding = *outstanding;
    }
    // Stored as a typed amount is: to 4 decimals, refused past the limit.
    for (const OrderHeaderField& f : orderHeaderFields())
        if (const auto* m = std::get_if<double OrderHeader::*>(&f.value))
            out.*(*m) = TypedValue::number(out.*(*m), f.captionText());
    result.header = out;
    if (edited.withExpenses)
        updateOrderHeaderWithExpenses(db, result.header);
    else
        updateOrderHeader(db, result.header);
    tx.commit();
    result.stored = true;
    return result;
}
