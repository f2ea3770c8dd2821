#pragma once
#include "platform/base/gridrowsource.h"
#include "platform/base/moneysum.h"
#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <optional>
#include <memory>

// A statement with its values (data/db.h), for the library and its tests.
struct BoundSql;

// The wedding order's statements: one header in h_ddhzb, lines in three
// tables tied to it by djh. Each function runs its statements on their own
// (no transaction) and throws DbError.

enum class LineKind {
    Income,  // h_ddsrmxb
    Receipt, // h_ddskmxb
    Expense, // h_ddzcmxb
};

// Who writes a line. A new line takes the same copies from every writer; a
// modified one takes the copies of its editor.
enum class LineWrite {
    New,                  // line dialog or workbook import, new line
    NewOrderEditor,       // modified from the new-order editor
    ModifyOrderEditor,    // modified from the modify-order editor
    ExpensesEditor,       // modified from the order editor with expenses
};

// The editor's header fields, as the editor holds them when it writes.
struct OrderHeader {
    QString documentNo;          // djh, the key
    QString orderNo;             // sgdh
    QDateTime registrationDate;  // drq
    QString category;            // lb
    QString customer1;           // khmc1
    QString phone1;              // khdh1
    QString address1;            // khdz1
    QString customer2;           // khmc2
    QString phone2;              // khdh2
    QString address2;            // khdz2
    QDateTime serviceDate;       // fwdrq
    QString employee;            // ywy
    QString venue;               // qbaddr
    Money incomeTotal;           // srzje
    Money songFee;               // dgje
    Money discount;              // zkje
    Money orderTotal;            // ddzje
    Money received;              // yskje
    Money outstanding;           // qkje
    QString remark;              // bzsm
    QString state;               // ddzt, written by the order editor with expenses only
    Money expenseTotal;          // zcje, likewise
    // Lines written with this header go in only while the header of djh is
    // stored (the modify editors); the new-order editor stores lines first.
    bool headerRequired = false;
};

// id 0: not stored yet (the write inserts it).
struct IncomeLine {
    qint64 id = 0;        // iid
    QString item;         // srmc
    Money quantity;       // sl
    Money price;          // dj
    Money amount;         // je
    QString remark;       // bzsm
};

struct ReceiptLine {
    qint64 id = 0;        // iid
    QDateTime date;       // skrq
    QString item;         // xmmc
    Money amount;         // je
    QString settlement;   // jsfs
    QString remark;       // bzsm
};

struct ExpenseLine {
    qint64 id = 0;        // iid
    QString partnerNo;    // zcgsbh
    QString partnerName;  // zcgsmc
    QString item;         // zcxmmc
    Money quantity;       // sl
    Money price;          // dj
    Money amount;         // je
    QString remark;       // bzsm
    QString settlement;   // jsfs
};

// The state of an order still open, and of one completed.
QString orderOpenState();
QString orderDoneState();

QString lineTable(LineKind kind);

// The lines of one order in the order they were entered (by iid): the one
// statement the editors' grids, the lists and the tests read them by; no
// order (empty documentNo) has none.
BoundSql orderLinesQuery(LineKind kind, const QString& documentNo);
// Those lines for a grid.
std::unique_ptr<GridRowSource> orderLineRows(const QSqlDatabase& db, LineKind kind, const QString& documentNo);
// The sum of the order's line amounts, exact and whole at any size (a save
// of its header total refuses one past the range); no lines read as 0.
MoneySum orderLineSum(const QSqlDatabase& db, LineKind kind, const QString& documentNo);
// Throws RecordGoneError when the line is no longer stored.
void deleteOrderLine(const QSqlDatabase& db, LineKind kind, qint64 iid);
// headerRequired: only while the header of documentNo is stored (RecordGoneError).
void deleteOrderLines(const QSqlDatabase& db, LineKind kind, const QString& documentNo, bool headerRequired = false);

// The lock every write under a stored order's header takes (its save, a line
// written by a modify editor), with WriteTransaction.
QString orderWriteLock(const QString& documentNo);
// Inside such a transaction: throws RecordGoneError unless the header of documentNo
// is stored. On PostgreSQL the row stays locked to the end of the
// transaction, so nobody deletes it under the write.
void requireStoredOrder(const QSqlDatabase& db, const QString& documentNo);

// A new order: every column, state open, no expenses. A second order of the
// same djh is refused (DbError::isUniqueViolation).
void insertOrderHeader(const QSqlDatabase& db, const OrderHeader& h);
// The modify-order editor's save: every column but djh, ddzt and zcje.
// Both updates throw RecordGoneError when no header of h.documentNo is stored.
void updateOrderHeader(const QSqlDatabase& db, const OrderHeader& h);
// The save of the order editor with expenses: every column but djh.
void updateOrderHeaderWithExpenses(const QSqlDatabase& db, const OrderHeader& h);

// The stored header of an order; none when no header has that djh.
std::optional<OrderHeader> readOrderHeader(const QSqlDatabase& db, const QString& documentNo);
// Whether a header of documentNo is stored.
bool orderHeaderStored(const QSqlDatabase& db, const QString& documentNo);
// Whether any line of any kind is stored under documentNo.
bool orderHasLines(const QSqlDatabase& db, const QString& documentNo);
// A new-order editor closed on an order it never stored: the lines it left
// under the number are deleted and the number freed at now, together.
// Nothing is deleted once a header of documentNo is stored.
void discardUnstoredOrder(const QSqlDatabase& db, const QString& documentNo, const QDateTime& now);

// The choices of the editors' "类别" (h_ddlbb) and "员工姓名" (h_ygb) lists, sorted.
QStringList orderCategoryNames(const QSqlDatabase& db);
QStringList orderEmployeeNames(const QSqlDatabase& db);

// One line as a grid holds it (field name, lower case, to value).
IncomeLine incomeLineFromRow(const QVariantMap& row);
ReceiptLine receiptLineFromRow(const QVariantMap& row);
ExpenseLine expenseLineFromRow(const QVariantMap& row);

// Writes a line with the header copies its write takes: inserted when
// line.id is 0 (which must be LineWrite::New), else updated by iid. A line
// no longer stored, or a header required and gone, throws RecordGoneError
// with nothing written.
void writeIncomeLine(const QSqlDatabase& db, LineWrite write, const OrderHeader& h, const IncomeLine& line);
void writeReceiptLine(const QSqlDatabase& db, LineWrite write, const OrderHeader& h, const ReceiptLine& line);
void writeExpenseLine(const QSqlDatabase& db, LineWrite write, const OrderHeader& h, const ExpenseLine& line);

// The line columns a write copies from the header (by line column name).
QStringList headerCopies(LineKind kind, LineWrite write);
// The header column a line column copies (dddrq and zcdrq are drq).
QString headerColumnOfCopy(const QString& lineColumn);
// The header value a line column copies.
QVariant headerCopyValue(const OrderHeader& h, const QString& column);

// Draws the next order number of the operator and of now's day and reserves
// it for the calling editor at now: the serial follows every number a header, a line or a
// reservation already uses, so no other editor on any workstation draws it
// again, and lines left under an abandoned number are never adopted.
QString reserveOrderNo(const QSqlDatabase& db, const QDateTime& now, const QString& operatorId);
// The editor closed without storing its order, freed at now. The number
// stays used: lines may have been stored under it meanwhile.
void releaseOrderNo(const QSqlDatabase& db, const QString& documentNo, const QDateTime& now);
// The order numbers reserved by programs that ended with their editors open
// (killed, a power cut): the lines left under a number never stored are
// deleted and the number freed at now, as their editors would have done on
// closing. A number a running program holds is left alone. Run at sign-in.
void clearAbandonedOrders(const QSqlDatabase& db, const QDateTime& now);
