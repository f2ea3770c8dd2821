#pragma once
#include <QDate>
#include <QDateTime>
#include <QString>
#include <optional>
#include <vector>

// The statement of account of one partner company: its expense lines set
// against its payments month by month, with the opening balance before the
// period, a "小计" row per month, the payments of months without lines, the
// later payments and the "总计" row. Pure: no database, no clock.

namespace StatementText {
inline const QString opening = QStringLiteral("上期余额(欠款)");
inline const QString subtotal = QStringLiteral("小计");
inline const QString total = QStringLiteral("总计");
inline const QString payment = QStringLiteral("合作公司付款");
inline const QString movedPayment = QStringLiteral("合作公司付款.");
inline const QString movedNote = QStringLiteral("(所在月份没有销售明细记录,财务对账放到最后了)");
// The kind of payment a statement sets against the lines.
inline const QString payable = QStringLiteral("应付款");
}

// Single: one company from the statement page's edits. Batch: every company
// in one run; its last-month and later payments carry the payment's remark
// and its summary shows credits apart from debts.
enum class StatementKind { Single, Batch };

// An expense line of the company (h_ddzcmxb); missing numbers are 0.
struct StatementExpense {
    qint64 iid = 0;
    QDateTime zcdrq;
    QString djh;
    QString zcxmmc;
    double sl = 0, dj = 0, je = 0;
    QString bzsm;
};

// A payment "应付款" to the company (dd_hkb).
struct StatementPayment {
    qint64 iid = 0;
    QString zddh;
    QDateTime djrq;
    double hkje = 0;
    QString zy;
    QString bzsm;
};

struct StatementInput {
    StatementKind kind = StatementKind::Single;
    QString number;        // khbh: the company the rows belong to
    QString name;          // khmc written into the rows
    QString phone;         // the summary's lxdh (single build)
    QDate start, end;      // the period, both days included
    QDate today;
    QString operatorName;  // the summary's zdr
    // The company's line amounts and payments dated before start, summed exactly.
    double openingPurchases = 0;
    double openingPayments = 0;
    // Lines and payments of the period; anything dated outside it is ignored.
    std::vector<StatementExpense> lines;
    std::vector<StatementPayment> payments;
};

// A row of x_cwmxb; an empty optional or an invalid date is NULL.
struct StatementRow {
    QString khbh, khmc;
    QDateTime drq;
    QString strdrq;        // date text, or the row caption that tells the kind
    QString djh, spmc, xhgg, dw;
    std::optional<double> sl, dj, je, yfkje, qkje, ye;
    QString bzsm;
    QDate ksrq, jsrq;
    QDateTime pxdrq;       // sort key of the display order (then insertion order)

    bool operator==(const StatementRow&) const = default;
};

// The row of x_cwhzb.
struct StatementSummary {
    QString khbh, khmc, lxr, lxdh, czhm;
    QDate ksrq, jsrq;
    double sqje = 0;
    std::optional<double> sqye;
    double bqxsje = 0, bqfkje = 0, bqjyje = 0;
    std::optional<double> ye;
    QDate dzrq;
    QString zdr, zdjh, bzsm;

    bool operator==(const StatementSummary&) const = default;
};

struct Statement {
    std::vector<StatementRow> rows;   // in insertion order
    StatementSummary summary;
};

Statement buildStatement(const StatementInput& in);

// Sums amounts exactly while they are ten-thousandths, as the databases store
// money, so a settled account sums to 0 and not to 4.44e-16. A sum past the
// 64-bit range of ten-thousandths (about 922 trillion) goes on in extended
// precision instead of wrapping round to the wrong sign.
class MoneySum {
public:
    void add(double amount);
    // times × tenThousandths, exactly while the product fits in 64 bits.
    void addUnits(qint64 tenThousandths, qint64 times = 1);
    double value() const;

private:
    qint64 m_units = 0;
    long double m_spilled = 0; // ten-thousandths past the 64-bit range
    long double m_rest = 0;    // amounts that are no exact ten-thousandths
};
