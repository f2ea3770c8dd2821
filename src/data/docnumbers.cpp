#include "data/docnumbers.h"
#include "data/db.h"
#include "data/writelock.h"

namespace {

struct NumberKind {
    const char* letters;
    const char* table;
    const char* column;
    int width;
};

const NumberKind& numberKind(DocumentKind kind)
{
    static constexpr NumberKind kOrder{"H", "h_ddhzb", "djh", 4};
    static constexpr NumberKind kPartner{"G", "h_hzgsmcb", "zdbh", 4};
    static constexpr NumberKind kExpense{"ZC", "h_rczcb", "djh", 4};
    static constexpr NumberKind kPayment{"CW", "dd_hkb", "zddh", 5};
    switch (kind) {
    case DocumentKind::Order: return kOrder;
    case DocumentKind::Partner: return kPartner;
    case DocumentKind::Expense: return kExpense;
    case DocumentKind::Payment: return kPayment;
    }
    return kOrder;
}

bool allDigits(const QString& s)
{
    for (const QChar c : s)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !s.isEmpty();
}

// Numeric order of two digit strings of any length.
bool lessNumber(const QString& a, const QString& b)
{
    return a.size() != b.size() ? a.size() < b.size() : a < b;
}

QString incremented(QString digits)
{
    int i = int(digits.size());
    while (i > 0 && digits[i - 1] == QLatin1Char('9'))
        digits[--i] = QLatin1Char('0');
    if (i == 0)
        digits.prepend(QLatin1Char('1'));
    else
        digits[i - 1] = QChar(digits[i - 1].unicode() + 1);
    return digits;
}

} // namespace

QString numberPrefix(DocumentKind kind, const QDate& today, const QString& operatorId)
{
    return QLatin1String(numberKind(kind).letters) + today.toString(QStringLiteral("yyMMdd")) + operatorId;
}

QString nextNumberAfter(const QSqlDatabase& db, const QString& prefix, const std::vector<NumberSource>& sources,
                        int width)
{
    QString best;
    for (const NumberSource& src : sources) {
        // The range keeps to the prefix through the column's index on both
        // backends; U+FFFF sorts after the prefix's characters in binary
        // (SQLite) and in pinyin (PostgreSQL) order.
        SqlQuery q(db, QStringLiteral("select %1 from %2 where %1 >= :lo and %1 < :hi")
                           .arg(QLatin1String(src.column), QLatin1String(src.table)));
        q.raw().setForwardOnly(true);
        q.bind(QStringLiteral("lo"), prefix).bind(QStringLiteral("hi"), prefix + QChar(0xFFFF)).exec();
        while (q.next()) {
            const QString no = q.value(0).toString();
            if (!no.startsWith(prefix))
                continue;
            QString serial = no.mid(prefix.size());
            if (!allDigits(serial))
                continue; // not one of ours: it can never be drawn, so it cannot clash
            while (serial.size() > 1 && serial.front() == QLatin1Char('0'))
                serial.remove(0, 1);
            // Compared as a number: text order would put a five-digit serial
            // below 9999 and hand out a stored number again.
            if (best.isEmpty() || lessNumber(best, serial))
                best = serial;
        }
    }
    const QString serial = incremented(best.isEmpty() ? QStringLiteral("0") : best);
    return prefix + serial.rightJustified(width, QLatin1Char('0'));
}

QString newNumber(const QSqlDatabase& db, DocumentKind which, const QDate& today, const QString& operatorId)
{
    const NumberKind& kind = numberKind(which);
    return nextNumberAfter(db, numberPrefix(which, today, operatorId), {{kind.table, kind.column}}, kind.width);
}

QString newPartnerNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId)
{
    return newNumber(db, DocumentKind::Partner, today, operatorId);
}
QString newExpenseNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId)
{
    return newNumber(db, DocumentKind::Expense, today, operatorId);
}
QString newPaymentNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId)
{
    return newNumber(db, DocumentKind::Payment, today, operatorId);
}

QString storeWithNewNumber(QSqlDatabase db, DocumentKind kind, const QDate& today, const QString& operatorId,
                           const std::function<void(const QString& number)>& store)
{
    return storeWithNewNumber(db, numberPrefix(kind, today, operatorId),
                              [&] { return newNumber(db, kind, today, operatorId); }, store);
}

QString storeWithNewNumber(QSqlDatabase db, const QString& prefix, const std::function<QString()>& draw,
                           const std::function<void(const QString& number)>& store, int attempts)
{
    for (int attempt = 1;; ++attempt) {
        try {
            // Drawn under the lock: the next workstation drawing from this
            // prefix waits until our row is stored and then sees it.
            WriteTransaction tx(db, prefix);
            const QString number = draw();
            store(number);
            tx.commit();
            return number;
        } catch (const DbError& e) {
            if (!e.isUniqueViolation() || attempt >= attempts)
                throw;
        }
    }
}
