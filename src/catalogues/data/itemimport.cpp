#include "itemimport.h"
#include "workbook.h"

namespace {
QString trimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 32)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 32)
        --e;
    return s.mid(b, e - b);
}
}

QString importText(const WorkbookCell& cell)
{
    return trimControls(cell.toString());
}

double importAmount(const WorkbookCell& cell)
{
    if (cell.isNumber())
        return cell.toDouble();
    double v = 0;
    return amountFromText(importText(cell), &v) ? v : 0;
}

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
    ImportCount count;
    for (int r = 1; r <= last; ++r) {
        const WorkbookCell& nameCell = book.cell(r, 0);
        const WorkbookCell& priceCell = book.cell(r, 1);
        const WorkbookCell& remarkCell = book.cell(r, 2);
        const QString name = importText(nameCell);
        if (name.isEmpty() || nameCell.hasNoValue() || priceCell.hasNoValue() || remarkCell.hasNoValue()) {
            // A wholly blank row is no loss; anything else not stored is counted.
            if (!nameCell.isEmpty() || !priceCell.isEmpty() || !remarkCell.isEmpty())
                ++count.skipped;
            continue;
        }
        if (progress)
            progress(r, last);
        replaceItem(db, kind, name, importAmount(priceCell), importText(remarkCell));
        ++count.stored;
    }
    return count;
}
