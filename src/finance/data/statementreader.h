#pragma once
#include "db.h"
#include "statement.h"
#include <QSqlDatabase>
#include <vector>

// A partner company as the statement walks them.
struct StatementPartner {
    QString number;   // gsbh
    QString name;     // hzgsmc
};

// Reads what a statement sets against each other from the business
// database, by partner number. Its statements are prepared once, so the
// batch runs them for every company without parsing them again. Throws DbError.
class StatementReader {
public:
    explicit StatementReader(const QSqlDatabase& business);

    // The company's line amounts and payments "应付款" before start (summed
    // exactly in the database), and its lines and payments from start to
    // end, both days whole. Fills the input's sums, lines and payments.
    void read(const QString& number, const QDate& start, const QDate& end, StatementInput& in);
    // The company's telephone; empty when no company has the number.
    QString phone(const QString& number);
    // Every partner company, by number.
    std::vector<StatementPartner> partners();

private:
    QSqlDatabase m_db;
    SqlQuery m_openingLines;
    SqlQuery m_openingPayments;
    SqlQuery m_lines;
    SqlQuery m_payments;
};
