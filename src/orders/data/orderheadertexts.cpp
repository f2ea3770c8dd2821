#include "orders/data/orderheadertexts.h"
#include "orders/data/ordertotals.h"
#include "platform/base/dateformat.h"
#include "data/typedvalue.h"
#include "data/writelock.h"
#include <stdexcept>

namespace {

// Which dates a conversion converts; the others, and the amounts, keep the
// header's value.
enum class Convert { All, Shown, ForLine };

OrderHeader fromTexts(OrderHeaderTexts t, OrderHeader h, Convert how, const QStringList& copied = {})
{
    // In the table's order, which is the order the save binds them, so the
    // first bad field is the one named.
    for (const OrderHeaderField& f : orderHeaderFields()) {
        const QString* text = f.text(t, false);
        if (!text)
            continue; // an amount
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
        }
    }
    h.headerRequired = t.headerRequired;
    return h;
}

} // namespace

OrderHeaderTexts orderHeaderToTexts(const OrderHeader& h)
{
    OrderHeaderTexts t;
    for (const OrderHeaderField& f : orderHeaderFields())
        if (QString* text = f.text(t, true))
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
    // The income total cannot be typed: the lines say what it is, as a
    // save stores it. A sum past what the books hold shows the stored
    // total; the save refuses the sum.
    if (const std::optional<Money> income = orderLineSum(db, LineKind::Income, documentNo).money())
        o.header.incomeTotal = *income;
    // A received or expense total that differs from its lines, as a save
    // stores their sum, was typed over and stands until the next line
    // operation of its kind. (SQLite sums 0.1 + 0.2 to 0.30000000000000004.)
    if (stored->received != orderLineSum(db, LineKind::Receipt, documentNo).money())
        o.received = TotalSource::Typed;
    if (withExpenses && stored->expenseTotal != orderLineSum(db, LineKind::Expense, documentNo).money())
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

// A figure of the totals rule: the order total, or the outstanding amount.
Money ruleFigure(const OrderHeader& h, const OrderHeaderField& f)
{
    return std::get<Money OrderHeader::*>(f.value) == &OrderHeader::orderTotal
        ? orderTotalOf(h.incomeTotal, h.songFee, h.discount)
        : outstandingOf(h.orderTotal, h.received);
}

// A figure stored as a typed one is: past what the books hold, refused
// naming its field.
Money storedFigure(Money m, const OrderHeaderField& f)
{
    return m.inRange() ? m : TypedValue::money(m.toDouble(), f.captionText());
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

    // The totals of lines as the lines are now, and the totals rule's, in
    // the table's order (each after what it is made of), each stored as a
    // typed amount is: the first past what the books hold is refused.
    for (const OrderHeaderField& f : orderHeaderFields()) {
        const auto* m = std::get_if<Money OrderHeader::*>(&f.value);
        if (!m)
            continue;
        if (f.source == HeaderFieldSource::Lines && storedBy(f, edited) && sourceOf(edited, f.lines) == TotalSource::Lines)
            out.*(*m) = TypedValue::money(orderLineSum(db, f.lines, documentNo).text(), f.captionText());
        else if (f.source == HeaderFieldSource::TotalsRule)
            out.*(*m) = storedFigure(ruleFigure(out, f), f);
    }
    result.header = out;
    if (edited.withExpenses)
        updateOrderHeaderWithExpenses(db, result.header);
    else
        updateOrderHeader(db, result.header);
    tx.commit();
    result.stored = true;
    return result;
}
