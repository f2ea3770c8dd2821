#include "orders/data/orderlineimport.h"
#include "data/db.h"
#include "data/typedvalue.h"
#include "data/writelock.h"
#include <optional>
#include "platform/base/workbook.h"
#include <vector>

namespace {

enum class CellKind {
    Text,
    Number,
    ReceiptDate, // today when empty
};

struct SheetColumn {
    int column; // A = 0
    const char* param;
    CellKind kind;
    bool key = false; // the row is stored only when every key cell is filled
    const char* caption = nullptr; // a number's, for a value out of range
};

// One kind of line as the workbook gives it: the statement, the sheet's
// columns, and the columns stored empty. The header copies are those of a
// new line (headerCopies).
struct LineLayout {
    const char* insert;
    std::vector<SheetColumn> cells;
    std::vector<const char*> emptyTexts;
};

const LineLayout& layoutOf(LineKind kind)
{
    using K = CellKind;
    static const LineLayout income{
        "insert into h_ddsrmxb(djh,sgdh,drq,lb,khmc1,khdh1,srmc,sl,dj,je,bzsm,qbaddr,fwdrq )"
        " values(:djh,:sgdh,:drq,:lb,:khmc1,:khdh1,:srmc,:sl,:dj,:je,:bzsm,:qbaddr,:fwdrq) ",
        {{0, ":srmc", K::Text, true}, {1, ":sl", K::Number, false, "数量"}, {2, ":dj", K::Number, false, "单价"},
         {3, ":je", K::Number, false, "金额"}, {4, ":bzsm", K::Text}},
        {}};
    static const LineLayout receipt{
        "insert into h_ddskmxb(djh,sgdh,dddrq,skrq,khmc1,khdh1,xmmc,je,jsfs,bzsm,lb,qbaddr,ywy,fwdrq )"
        " values(:djh,:sgdh,:dddrq,:skrq,:khmc1,:khdh1,:xmmc,:je,:jsfs,:bzsm,:lb,:qbaddr,:ywy,:fwdrq ) ",
        {{0, ":skrq", K::ReceiptDate}, {1, ":xmmc", K::Text, true}, {2, ":je", K::Number, false, "金额"},
         {3, ":jsfs", K::Text}, {4, ":bzsm", K::Text}},
        {}};
    static const LineLayout expense{
        "insert into h_ddzcmxb(djh,sgdh,dddrq,zcdrq,zcgsbh,zcgsmc,zcxmmc,sl,dj,je,bzsm,khmc1,khdh1,jsfs )"
        " values(:djh,:sgdh,:dddrq,:zcdrq,:zcgsbh,:zcgsmc,:zcxmmc,:sl,:dj,:je,:bzsm,:khmc1,:khdh1,:jsfs ) ",
        {{0, ":zcgsbh", K::Text, true}, {1, ":zcgsmc", K::Text, true}, {2, ":zcxmmc", K::Text, true},
         {3, ":sl", K::Number, false, "数量"}, {4, ":dj", K::Number, false, "单价"},
         {5, ":je", K::Number, false, "金额"}, {6, ":bzsm", K::Text}},
        {":jsfs"}};
    switch (kind) {
    case LineKind::Income: return income;
    case LineKind::Receipt: return receipt;
    case LineKind::Expense: break;
    }
    return expense;
}

// A date cell or a date text; an empty cell, or a text that is no date,
// is today: a receipt row is never refused for its date.
QDateTime receiptDate(const WorkbookCell& cell, const QDate& today)
{
    QDateTime d = cell.toDateTime(); // a date cell; invalid for any other
    if (d.isValid() || TypedValue::toDateTime(TypedValue::cellText(cell), &d))
        return d;
    return QDateTime(today, QTime(0, 0));
}

QVariant cellValue(const WorkbookCell& cell, const SheetColumn& column, const QDate& today)
{
    switch (column.kind) {
    case CellKind::Text: return TypedValue::cellText(cell);
    case CellKind::Number: return Db::moneyParam(TypedValue::cellMoney(cell, QString::fromUtf8(column.caption)));
    case CellKind::ReceiptDate: return receiptDate(cell, today);
    }
    return {};
}

bool keysFilled(const Workbook& book, int row, const LineLayout& layout)
{
    for (const SheetColumn& c : layout.cells)
        if (c.key && TypedValue::cellText(book.cell(row, c.column)).isEmpty())
            return false;
    return true;
}

} // namespace

int importOrderLineRows(const QSqlDatabase& db, LineKind kind, const OrderHeader& order, const Workbook& book,
                        const QDate& today, const std::function<void(int, int)>& progress)
{
    const LineLayout& layout = layoutOf(kind);
    const int last = std::max(0, book.rowCount() - 1);
    if (progress)
        progress(0, last);
    std::vector<std::pair<QString, QVariant>> copies;
    for (const QString& column : headerCopies(kind, LineWrite::New))
        copies.emplace_back(QLatin1Char(':') + column, headerCopyValue(order, column));
    PreparedQuery insert(db, QString::fromLatin1(layout.insert));
    // All rows or none. Made after the statement, so a failure rolls back
    // before it is freed. Under a stored order's header, only while it is.
    std::optional<Transaction> plain;
    std::optional<WriteTransaction> locked;
    if (order.headerRequired) {
        locked.emplace(db, orderWriteLock(order.documentNo));
        requireStoredOrder(db, order.documentNo);
    } else {
        plain.emplace(db);
    }
    int stored = 0;
    for (int r = 1; r <= last; ++r) {
        if (!keysFilled(book, r, layout))
            continue;
        if (progress)
            progress(stored + 1, last);
        for (const auto& [param, value] : copies)
            insert.bind(param, value);
        for (const char* param : layout.emptyTexts)
            insert.bind(QLatin1String(param), QStringLiteral(""));
        try {
            for (const SheetColumn& c : layout.cells)
                insert.bind(QLatin1String(c.param), cellValue(book.cell(r, c.column), c, today));
        } catch (const ConversionError& e) {
            // The sheet's own row number, its header being row 1.
            throw ConversionError(e.text(), QStringLiteral("导入失败，没有导入任何记录：第%1行，%2").arg(r + 1).arg(e.message()));
        }
        insert.exec();
        ++stored;
    }
    if (locked)
        locked->commit();
    else
        plain->commit();
    return stored;
}
