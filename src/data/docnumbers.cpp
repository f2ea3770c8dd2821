#include "docnumbers.h"
#include "db.h"

namespace {

struct NumberKind {
    const char* letters;
    const char* table;
    const char* column;
    int width;
};

constexpr NumberKind kOrder{"H", "h_ddhzb", "djh", 4};
constexpr NumberKind kPartner{"G", "h_hzgsmcb", "zdbh", 4};
constexpr NumberKind kExpense{"ZC", "h_rczcb", "djh", 4};
constexpr NumberKind kPayment{"CW", "dd_hkb", "zddh", 5};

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

QString nextNumber(const QSqlDatabase& db, const NumberKind& kind, const QDate& today, const QString& operatorId)
{
    const QString prefix = QLatin1String(kind.letters) + today.toString(QStringLiteral("yyMMdd")) + operatorId;
    // The range keeps to the prefix through the column's index on both
    // backends; U+FFFF sorts after every character in the pinyin collation.
    // The serial is compared as a number here: text order would put a
    // five-digit serial below 9999 and hand out a stored number again.
    const QString col = QLatin1String(kind.column);
    SqlQuery q(db, QStringLiteral("select %1 from %2 where %1 >= :lo and %1 < :hi")
                       .arg(col, QLatin1String(kind.table)));
    q.raw().setForwardOnly(true);
    q.bind(QStringLiteral("lo"), prefix).bind(QStringLiteral("hi"), prefix + QChar(0xFFFF)).exec();
    QString best;
    while (q.next()) {
        const QString no = q.raw().value(0).toString();
        if (!no.startsWith(prefix))
            continue;
        QString serial = no.mid(prefix.size());
        if (!allDigits(serial))
            continue; // not one of ours: it can never be drawn, so it cannot clash
        while (serial.size() > 1 && serial.front() == QLatin1Char('0'))
            serial.remove(0, 1);
        if (best.isEmpty() || lessNumber(best, serial))
            best = serial;
    }
    const QString serial = incremented(best.isEmpty() ? QStringLiteral("0") : best);
    return prefix + serial.rightJustified(kind.width, QLatin1Char('0'));
}

} // namespace

QString NewOrderNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId)
{
    return nextNumber(db, kOrder, today, operatorId);
}
QString NewPartnerNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId)
{
    return nextNumber(db, kPartner, today, operatorId);
}
QString NewExpenseNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId)
{
    return nextNumber(db, kExpense, today, operatorId);
}
QString NewPaymentNo(const QSqlDatabase& db, const QDate& today, const QString& operatorId)
{
    return nextNumber(db, kPayment, today, operatorId);
}

QString StoreWithNewNumber(QSqlDatabase db, const std::function<QString()>& draw,
                           const std::function<void(const QString& number)>& store, int attempts)
{
    for (int attempt = 1;; ++attempt) {
        // Drawn outside the transaction: on SQLite a transaction that has read
        // cannot write after another connection committed.
        const QString number = draw();
        try {
            Transaction tx(db);
            store(number);
            tx.commit();
            return number;
        } catch (const DbError& e) {
            if (!e.isUniqueViolation() || attempt >= attempts)
                throw;
        }
    }
}
