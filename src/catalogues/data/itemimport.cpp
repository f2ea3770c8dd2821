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

int importItems(const QSqlDatabase& db, ItemKind kind, const Workbook& book, const std::function<void(int, int)>& progress)
{
    const int last = std::max(0, book.rowCount() - 1);
    if (progress)
        progress(0, last);
    int imported = 0;
    for (int r = 1; r <= last; ++r) {
        const QString name = importText(book.cell(r, 0));
        if (name.isEmpty())
            continue;
        if (progress)
            progress(r, last);
        replaceItem(db, kind, name, importAmount(book.cell(r, 1)), importText(book.cell(r, 2)));
        ++imported;
    }
    return imported;
}
