#include "finance/data/statementwriter.h"
#include <QStringList>

namespace {

const char* const kLineColumns[] = {"khbh", "khmc", "drq", "strdrq", "djh", "spmc", "xhgg", "dw", "sl",
                                    "dj", "je", "yfkje", "qkje", "ye", "bzsm", "ksrq", "jsrq", "pxdrq"};
const char* const kSummaryColumns[] = {"khbh", "khmc", "lxr", "lxdh", "czhm", "ksrq", "jsrq", "sqje", "sqye",
                                       "bqxsje", "bqfkje", "bqjyje", "ye", "dzrq", "zdr", "zdjh", "bzsm"};

// An insert of one row into table, with positional parameters.
template <size_t N>
QString insertSql(const char* table, const char* const (&columns)[N])
{
    QStringList names;
    for (const char* c : columns)
        names << QLatin1String(c);
    return QStringLiteral("insert into %1(%2) values (%3)")
        .arg(QLatin1String(table), names.join(QLatin1Char(',')),
             QStringList(int(N), QStringLiteral("?")).join(QLatin1Char(',')));
}

void digits(char*& at, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        at[i] = char('0' + value % 10);
    at += width;
}

// Binds the stored text of a date and time, as Db::dateParam gives it
// (invalid: empty text), made from its numbers rather than a format read
// for every value.
void bindDate(SqliteRowWriter& w, int index, const QDateTime& dt)
{
    if (!dt.isValid()) {
        w.bindText(index, u"");
        return;
    }
    const QDate d = dt.date();
    const QTime t = dt.time();
    if (d.year() < 1000 || d.year() > 9999) {
        w.bindText(index, Db::dateParam(dt).toString());
        return;
    }
    char text[19];
    char* at = text;
    digits(at, d.year(), 4);
    *at++ = '-';
    digits(at, d.month(), 2);
    *at++ = '-';
    digits(at, d.day(), 2);
    *at++ = ' ';
    digits(at, t.hour(), 2);
    *at++ = ':';
    digits(at, t.minute(), 2);
    *at++ = ':';
    digits(at, t.second(), 2);
    w.bindText(index, text, int(sizeof text));
}

void bindDate(SqliteRowWriter& w, int index, const QDate& d)
{
    if (d.isValid())
        bindDate(w, index, QDateTime(d, QTime(0, 0), Qt::UTC));
    else
        w.bindText(index, u"");
}

} // namespace

StatementWriter::StatementWriter(const QSqlDatabase& local)
    : m_tx(local),
      m_line(local, insertSql("x_cwmxb", kLineColumns)),
      m_summary(local, insertSql("x_cwhzb", kSummaryColumns))
{
    emptyStatementTables(local);
}

StatementWriter::~StatementWriter() = default;

void StatementWriter::add(const Statement& s)
{
    // Each value goes to the engine as it is: text as text (a null string
    // as empty text), amounts as numbers or NULL, dates as their stored text.
    SqliteRowWriter& w = m_line;
    for (const StatementRow& r : s.rows) {
        w.bindText(0, r.partnerNo);
        w.bindText(1, r.partnerName);
        if (r.date.isValid())
            bindDate(w, 2, r.date);
        else
            w.bindNull(2);
        w.bindText(3, r.dateText);
        w.bindText(4, r.orderNo);
        w.bindText(5, r.item);
        w.bindText(6, r.spec);
        w.bindText(7, r.unit);
        w.bindNumber(8, r.quantity);
        w.bindNumber(9, r.price);
        w.bindNumber(10, r.amount);
        w.bindNumber(11, r.paid);
        w.bindNumber(12, r.owed);
        w.bindNumber(13, r.credit);
        w.bindText(14, r.remark);
        bindDate(w, 15, r.periodStart);
        bindDate(w, 16, r.periodEnd);
        // A row sorted by its own date takes that date's value as its key, NULL too.
        if (r.sortDate == r.date && !r.date.isValid())
            w.bindNull(17);
        else
            bindDate(w, 17, r.sortDate);
        w.run();
    }
    const StatementSummary& h = s.summary;
    SqliteRowWriter& m = m_summary;
    m.bindText(0, h.partnerNo);
    m.bindText(1, h.partnerName);
    m.bindText(2, h.contact);
    m.bindText(3, h.phone);
    m.bindText(4, h.fax);
    bindDate(m, 5, h.periodStart);
    bindDate(m, 6, h.periodEnd);
    m.bindNumber(7, h.openingDebt);
    m.bindNumber(8, h.openingCredit);
    m.bindNumber(9, h.periodPurchases);
    m.bindNumber(10, h.periodPayments);
    m.bindNumber(11, h.closingBalance);
    m.bindNumber(12, h.closingCredit);
    bindDate(m, 13, h.statementDate);
    m.bindText(14, h.preparedBy);
    m.bindText(15, h.statementNo);
    m.bindText(16, h.remark);
    m.run();
}

void StatementWriter::commit()
{
    m_tx.commit();
}

void emptyStatementTables(const QSqlDatabase& local)
{
    execSql(local, QStringLiteral("delete from x_cwmxb "));
    execSql(local, QStringLiteral("delete from x_cwhzb "));
}
