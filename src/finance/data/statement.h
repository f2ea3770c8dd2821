#pragma once
#include "platform/base/moneysum.h"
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
    qint64 id = 0;        // iid
    QDateTime date;       // zcdrq
    QString orderNo;      // djh
    QString item;         // zcxmmc
    double quantity = 0;  // sl
    double price = 0;     // dj
    double amount = 0;    // je
    QString remark;       // bzsm
};

// A payment "应付款" to the company (dd_hkb).
struct StatementPayment {
    qint64 id = 0;        // iid
    QString paymentNo;    // zddh
    QDateTime date;       // djrq
    double amount = 0;    // hkje
    QString summary;      // zy
    QString remark;       // bzsm
};

struct StatementInput {
    StatementKind kind = StatementKind::Single;
    QString number;        // khbh: the company the rows belong to
    QString name;          // khmc written into the rows
    QString phone;         // the summary's lxdh (single build)
    QDate start, end;      // the period, both days included
    QDate today;
    QString operatorName;  // the summary's zdr
    // The company's line amounts and payments dated before start, summed as
    // the months are (MoneySum), not yet rounded: the build rounds both
    // with R2, as it rounds a month's.
    double openingPurchases = 0;
    double openingPayments = 0;
    // Lines and payments of the period; anything dated outside it is ignored.
    std::vector<StatementExpense> lines;
    std::vector<StatementPayment> payments;
};

// A row of x_cwmxb; an empty optional or an invalid date is NULL.
struct StatementRow {
    QString partnerNo;               // khbh
    QString partnerName;             // khmc
    QDateTime date;                  // drq
    QString dateText;                // strdrq: date text, or the row caption that tells the kind
    QString orderNo;                 // djh
    QString item;                    // spmc
    QString spec;                    // xhgg
    QString unit;                    // dw
    std::optional<double> quantity;  // sl
    std::optional<double> price;     // dj
    std::optional<double> amount;    // je: the line's, or the purchases of a balance row
    std::optional<double> paid;      // yfkje
    std::optional<double> owed;      // qkje
    std::optional<double> credit;    // ye: a negative balance, shown as what the company is owed back
    QString remark;                  // bzsm
    QDate periodStart;               // ksrq
    QDate periodEnd;                 // jsrq
    QDateTime sortDate;              // pxdrq: sort key of the display order (then insertion order)

    bool operator==(const StatementRow&) const = default;
};

// The row of x_cwhzb. A batch build keeps debt and credit apart; a single
// one leaves both credits empty and signs the closing balance.
struct StatementSummary {
    QString partnerNo;                     // khbh
    QString partnerName;                   // khmc
    QString contact;                       // lxr
    QString phone;                         // lxdh
    QString fax;                           // czhm
    QDate periodStart;                     // ksrq
    QDate periodEnd;                       // jsrq
    double openingDebt = 0;                // sqje
    std::optional<double> openingCredit;   // sqye
    double periodPurchases = 0;            // bqxsje
    double periodPayments = 0;             // bqfkje
    double closingBalance = 0;             // bqjyje
    std::optional<double> closingCredit;   // ye
    QDate statementDate;                   // dzrq
    QString preparedBy;                    // zdr
    QString statementNo;                   // zdjh
    QString remark;                        // bzsm

    bool operator==(const StatementSummary&) const = default;
};

struct Statement {
    std::vector<StatementRow> rows;   // in insertion order
    StatementSummary summary;
};

Statement buildStatement(const StatementInput& in);
