/*
 * Prints a grid through a preview dialog. GridPrintout::of takes a snapshot of the grid as a
 * GridTable (titles, widths, alignments, rows and footer) plus the font the grid shows.
 * renderGridPrintout lays that snapshot out in 96-per-inch units scaled to the printer's
 * resolution. It widens columns so whole texts fit, scales the grid down to the page width, and
 * splits the rows into pages. Each page gets the title lines, an optional rule, the column-title
 * row, its rows, the footer where paginate puts it, and a page count. PrintGrid loads every row,
 * builds the snapshot once, and gives the preview a callback that renders that copy.
 */
#include "common/printgrid.h"
#include "common/exportwriters.h"
#include "platform/listgrid.h"
#include "platform/uiservices.h"
#include <QFontMetricsF>
#include <QPainter>
#include <QPrinter>
#include <QTableView>
#include <algorithm>
#include <cmath>

namespace {

// Layout units: screen pixels, 96 to the inch.
constexpr double kUnitsPerInch = 96.0;

// The requested family comes first, then the fallbacks. removeDuplicates keeps the first
// occurrence, so a "宋体" passed in is not listed twice.
QStringList fontFamilies(const QString& first)
{
    QStringList families;
    if (!first.isEmpty())
        families << first;
    // Where 宋体 is not installed a Chinese font of the system stands in.
    families << QStringLiteral("宋体") << QStringLiteral("SimSun") << QStringLiteral("WenQuanYi Micro Hei")
             << QStringLiteral("Noto Sans CJK SC");
    families.removeDuplicates();
    return families;
}

QFont titleFont()
{
    QFont f;
    f.setFamilies(fontFamilies(QStringLiteral("宋体")));
    // 12 points at 96 units per inch is 16 units.
    f.setPixelSize(qRound(12 * kUnitsPerInch / 72));   // 12 points
    f.setBold(true);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont gridFont(const QFont& shown)
{
    QFont f = shown;
    f.setFamilies(fontFamilies(shown.family()));
    // Points are converted to layout units: 9 pt gives 12 units. A font sized in pixels
    // (pointSizeF not positive) keeps its pixel size, and the result is at least 1.
    if (shown.pointSizeF() > 0)
        f.setPixelSize(qMax(1, qRound(shown.pointSizeF() * kUnitsPerInch / 72)));
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

QFont pageNumberFont()
{
    QFont f;
    f.setFamilies(fontFamilies(QString()));
    // Page numbers use a fixed 12 units whatever the grid's font.
    f.setPixelSize(12);
    f.setHintingPreference(QFont::PreferNoHinting);
    return f;
}

// One page's slice of rows: the first index, how many rows, and whether the footer row follows
// them.
struct Page {
    int firstRow = 0;
    int rowCount = 0;
    bool footer = false;
};

// The do-while always yields at least one page, even for 0 rows. With 25 rows at 10 per page, the
// pages are 0+10, 10+10 and 20+5, and the footer joins the last page because 5 < 10. With 20 rows,
// the footer gets a page of its own, {20, 0}.
std::vector<Page> paginate(int rows, int rowsPerPage, bool footer)
{
    std::vector<Page> pages;
    int next = 0;
    do {
        Page p;
        p.firstRow = next;
        p.rowCount = std::min(rowsPerPage, rows - next);
        next += p.rowCount;
        pages.push_back(p);
    } while (next < rows);
    if (footer) {
        if (pages.back().rowCount < rowsPerPage)
            pages.back().footer = true;
        else
            pages.push_back({rows, 0, true});
    }
    return pages;
}

// Each column as wide as the grid shows it, or wider where a title, a row or
// the footer needs it: paper shows whole texts.
std::vector<double> printWidths(const GridPrintout& out, const QFontMetricsF& fm)
{
    std::vector<double> widths;
    for (const GridPrintout::Column& c : out.columns)
        widths.push_back(std::max<double>(c.width, fm.horizontalAdvance(c.title) + 8));
    auto widen = [&](const QStringList& texts) {
        for (int c = 0; c < texts.size() && c < int(widths.size()); ++c)
            widths[size_t(c)] = std::max(widths[size_t(c)], std::ceil(fm.horizontalAdvance(texts.at(c))) + 8);
    };
    for (const QStringList& row : out.rows)
        widen(row);
    widen(out.footer);
    return widths;
}

// Draws one row of cells from x = 0. Each cell is filled when fill is valid, framed, and its text
// inset 3 units on each side and elided at the right if still too wide. Missing texts draw as
// empty cells.
void drawRow(QPainter& p, const GridPrintout& out, const std::vector<double>& widths, const QStringList& texts,
             double y, double rowH, const QFontMetricsF& fm, const QColor& fill, bool titles)
{
    double x = 0;
    for (int c = 0; c < out.columns.size(); ++c) {
        const GridPrintout::Column& col = out.columns.at(c);
        const double width = widths[size_t(c)];
        const QRectF cell(x, y, width, rowH);
        if (fill.isValid())
            p.fillRect(cell, fill);
        p.drawRect(cell);
        const QRectF textRect = cell.adjusted(3, 0, -3, 0);
        const QString t = fm.elidedText(texts.value(c), Qt::ElideRight, textRect.width());
        // The title row is centred; other rows use the column's alignment, which already carries
        // its vertical centring.
        p.drawText(textRect, int(titles ? Qt::AlignCenter : col.alignment) | Qt::AlignVCenter, t);
        x += width;
    }
}

} // namespace

GridPrintout GridPrintout::of(const ListGrid& grid, const QString& title, PageHeaderLine line)
{
    // The same table the file exports write.
    GridTable table = GridTable::of(grid);
    GridPrintout out;
    out.title = title;
    out.headerLine = line;
    out.font = grid.view()->font();
    // Numeric columns are right-aligned and the others left-aligned, as the grid shows them.
    for (int i = 0; i < table.titles.size(); ++i)
        out.columns.push_back({table.titles.at(i), table.widths.at(i),
                               (table.numeric.at(i) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter});
    out.rows = std::move(table.rows);
    out.footer = std::move(table.footer);
    return out;
}

int renderGridPrintout(QPrinter* printer, const GridPrintout& out)
{
    QPainter p(printer);
    // If the painter cannot start on the printer, nothing is drawn and 0 pages are reported.
    if (!p.isActive())
        return 0;
    const QRectF area = printer->pageRect(QPrinter::DevicePixel);
    // At 600 dpi, one layout unit is 6.25 device pixels; the page size is converted back into
    // units.
    const double toDevice = printer->resolution() / kUnitsPerInch;
    const double pageW = area.width() / toDevice;
    const double pageH = area.height() / toDevice;
    p.scale(toDevice, toDevice);

    const QFont tFont = titleFont();
    const QFontMetricsF tfm(tFont);
    const QStringList titleLines = out.title.split(QLatin1Char('\n'));
    // Title lines plus a 12-unit gap make up the header; the optional rule sits 5 units above its
    // bottom.
    const double headerH = titleLines.size() * tfm.height() + 12;
    const QFont nFont = pageNumberFont();
    const QFontMetricsF nfm(nFont);
    const double pageNoH = nfm.height() + 8;

    const QFont gFont = gridFont(out.font);
    const QFontMetricsF gfm(gFont);
    const double rowH = std::ceil(gfm.height()) + 6;
    const std::vector<double> widths = printWidths(out, gfm);
    double gridW = 0;
    for (double w : widths)
        gridW += w;
    // Fitted to the page width: a wider grid is scaled down, a narrower one kept.
    const double scale = gridW > pageW ? pageW / gridW : 1.0;
    // Rows are drawn scaled, so the height left for them is divided by scale to get it in unscaled
    // units.
    const double available = (pageH - headerH - pageNoH) / scale;
    // One row height is kept for the title row on every page. For example, 600 units with 24-unit
    // rows gives floor(576 / 24) = 24 rows per page, and never fewer than 1.
    const int rowsPerPage = std::max(1, int(std::floor((available - rowH) / rowH)));
    // A footer is printed only when the snapshot has footer texts.
    const std::vector<Page> pages = paginate(int(out.rows.size()), rowsPerPage, !out.footer.isEmpty());

    QStringList titles;
    for (const GridPrintout::Column& c : out.columns)
        titles << c.title;
    const QPen pen(Qt::black, 1.0);

    for (size_t n = 0; n < pages.size(); ++n) {
        if (n > 0)
            printer->newPage();
        p.setPen(pen);
        p.setFont(tFont);
        double y = 0;
        for (const QString& line : titleLines) {
            p.drawText(QRectF(0, y, pageW, tfm.height()), Qt::AlignHCenter | Qt::AlignTop, line);
            y += tfm.height();
        }
        if (out.headerLine == PageHeaderLine::pcltSingleLine)
            p.drawLine(QPointF(0, headerH - 5), QPointF(pageW, headerH - 5));

        // save and restore keep the header offset and the scale on the grid only, so the page
        // number is drawn unscaled.
        p.save();
        p.translate(0, headerH);
        p.scale(scale, scale);
        p.setFont(gFont);
        p.setPen(pen);
        double gy = 0;
        // Every page repeats the column-title row on a grey fill.
        drawRow(p, out, widths, titles, gy, rowH, gfm, QColor(0xe4, 0xe4, 0xe4), true);
        gy += rowH;
        const Page& page = pages[n];
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            drawRow(p, out, widths, out.rows[size_t(r)], gy, rowH, gfm, QColor(), false);
            gy += rowH;
        }
        if (page.footer)
            drawRow(p, out, widths, out.footer, gy, rowH, gfm, QColor(0xf2, 0xf2, 0xf2), false);
        p.restore();

        p.setFont(nFont);
        // The page number is bottom-centred on the page, counted from 1 up to the total number of
        // pages.
        p.drawText(QRectF(0, pageH - pageNoH, pageW, pageNoH), Qt::AlignHCenter | Qt::AlignBottom,
                   QStringLiteral("第 %1 页，共 %2 页").arg(n + 1).arg(pages.size()));
    }
    // Returns the number of pages laid out, counting one for an empty grid.
    return int(pages.size());
}

void PrintGrid(const ListGrid& grid, QWidget* owner, const QString& title, const QString& orientation,
               PageHeaderLine headerLine)
{
    if (!grid.loadAll())
        return;
    if (grid.isEmpty())
        return;
    // A snapshot: each print shows the grid as it is now, nothing of an earlier one.
    const GridPrintout out = GridPrintout::of(grid, title, headerLine);
    // Only "s" gives portrait; any other text, including an empty one, prints landscape.
    const QPageLayout::Orientation o = orientation == QLatin1String("s") ? QPageLayout::Portrait
                                                                           : QPageLayout::Landscape;
    // The lambda holds its own copy of the snapshot, so the callback does not depend on this
    // function's local after it returns.
    ui().printPreview(owner, QStringLiteral("预览"), o, [out](QPrinter* printer) { renderGridPrintout(printer, out); });
}
