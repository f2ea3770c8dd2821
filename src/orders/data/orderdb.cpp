/*
 * Reads and writes orders: the header table h_ddhzb, one line table each for income, receipts and
 * expenses, and the number reservations in h_ddbhyl. Header writes build their column list from
 * orderHeaderFields, filtered by the kind of save. A line write adds the header copies that
 * copyRules names for its kind and write, then inserts when the line id is 0 and updates by iid
 * otherwise. When a line needs its header, the write runs in a WriteTransaction under the order's
 * lock, after requireStoredOrder finds the header. Numbers are reserved in h_ddbhyl and released
 * by stamping sfrq. clearAbandonedOrders discards unstored orders of programs no longer running.
 */
#include "orders/data/orderdb.h"
#include "data/rowsource.h"
#include "data/db.h"
#include "data/docnumbers.h"
#include "data/recordgone.h"
#include "data/workstations.h"
#include "data/writelock.h"
#include "data/typedvalue.h"
#include "orders/data/orderheaderfields.h"
#include "platform/base/moneysum.h"
#include <QSqlRecord>
#include <QStringList>
#include <utility>
#include <vector>

namespace {

using Values = std::vector<std::pair<QString, QVariant>>;

// A header value as the statements bind it.
QVariant param(const QString& v)
{
    return v;
}
QVariant param(const QDateTime& v)
{
    return v;
}
QVariant param(Money v)
{
    // Money is bound through Db::moneyParam, the same binding the line amounts use.
    return Db::moneyParam(v);
}

// Which header copies each write takes, by line column. The expense date
// always follows the registration date.
struct CopyRule {
    // headerCopies returns the columns of the first rule whose kind matches and whose writes
    // contain the write, so a kind and write pair is meant to sit in one rule only.
    LineKind kind;
    std::vector<LineWrite> writes;
    std::vector<const char*> columns;
};

const std::vector<CopyRule>& copyRules()
{
    using W = LineWrite;
    // djh is copied only on New, so an update never rewrites a line's document number. For
    // example, a receipt written by ModifyOrderEditor copies only sgdh, dddrq, khmc1 and khdh1.
    static const std::vector<CopyRule> rules{
        {LineKind::Income, {W::New}, {"djh", "sgdh", "drq", "lb", "khmc1", "khdh1", "qbaddr", "fwdrq"}},
        {LineKind::Income, {W::NewOrderEditor, W::ExpensesEditor}, {"sgdh", "drq", "lb", "khmc1", "khdh1", "qbaddr", "fwdrq"}},
        {LineKind::Income, {W::ModifyOrderEditor}, {"sgdh", "drq", "lb", "khmc1", "khdh1"}},
        {LineKind::Receipt, {W::New}, {"djh", "sgdh", "dddrq", "khmc1", "khdh1", "lb", "qbaddr", "ywy", "fwdrq"}},
        {LineKind::Receipt, {W::NewOrderEditor}, {"sgdh", "dddrq", "khmc1", "khdh1", "lb", "qbaddr", "ywy", "fwdrq"}},
        {LineKind::Receipt, {W::ModifyOrderEditor, W::ExpensesEditor}, {"sgdh", "dddrq", "khmc1", "khdh1"}},
        {LineKind::Expense, {W::New}, {"djh", "sgdh", "dddrq", "zcdrq", "khmc1", "khdh1"}},
        {LineKind::Expense, {W::NewOrderEditor, W::ModifyOrderEditor, W::ExpensesEditor},
         {"sgdh", "dddrq", "zcdrq", "khmc1", "khdh1"}},
    };
    return rules;
}

// The header's values a write stores, in the table's order: each kind of
// field the write names in turn (every save's, the key, the expense editor's).
enum class Written { EverySave, Key, WithExpenses };

// The outer loop runs over written, so the result groups fields by kind in the order the caller
// lists them, each group in orderHeaderFields order. A Key field counts as Key even when
// withExpensesOnly is set.
Values headerColumns(const OrderHeader& h, std::initializer_list<Written> written)
{
    Values v;
    for (const Written which : written)
        for (const OrderHeaderField& f : orderHeaderFields()) {
            const Written w = f.kind == HeaderFieldKind::Key ? Written::Key
                : f.withExpensesOnly                          ? Written::WithExpenses
                                                              : Written::EverySave;
            if (w == which)
                v.emplace_back(QString::fromLatin1(f.column),
                               std::visit([&](auto m) { return param(h.*m); }, f.value));
        }
    return v;
}

void insertRow(const QSqlDatabase& db, const QString& table, const Values& values)
{
    // Each column binds to a placeholder with its own name, ":column".
    QStringList cols, params;
    for (const auto& [name, v] : values) {
        cols << name;
        params << QLatin1Char(':') + name;
    }
    SqlQuery q(db, QStringLiteral("insert into %1(%2) values(%3)")
                       .arg(table, cols.join(QLatin1Char(',')), params.join(QLatin1Char(','))));
    for (const auto& [name, v] : values)
        q.bind(name, v);
    q.exec();
}

int updateRow(const QSqlDatabase& db, const QString& table, const Values& values, const QString& keyColumn,
              const QVariant& key)
{
    QStringList sets;
    for (const auto& [name, v] : values)
        sets << name + QStringLiteral("=:") + name;
    // The key binds as key__, so it stays separate from the set columns' placeholders even when
    // the key column is itself set.
    SqlQuery q(db, QStringLiteral("update %1 set %2 where %3=:key__").arg(table, sets.join(QLatin1Char(',')), keyColumn));
    for (const auto& [name, v] : values)
        q.bind(name, v);
    q.bind(QStringLiteral("key__"), key).exec();
    // Callers pass the number of affected rows to requireRecord.
    return q.rowsAffected();
}

void writeLine(const QSqlDatabase& db, LineKind kind, LineWrite write, const OrderHeader& h, qint64 iid, Values own)
{
    // A zero iid marks an unsaved line: only New may insert it, and New may never touch a saved
    // line.
    if (iid == 0 && write != LineWrite::New)
        throw DbError(QStringLiteral("要修改的明细记录尚未保存"));
    if (iid != 0 && write == LineWrite::New)
        throw DbError(QStringLiteral("明细记录已经保存"));
    // Header copies are added after the line's own columns, in the rule's order, and their values
    // are taken from h.
    for (const QString& c : headerCopies(kind, write))
        own.emplace_back(c, headerCopyValue(h, c));
    const auto write_ = [&] {
        if (iid == 0)
            insertRow(db, lineTable(kind), own);
        else
            requireRecord(updateRow(db, lineTable(kind), own, QStringLiteral("iid"), iid));
    };
    // Without headerRequired, the line is written directly, with no lock and no header check.
    if (!h.headerRequired) {
        write_();
        return;
    }
    // A line under a header deleted meanwhile would be seen by no list.
    WriteTransaction tx(db, orderWriteLock(h.documentNo));
    // The check and the write run inside the same transaction under the order's write lock.
    // deleteOrderLines takes that same lock.
    requireStoredOrder(db, h.documentNo);
    write_();
    tx.commit();
}

// The next order number after every one used under prefix by a header, a
// line or a reservation.
QString nextOrderNo(const QSqlDatabase& db, const QString& prefix)
{
    // All five tables are searched, so a number that is only reserved in h_ddbhyl, or left behind
    // only in a line table, is not drawn again.
    return nextNumberAfter(db, prefix,
                           {{"h_ddhzb", "djh"}, {"h_ddsrmxb", "djh"}, {"h_ddskmxb", "djh"}, {"h_ddzcmxb", "djh"},
                            {"h_ddbhyl", "djh"}},
                           4);
}

} // namespace

QString orderOpenState()
{
    return QStringLiteral("未完结");
}

QString orderDoneState()
{
    return QStringLiteral("完结");
}

QString lineTable(LineKind kind)
{
    switch (kind) {
    case LineKind::Income: return QStringLiteral("h_ddsrmxb");
    case LineKind::Receipt: return QStringLiteral("h_ddskmxb");
    case LineKind::Expense: return QStringLiteral("h_ddzcmxb");
    }
    // This is reached only for a value outside the three kinds, and gives an empty table name.
    return {};
}

BoundSql orderLinesQuery(LineKind kind, const QString& documentNo)
{
    // Lines come back ordered by iid.
    return {QStringLiteral("select * from %1 where djh= :djh order by iid ").arg(lineTable(kind)),
            {{QStringLiteral(":djh"), documentNo}}};
}

std::unique_ptr<GridRowSource> orderLineRows(const QSqlDatabase& db, LineKind kind, const QString& documentNo)
{
    return queryRowSource(db, orderLinesQuery(kind, documentNo));
}

MoneySum orderLineSum(const QSqlDatabase& db, LineKind kind, const QString& documentNo)
{
    // Summed here, not by SQL: SQLite adds REALs in doubles, which lose the
    // last decimal of a sum of 16 digits. A NULL amount adds 0.
    SqlQuery q(db, QStringLiteral("select je from %1 where djh= :djh ").arg(lineTable(kind)));
    q.bind(QStringLiteral("djh"), documentNo).exec();
    MoneySum sum;
    while (q.next())
        sum.add(q.money(QStringLiteral("je")));
    return sum;
}

void deleteOrderLine(const QSqlDatabase& db, LineKind kind, qint64 iid)
{
    // The deleted-row count goes to requireRecord, as the updates by key do.
    requireRecord(execSql(db, QStringLiteral("delete from %1 where iid= :iid ").arg(lineTable(kind)), {{":iid", iid}}));
}

void deleteOrderLines(const QSqlDatabase& db, LineKind kind, const QString& documentNo, bool headerRequired)
{
    const QString sql = QStringLiteral("delete from %1 where djh= :djh ").arg(lineTable(kind));
    // Without headerRequired, the lines are deleted with no lock or header check. This is how
    // discardUnstoredOrder removes lines whose header does not exist.
    if (!headerRequired) {
        execSql(db, sql, {{":djh", documentNo}});
        return;
    }
    WriteTransaction tx(db, orderWriteLock(documentNo));
    requireStoredOrder(db, documentNo);
    execSql(db, sql, {{":djh", documentNo}});
    tx.commit();
}

QString orderWriteLock(const QString& documentNo)
{
    // There is one lock name per document number, shared by every line write and line delete that
    // requires the header.
    return QStringLiteral("h_ddhzb ") + documentNo;
}

void requireStoredOrder(const QSqlDatabase& db, const QString& documentNo)
{
    // On PostgreSQL the header row is locked FOR UPDATE until the transaction ends. The subquery
    // is needed because PostgreSQL refuses FOR UPDATE together with an aggregate. Other databases
    // only count the row.
    const QString sql = Db::isPostgres(db) ? QStringLiteral("select count(*) from (select djh from h_ddhzb where djh= :djh for update) s")
                                           : QStringLiteral("select count(*) from h_ddhzb where djh= :djh ");
    if (scalar(db, sql, {{":djh", documentNo}}).toInt() == 0)
        throw RecordGoneError();
}

void insertOrderHeader(const QSqlDatabase& db, const OrderHeader& h)
{
    // The header is copied, so the caller's value is unchanged. The insert always starts the order
    // open with a zero expense total and writes all three field groups.
    OrderHeader n = h;
    n.state = orderOpenState();
    // Written even where the column has a default: older databases lack it.
    n.expenseTotal = Money();
    insertRow(db, QStringLiteral("h_ddhzb"), headerColumns(n, {Written::EverySave, Written::Key, Written::WithExpenses}));
}

void updateOrderHeader(const QSqlDatabase& db, const OrderHeader& h)
{
    // Only the EverySave fields are written. Key fields and expense-only fields keep their stored
    // values, which updateOrderHeaderWithExpenses writes instead.
    requireRecord(updateRow(db, QStringLiteral("h_ddhzb"), headerColumns(h, {Written::EverySave}),
                            QStringLiteral("djh"), h.documentNo));
}

void updateOrderHeaderWithExpenses(const QSqlDatabase& db, const OrderHeader& h)
{
    requireRecord(updateRow(db, QStringLiteral("h_ddhzb"),
                            headerColumns(h, {Written::EverySave, Written::WithExpenses}),
                            QStringLiteral("djh"), h.documentNo));
}

namespace {

// A header row as read from h_ddhzb: a NULL amount reads as 0, a NULL text as empty.
OrderHeader orderHeaderFromRecord(const QSqlRecord& r)
{
    OrderHeader h;
    for (const OrderHeaderField& f : orderHeaderFields()) {
        const QVariant v = r.value(QLatin1String(f.column));
        // Each field's member type picks its conversion. Any field that is neither text nor
        // date-time is read as Money, and std::get would throw if it held some other type.
        if (const auto* m = std::get_if<QString OrderHeader::*>(&f.value))
            h.*(*m) = v.toString();
        else if (const auto* m = std::get_if<QDateTime OrderHeader::*>(&f.value))
            h.*(*m) = Db::toDateTime(v);
        else
            h.*std::get<Money OrderHeader::*>(f.value) = Db::toMoney(v);
    }
    return h;
}

} // namespace

std::optional<OrderHeader> readOrderHeader(const QSqlDatabase& db, const QString& documentNo)
{
    SqlQuery q(db, QStringLiteral("select * from h_ddhzb where djh= :djh "));
    q.bind(QStringLiteral("djh"), documentNo).exec();
    // An unknown document number gives nullopt rather than an empty header.
    if (!q.next())
        return std::nullopt;
    return orderHeaderFromRecord(q.record());
}

bool orderHeaderStored(const QSqlDatabase& db, const QString& documentNo)
{
    return scalar(db, QStringLiteral("select count(*) as expr1001 from h_ddhzb where djh= :djh "), {{":djh", documentNo}})
               .toInt()
        > 0;
}

bool orderHasLines(const QSqlDatabase& db, const QString& documentNo)
{
    // The line tables are checked in turn, and the search stops at the first one that has a line.
    for (const LineKind kind : {LineKind::Income, LineKind::Receipt, LineKind::Expense})
        if (scalar(db, QStringLiteral("select count(*) from %1 where djh= :djh").arg(lineTable(kind)), {{":djh", documentNo}})
                .toInt()
            > 0)
            return true;
    return false;
}

void discardUnstoredOrder(const QSqlDatabase& db, const QString& documentNo, const QDateTime& now)
{
    Transaction t(db);
    // Checked inside the transaction: a header stored meanwhile keeps its lines.
    if (!orderHeaderStored(db, documentNo)) {
        for (const LineKind kind : {LineKind::Income, LineKind::Receipt, LineKind::Expense})
            deleteOrderLines(db, kind, documentNo);
        // The reservation is released only when no header was stored. A stored order keeps its
        // number reserved with sfrq still empty.
        releaseOrderNo(db, documentNo, now);
    }
    t.commit();
}

QStringList orderCategoryNames(const QSqlDatabase& db)
{
    return Db::columnTexts(db, QStringLiteral("select * from h_ddlbb order by ddlb "), QStringLiteral("ddlb"));
}

QStringList orderEmployeeNames(const QSqlDatabase& db)
{
    return Db::columnTexts(db, QStringLiteral("select * from h_ygb order by xm "), QStringLiteral("xm"));
}

namespace {
QString rowText(const QVariantMap& row, const char* field)
{
    return row.value(QLatin1String(field)).toString();
}
Money rowMoney(const QVariantMap& row, const char* field)
{
    return Db::toMoney(row.value(QLatin1String(field)));
}
} // namespace

IncomeLine incomeLineFromRow(const QVariantMap& row)
{
    // The braced values follow IncomeLine's member order. A row with no iid reads as 0, which
    // writeLine treats as an unsaved line.
    return {row.value(QStringLiteral("iid")).toLongLong(), rowText(row, "srmc"), rowMoney(row, "sl"),
            rowMoney(row, "dj"), rowMoney(row, "je"), rowText(row, "bzsm")};
}

ReceiptLine receiptLineFromRow(const QVariantMap& row)
{
    // The receipt date goes through Db::toDateTime, the conversion the header's date-times use.
    return {row.value(QStringLiteral("iid")).toLongLong(), Db::toDateTime(row.value(QStringLiteral("skrq"))),
            rowText(row, "xmmc"), rowMoney(row, "je"), rowText(row, "jsfs"), rowText(row, "bzsm")};
}

ExpenseLine expenseLineFromRow(const QVariantMap& row)
{
    return {row.value(QStringLiteral("iid")).toLongLong(), rowText(row, "zcgsbh"), rowText(row, "zcgsmc"),
            rowText(row, "zcxmmc"), rowMoney(row, "sl"), rowMoney(row, "dj"), rowMoney(row, "je"),
            rowText(row, "bzsm"), rowText(row, "jsfs")};
}

QStringList headerCopies(LineKind kind, LineWrite write)
{
    // With no matching rule the result is empty, and the write copies no header values.
    for (const CopyRule& r : copyRules()) {
        if (r.kind != kind)
            continue;
        for (const LineWrite w : r.writes)
            if (w == write) {
                QStringList out;
                for (const char* c : r.columns)
                    out << QLatin1String(c);
                return out;
            }
    }
    return {};
}

QString headerColumnOfCopy(const QString& lineColumn)
{
    // The line tables' own names of the registration date.
    if (lineColumn == QLatin1String("dddrq") || lineColumn == QLatin1String("zcdrq"))
        return QStringLiteral("drq");
    return lineColumn;
}

QVariant headerCopyValue(const OrderHeader& h, const QString& column)
{
    // For example, dddrq on a receipt looks up the header's drq. A column that matches no header
    // field gives an empty QVariant.
    const QString headerColumn = headerColumnOfCopy(column);
    for (const OrderHeaderField& f : orderHeaderFields())
        if (headerColumn == QLatin1String(f.column))
            return std::visit([&](auto m) { return param(h.*m); }, f.value);
    return {};
}

void writeIncomeLine(const QSqlDatabase& db, LineWrite write, const OrderHeader& h, const IncomeLine& l)
{
    // Quantity, price and amount are all bound as Money, so they keep the decimals that moneyParam
    // preserves.
    writeLine(db, LineKind::Income, write, h, l.id,
              {{QStringLiteral("srmc"), l.item}, {QStringLiteral("sl"), Db::moneyParam(l.quantity)},
               {QStringLiteral("dj"), Db::moneyParam(l.price)}, {QStringLiteral("je"), Db::moneyParam(l.amount)},
               {QStringLiteral("bzsm"), l.remark}});
}

void writeReceiptLine(const QSqlDatabase& db, LineWrite write, const OrderHeader& h, const ReceiptLine& l)
{
    writeLine(db, LineKind::Receipt, write, h, l.id,
              {{QStringLiteral("skrq"), l.date}, {QStringLiteral("xmmc"), l.item},
               {QStringLiteral("je"), Db::moneyParam(l.amount)},
               {QStringLiteral("jsfs"), l.settlement}, {QStringLiteral("bzsm"), l.remark}});
}

void writeExpenseLine(const QSqlDatabase& db, LineWrite write, const OrderHeader& h, const ExpenseLine& l)
{
    writeLine(db, LineKind::Expense, write, h, l.id,
              {{QStringLiteral("zcgsbh"), l.partnerNo}, {QStringLiteral("zcgsmc"), l.partnerName},
               {QStringLiteral("zcxmmc"), l.item}, {QStringLiteral("sl"), Db::moneyParam(l.quantity)},
               {QStringLiteral("dj"), Db::moneyParam(l.price)},
               {QStringLiteral("je"), Db::moneyParam(l.amount)}, {QStringLiteral("bzsm"), l.remark},
               {QStringLiteral("jsfs"), l.settlement}});
}

QString reserveOrderNo(const QSqlDatabase& db, const QDateTime& now, const QString& operatorId)
{
    // The lock of the prefix is the one the document numbers take, so a
    // number drawn and stored meanwhile elsewhere is seen here.
    const QString prefix = numberPrefix(DocumentKind::Order, now.date(), operatorId);
    // storeWithNewNumber receives the prefix, a function that draws the next number and a function
    // that stores it. The stored reservation records the operator, the time and this program's
    // name in gzz, which clearAbandonedOrders groups by.
    return storeWithNewNumber(
        db, prefix, [&] { return nextOrderNo(db, prefix); },
        [&](const QString& no) {
            execSql(db, QStringLiteral("insert into h_ddbhyl(djh, czy, ydrq, gzz) values(:djh, :czy, :t, :gzz)"),
                    {{":djh", no}, {":czy", operatorId}, {":t", now}, {":gzz", Workstations::programName()}});
        });
}

void releaseOrderNo(const QSqlDatabase& db, const QString& documentNo, const QDateTime& now)
{
    // The condition sfrq is null keeps the first release time, so releasing the same number twice
    // changes nothing.
    execSql(db, QStringLiteral("update h_ddbhyl set sfrq= :t where djh= :djh and sfrq is null"),
            {{":t", now}, {":djh", documentNo}});
}

void clearAbandonedOrders(const QSqlDatabase& db, const QDateTime& now)
{
    // Only programs that reserved since they were last found ended are
    // named: the look stays short however many orders were drawn.
    const QStringList programs = Db::columnTexts(
        db, QStringLiteral("select distinct gzz from h_ddbhyl where gzz is not null"), QStringLiteral("gzz"));
    for (const QString& program : programs) {
        // A program that may still be running keeps its open reservations, since it may still
        // store their headers.
        if (Workstations::mayBeRunning(db, program))
            continue;
        // Only reservations that are unreleased and have no header are discarded.
        // discardUnstoredOrder checks the header again inside its own transaction.
        const QStringList left = Db::columnTexts(
            db,
            QStringLiteral("select djh from h_ddbhyl r where gzz = :p and sfrq is null "
                           "and not exists (select 1 from h_ddhzb h where h.djh = r.djh)"),
            QStringLiteral("djh"), {{":p", program}});
        for (const QString& documentNo : left)
            discardUnstoredOrder(db, documentNo, now);
        // Clearing gzz takes the program out of the next distinct list, including for reservations
        // whose orders were stored.
        execSql(db, QStringLiteral("update h_ddbhyl set gzz = null where gzz = :p"), {{":p", program}});
    }
}
