#include "finance/data/statement.h"
#include "data/amount.h"
#include "platform/base/dateformat.h"
#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

double R2(double x) { return roundDecimals(x, 2); }

// Days from..to, both included; empty when from is after to.
struct Window {
    QDate from, to;
    bool contains(const QDate& d) const { return d >= from && d <= to; }
};

QDate firstOfMonth(const QDate& d) { return QDate(d.year(), d.month(), 1); }

// The month of day, cut to the period.
Window monthWindow(const QDate& day, const QDate& start, const QDate& end)
{
    const QDate first = firstOfMonth(day);
    return {std::max(first, start), std::min(first.addMonths(1).addDays(-1), end)};
}

QDateTime dayStart(const QDate& d) { return QDateTime(d, QTime(0, 0)); }
// A "小计" sorts after every row of its last day, whatever their time of day.
QDateTime dayEnd(const QDate& d) { return QDateTime(d, QTime(23, 59, 59)); }

bool sameMonth(const QDate& a, const QDate& b) { return a.year() == b.year() && a.month() == b.month(); }

double difference(std::initializer_list<double> plus, std::initializer_list<double> minus)
{
    MoneySum s;
    for (double v : plus)
        s.add(v);
    for (double v : minus)
        s.add(-v);
    return s.value();
}

class Builder {
public:
    explicit Builder(const StatementInput& in) : m_in(in), m_batch(in.kind == StatementKind::Batch)
    {
        const QDate today = in.today;
        // Offsets from today (3650 days back; 3000, 3635, 3640 ahead), kept
        // clear of the period so that a period far from today still sorts:
        // the opening row before its first day, the last "小计", moved and
        // later payments and the total after its last. Every key stays a
        // date the stored text can hold (years 1 to 9999): at the edges the
        // opening row wins a tie by being written first, and the keys after
        // the period close up to the last second of 9999-12-31.
        const QDateTime firstKey = dayStart(QDate(1, 1, 1));
        const QDateTime lastKey = dayEnd(QDate(9999, 12, 31));
        m_openingKey = std::max(firstKey, dayStart(std::min({today.addDays(-3650), in.start.addDays(-1),
                                                             in.end.addDays(-1)})));
        const QDate end = std::min(in.end, lastKey.date());
        m_lastSubtotalKey = dayEnd(end);
        if (end == lastKey.date()) {
            m_totalKey = lastKey;
            m_laterKey = lastKey.addSecs(-1);
            m_movedKey = lastKey.addSecs(-2);
            m_lastSubtotalKey = lastKey.addSecs(-3);
        } else {
            m_movedKey = std::max(dayStart(today.addDays(3000)), dayStart(end.addDays(1)));
            m_laterKey = std::max(dayStart(today.addDays(3635)), m_movedKey.addSecs(1));
            m_totalKey = std::max(dayStart(today.addDays(3640)), m_laterKey.addSecs(1));
        }

        const auto inPeriod = [&](const QDateTime& dt) {
            return dt.isValid() && dt.date() >= in.start && dt.date() <= in.end;
        };
        for (const StatementExpense& l : in.lines)
            if (inPeriod(l.date))
                m_lines.push_back(l);
        std::stable_sort(m_lines.begin(), m_lines.end(), [](const StatementExpense& a, const StatementExpense& b) {
            return a.date != b.date ? a.date < b.date : a.id < b.id;
        });
        for (const StatementPayment& p : in.payments)
            if (inPeriod(p.date))
                m_payments.push_back(p);
        m_placed.assign(m_payments.size(), false);
        m_byNumber.resize(m_payments.size());
        std::iota(m_byNumber.begin(), m_byNumber.end(), size_t(0));
        m_byDate = m_byNumber;
        std::stable_sort(m_byNumber.begin(), m_byNumber.end(), [this](size_t a, size_t b) {
            const StatementPayment &pa = m_payments[a], &pb = m_payments[b];
            return pa.paymentNo != pb.paymentNo ? pa.paymentNo < pb.paymentNo : pa.id < pb.id;
        });
        std::stable_sort(m_byDate.begin(), m_byDate.end(), [this](size_t a, size_t b) {
            const StatementPayment &pa = m_payments[a], &pb = m_payments[b];
            if (pa.date != pb.date)
                return pa.date < pb.date;
            return pa.paymentNo != pb.paymentNo ? pa.paymentNo < pb.paymentNo : pa.id < pb.id;
        });
    }

    Statement build()
    {
        const StatementInput& in = m_in;

        // Opening row: what the company was owed before the period.
        const double openingPurchases = R2(in.openingPurchases);
        const double openingPayments = R2(in.openingPayments);
        const double openingBalance = R2(difference({openingPurchases}, {openingPayments}));
        const StatementRow opening =
            balanceRow(StatementText::opening, openingPurchases, openingPayments, openingBalance, m_openingKey);
        const double openingCredit = opening.credit.value_or(0);
        const double openingDebt = R2(*opening.owed);
        m_out.rows.push_back(opening);

        // The lines month by month; a line of a new month first closes the
        // month before with its payments and its "小计".
        for (size_t k = 0; k < m_lines.size(); ++k) {
            const StatementExpense& line = m_lines[k];
            if (k > 0) {
                const QDate previous = m_lines[k - 1].date.date();
                if (!sameMonth(previous, line.date.date())) {
                    const Window w = monthWindow(previous, in.start, in.end);
                    placePayments(w, /*lastMonth=*/false);
                    addSubtotal(w, dayEnd(w.to));
                }
            }
            addExpense(line);
        }

        // Payments of months without lines before the last line's month.
        const QDate cutOff = m_lines.empty() ? in.start
                                             : std::max(firstOfMonth(m_lines.back().date.date()), in.start);
        for (size_t i : m_byDate) {
            const StatementPayment& p = m_payments[i];
            if (!m_placed[i] && p.date.date() < cutOff) {
                m_placed[i] = true;
                addPayment(p, StatementText::movedPayment, p.summary + StatementText::movedNote, m_movedKey);
            }
        }

        // The last line's month; without lines there is none, and its "小计" is 0.
        Window last{in.start, in.start.addDays(-1)};
        if (!m_lines.empty()) {
            last = monthWindow(m_lines.back().date.date(), in.start, in.end);
            placePayments(last, /*lastMonth=*/true);
        }

        // Payments after the last line's month.
        for (size_t i : m_byNumber) {
            if (m_placed[i])
                continue;
            m_placed[i] = true;
            const StatementPayment& p = m_payments[i];
            addPayment(p, StatementText::payment, m_batch ? p.remark : p.summary, m_laterKey);
        }

        addSubtotal(last, m_lastSubtotalKey);

        // "总计": the "小计" purchases and every payment row.
        MoneySum purchases, paid;
        for (const StatementRow& r : m_out.rows) {
            if (r.dateText == StatementText::subtotal)
                purchases.add(r.amount.value_or(0));
            else if (r.dateText != StatementText::opening && r.paid)
                paid.add(*r.paid);
        }
        const double periodPurchases = R2(purchases.value());
        const double periodPayments = R2(paid.value());
        const double closing = R2(difference({openingDebt, periodPurchases}, {periodPayments, openingCredit}));
        m_out.rows.push_back(balanceRow(StatementText::total, periodPurchases, periodPayments, closing, m_totalKey));

        StatementSummary& s = m_out.summary;
        s.partnerNo = in.number;
        s.partnerName = in.name;
        s.phone = m_batch ? QString() : in.phone;
        s.periodStart = in.start;
        s.periodEnd = in.end;
        s.periodPurchases = periodPurchases;
        s.periodPayments = periodPayments;
        s.statementDate = in.today;
        s.preparedBy = in.operatorName;
        if (!m_batch) {
            s.openingDebt = openingDebt;
            s.closingBalance = closing;
        } else {
            // Debt or credit, never both, at the opening and at the close.
            s.openingDebt = openingBalance;
            if (s.openingDebt < 0) {
                s.openingCredit = -s.openingDebt;
                s.openingDebt = 0;
            }
            s.closingBalance = R2(difference({openingBalance, periodPurchases}, {periodPayments}));
            if (s.closingBalance < 0) {
                s.closingCredit = -s.closingBalance;
                s.closingBalance = 0;
            }
        }
        return std::move(m_out);
    }

private:
    StatementRow row() const
    {
        StatementRow r;
        r.partnerNo = m_in.number;
        r.partnerName = m_in.name;
        r.periodStart = m_in.start;
        r.periodEnd = m_in.end;
        return r;
    }

    // The opening and the "总计" row: purchases, payments and what is owed,
    // a negative balance shown as a credit.
    StatementRow balanceRow(const QString& caption, double purchases, double payments, double balance,
                            const QDateTime& key) const
    {
        StatementRow r = row();
        r.dateText = caption;
        r.amount = purchases;
        r.paid = payments;
        if (balance < 0) {
            r.owed = 0.0;
            r.credit = -balance;
        } else {
            r.owed = balance;
        }
        r.sortDate = key;
        return r;
    }

    void addExpense(const StatementExpense& l)
    {
        StatementRow r = row();
        r.date = l.date;
        r.dateText = DateFormat::text(l.date);
        r.orderNo = l.orderNo;
        r.item = l.item;
        r.spec = l.item;
        r.quantity = l.quantity;
        r.price = l.price;
        r.amount = l.amount;
        r.remark = l.remark;
        r.sortDate = l.date;
        m_out.rows.push_back(r);
    }

    void addPayment(const StatementPayment& p, const QString& item, const QString& remark, const QDateTime& key)
    {
        StatementRow r = row();
        r.date = p.date;
        r.dateText = DateFormat::text(p.date);
        r.item = item;
        r.paid = R2(p.amount);
        r.remark = remark;
        r.sortDate = key;
        m_out.rows.push_back(r);
    }

    // The payments of a month's window not placed yet, by payment number.
    void placePayments(const Window& w, bool lastMonth)
    {
        for (size_t i : m_byNumber) {
            const StatementPayment& p = m_payments[i];
            if (m_placed[i] || !w.contains(p.date.date()))
                continue;
            m_placed[i] = true;
            addPayment(p, StatementText::payment, m_batch && lastMonth ? p.remark : p.summary, p.date);
        }
    }

    // Purchases and payments of a window. The payments are summed as their
    // rows show them, so the printed figures add up.
    void addSubtotal(const Window& w, const QDateTime& key)
    {
        MoneySum purchases, paid;
        for (const StatementExpense& l : m_lines)
            if (w.contains(l.date.date()))
                purchases.add(l.amount);
        for (const StatementPayment& p : m_payments)
            if (w.contains(p.date.date()))
                paid.add(R2(p.amount));
        StatementRow r = row();
        r.dateText = StatementText::subtotal;
        r.amount = R2(purchases.value());
        r.paid = R2(paid.value());
        r.sortDate = key;
        m_out.rows.push_back(r);
    }

    const StatementInput& m_in;
    const bool m_batch;
    QDateTime m_openingKey, m_lastSubtotalKey, m_movedKey, m_laterKey, m_totalKey;
    std::vector<StatementExpense> m_lines;
    std::vector<StatementPayment> m_payments;
    std::vector<bool> m_placed;
    std::vector<size_t> m_byNumber; // payment indexes by payment number
    std::vector<size_t> m_byDate;   // by date
    Statement m_out;
};

} // namespace

Statement buildStatement(const StatementInput& in)
{
    return Builder(in).build();
}
