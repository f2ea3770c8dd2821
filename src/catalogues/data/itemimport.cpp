#include "catalogues/data/itemimport.h"
#include "data/writelock.h"
#include "data/db.h"
#include "platform/base/pinyin.h"
#include "data/typedvalue.h"
#include "platform/base/workbook.h"

QString importMessage(const ImportCount& count)
{
    if (count.skipped == 0)
        return QStringLiteral("导入成功");
    return QStringLiteral("导入完成：成功 %1 条，跳过 %2 条").arg(count.stored).arg(count.skipped);
}

ImportCount importItems(const QSqlDatabase& db, ItemKind kind, const Workbook& book, const std::function<void(int, int)>& progress)
{
    const int last = std::max(0, book.rowCount() - 1);
    if (progress)
        progress(0, last);
    const bool income = kind == ItemKind::Income;
    const QString table = income ? QStringLiteral("h_srmcb") : QStringLiteral("h_zcmcb");
    const QString col = itemNameColumn(kind);
    const QString nameParam = QLatin1Char(':') + col;
    PreparedQuery remove(db, QStringLiteral("delete from %1 where %2= :%2 ").arg(table, col));
    PreparedQuery insert(db, QStringLiteral("insert into %1(%2,pyzjh,dj,bzsm ) values(:%2,:pyzjh,:dj,:bzsm)").arg(table, col));
    // All rows or none, and one sync to the disk for the lot. Made after the
    // statements, so a failure rolls back before they are freed.
    // Under the lock of the name checks: an item added meanwhile is replaced, not doubled.
    WriteTransaction tx(db, itemNameLock(kind));
    ImportCount count;
    for (int r = 1; r <= last; ++r) {
        const WorkbookCell& nameCell = book.cell(r, 0);
        const WorkbookCell& priceCell = book.cell(r, 1);
        const WorkbookCell& remarkCell = book.cell(r, 2);
        const QString name = TypedValue::cellText(nameCell);
        // Every row moves the bar, a skipped last row too.
        if (progress)
            progress(r, last);
        if (name.isEmpty() || nameCell.hasNoValue() || priceCell.hasNoValue() || remarkCell.hasNoValue()) {
            // A wholly blank row is no loss; anything else not stored is counted.
            if (!nameCell.isEmpty() || !priceCell.isEmpty() || !remarkCell.isEmpty())
                ++count.skipped;
            continue;
        }
        remove.bind(nameParam, name);
        remove.exec();
        insert.bind(nameParam, name);
        insert.bind(QStringLiteral(":pyzjh"), PinyinInitials(name));
        try {
            insert.bind(QStringLiteral(":dj"), Db::moneyParam(TypedValue::cellMoney(priceCell, QStringLiteral("单价"))));
        } catch (const ConversionError& e) {
            // The sheet's own row number, its header being row 1.
            throw ConversionError(e.text(), QStringLiteral("导入失败，没有导入任何记录：第%1行，%2").arg(r + 1).arg(e.message()));
        }
        insert.bind(QStringLiteral(":bzsm"), TypedValue::cellText(remarkCell));
        insert.exec();
        ++count.stored;
    }
    tx.commit();
    return count;
}
