/*
 * Prints list grids through PrintGrid and checks the resulting PDF by reading it back with the
 * pdftotext tool. readPdf turns the tool's bounding-box output into pages of words, each with its
 * horizontal edges. paymentsGrid and payments build a five-column grid with a hidden column, a
 * summed column and a date column, then fill it with numbered rows. Each test loads a ListGrid and
 * prints it while a FakeUi records the preview and supplies the PDF path. It then checks the page
 * count, the orientation, which words appear and that no word runs past the page edge.
 */
#include "fakeui.h"
#include "platform/listgrid.h"
#include "common/printgrid.h"
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// One word as pdftotext found it, with its left and right edges in PDF points; the vertical edges
// are matched by the pattern but not kept.
struct Word {
    QString text;
    double xMin, xMax;
};
// Page size in points and the words in the order pdftotext lists them.
struct PdfPage {
    double width = 0, height = 0;
    QList<Word> words;
    // Joins the words with single spaces, so a phrase the tool splits into several words can still
    // be searched as one string.
    QString joined() const
    {
        QStringList t;
        for (const Word& w : words)
            t << w.text;
        return t.join(QLatin1Char(' '));
    }
    // True only for an exact whole-word match, so a label inside a longer word does not count.
    bool has(const QString& word) const
    {
        return std::any_of(words.begin(), words.end(), [&](const Word& w) { return w.text == word; });
    }
};

// The pages of a PDF as pdftotext reads them, with each word's position.
QList<PdfPage> readPdf(const QString& path)
{
    QProcess p;
    // With -bbox, pdftotext writes an HTML-like listing with a page element per page and a word
    // element per word; the '-' argument sends it to standard output.
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    // On a 30-second timeout or a nonzero exit code the result is an empty list, which then fails
    // the callers' page-count checks.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    QList<PdfPage> pages;
    static const QRegularExpression page(QStringLiteral("<page width=\"([0-9.]+)\" height=\"([0-9.]+)\">"));
    static const QRegularExpression word(QStringLiteral(
        "<word xMin=\"([0-9.-]+)\" yMin=\"[0-9.-]+\" xMax=\"([0-9.-]+)\" yMax=\"[0-9.-]+\">([^<]*)</word>"));
    // Splitting on the page tag leaves the document head as the first piece, which mid(1) drops;
    // each remaining piece runs up to the next page.
    for (const QString& chunk : html.split(QStringLiteral("<page "), Qt::SkipEmptyParts).mid(1)) {
        // The split removed the tag text, so it is put back before the width and height attributes
        // are matched.
        const auto pm = page.match(QStringLiteral("<page ") + chunk);
        if (!pm.hasMatch())
            continue;
        PdfPage pg;
        pg.width = pm.captured(1).toDouble();
        pg.height = pm.captured(2).toDouble();
        for (auto it = word.globalMatch(chunk); it.hasNext();) {
            const auto m = it.next();
            QString t = m.captured(3);
            // The tool writes &, < and > as entities inside word text; they are turned back so
            // that comparisons use the printed characters.
            t.replace(QStringLiteral("&amp;"), QStringLiteral("&")).replace(QStringLiteral("&lt;"), QStringLiteral("<"))
                .replace(QStringLiteral("&gt;"), QStringLiteral(">"));
            pg.words << Word{t, m.captured(1).toDouble(), m.captured(2).toDouble()};
        }
        pages << pg;
    }
    return pages;
}

// Every field is typed as a string, one type per field in field order, so the grid receives plain
// texts for all columns.
GridRows rowsOf(const QStringList& fields, std::vector<QVariantList> data)
{
    GridRows r;
    r.fields = fields;
    for (int i = 0; i < fields.size(); ++i)
        r.types << QMetaType(QMetaType::QString);
    r.rows = std::move(data);
    return r;
}

// The column layout most tests start from: the sequence column is hidden and must not print, the
// amount column is summed into the footer, and the footer label sits under the first column.
ListGridSpec paymentsGrid()
{
    ListGridSpec s;
    s.name = QStringLiteral("DBGridEh1");
    s.rowSelect = true;
    s.columns = {GridColumn(QStringLiteral("zddh"), QStringLiteral("自动编号"), 147).footerLabel(QStringLiteral("合计：")),
                 GridColumn(QStringLiteral("khmc"), QStringLiteral("合作公司名称"), 197),
                 GridColumn(QStringLiteral("iid"), QStringLiteral("序号"), 60).hidden(),
                 GridColumn(QStringLiteral("hkje"), QStringLiteral("付款金额"), 138).sum(),
                 GridColumn(QStringLiteral("djrq"), QStringLiteral("日期"), 102).date()};
    return s;
}

// Row i gets the prefix plus i padded to four digits (i = 3 gives FK0003) and the amount i*100
// with four decimals, so three rows sum to 100.5 + 200.5 + 300.5 = 601.5. n = 0 gives an empty
// grid.
GridRows payments(int n, const QString& prefix = QStringLiteral("FK"))
{
    std::vector<QVariantList> data;
    for (int i = 1; i <= n; ++i)
        data.push_back({QStringLiteral("%1%2").arg(prefix).arg(i, 4, 10, QLatin1Char('0')), QStringLiteral("北京花店%1").arg(i),
                        QString::number(i), QStringLiteral("%1.5000").arg(i * 100), QStringLiteral("2024-05-01 00:00:00")});
    return rowsOf({QStringLiteral("zddh"), QStringLiteral("khmc"), QStringLiteral("iid"), QStringLiteral("hkje"), QStringLiteral("djrq")},
                  std::move(data));
}

// Every word must lie horizontally between 0 and the page width; a failure reports the offending
// word.
void verifyWithinPage(const PdfPage& page)
{
    for (const Word& w : page.words) {
        QVERIFY2(w.xMin >= 0 && w.xMax <= page.width, qPrintable(w.text));
    }
}

} // namespace

class TestPrintGrid : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void threeRows()
    {
        QTemporaryDir dir;
        FakeUi fake;
        fake.printPdf = dir.filePath(QStringLiteral("three.pdf"));
        ListGrid g(paymentsGrid());
        g.load(payments(3));
        // The last argument picks the orientation: the test expects 's' to give portrait here and
        // 'h' to give landscape in the second print below.
        PrintGrid(g, nullptr, QStringLiteral("付款明细报表"), QStringLiteral("s"));
        QCOMPARE(fake.previews.size(), size_t(1));
        QCOMPARE(fake.previews[0].caption, QStringLiteral("预览"));
        QCOMPARE(fake.previews[0].orientation, QPageLayout::Portrait);

        const QList<PdfPage> pages = readPdf(fake.printPdf);
        QCOMPARE(pages.size(), 1);
        const PdfPage& p = pages[0];
        QVERIFY(p.height > p.width);
        // The amounts are expected without trailing zeros (100.5000 prints as 100.5, the footer
        // sum as 601.5) and the date column without its time part.
        for (const char* w : {"付款明细报表", "自动编号", "合作公司名称", "付款金额", "日期", "FK0001", "北京花店1",
                                 "100.5", "2024-05-01", "FK0003", "300.5", "合计：", "601.5"})
            QVERIFY2(p.has(QString::fromUtf8(w)), w);
        QVERIFY(!p.has(QStringLiteral("序号")));         // hidden column
        QVERIFY(p.joined().contains(QStringLiteral("第 1 页，共 1 页")));
        verifyWithinPage(p);
        // The title stands in the middle of the page.
        for (const Word& w : p.words)
            if (w.text == QStringLiteral("付款明细报表"))
                QVERIFY(qAbs((w.xMin + w.xMax) / 2 - p.width / 2) < 3);

        // A second print shows the grid as it is then, nothing of the first.
        g.load(payments(2, QStringLiteral("ZC")));
        // The same output path as before, so the file is overwritten; the checks below show that
        // none of the first title or rows remains.
        PrintGrid(g, nullptr, QStringLiteral("日常收支报表"), QStringLiteral("h"));
        QCOMPARE(fake.previews[1].orientation, QPageLayout::Landscape);
        const QList<PdfPage> again = readPdf(fake.printPdf);
        QCOMPARE(again.size(), 1);
        QVERIFY(again[0].width > again[0].height);
        QVERIFY(again[0].has(QStringLiteral("日常收支报表")));
        QVERIFY(again[0].has(QStringLiteral("ZC0002")));
        QVERIFY(!again[0].has(QStringLiteral("FK0001")));
        QVERIFY(!again[0].has(QStringLiteral("付款明细报表")));
    }

    void emptyGridPrintsNothing()
    {
        FakeUi fake;
        ListGrid g(paymentsGrid());
        // With no rows the print stops before any preview, so FakeUi records none and no PDF path
        // is needed.
        g.load(payments(0));
        PrintGrid(g, nullptr, QStringLiteral("付款明细报表"), QStringLiteral("s"));
        QVERIFY(fake.previews.empty());
    }

    // A grid twice the page width is scaled down to it, columns all there.
    void widerThanPage()
    {
        QTemporaryDir dir;
        FakeUi fake;
        fake.printPdf = dir.filePath(QStringLiteral("wide.pdf"));
        ListGridSpec s;
        s.name = QStringLiteral("dbgrid1");
        QStringList fields;
        std::vector<QVariantList> data(3);
        // A4 portrait less 10 mm margins is about 718 screen pixels wide.
        for (int c = 0; c < 8; ++c) {
            const QString f = QStringLiteral("f%1").arg(c);
            fields << f;
            GridColumn col(f, QStringLiteral("标题%1").arg(c), 180);
            if (c == 7)
                col.sum();
            s.columns << col;
            for (int r = 0; r < 3; ++r)
                data[size_t(r)] << (c == 7 ? QStringLiteral("%1").arg(r + 1) : QStringLiteral("R%1C%2").arg(r + 1).arg(c));
        }
        s.columns[0].footerLabel(QStringLiteral("合计："));
        ListGrid g(s);
        g.load(rowsOf(fields, std::move(data)));
        // On a screen wide enough for them: columns narrowed to their texts
        // would fit the paper.
        g.resize(1600, 300);
        // The grid is shown, and the test waits for it to be exposed, so its on-screen layout
        // exists before printing.
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        PrintGrid(g, nullptr, QStringLiteral("宽表"), QStringLiteral("s"));
        const QList<PdfPage> pages = readPdf(fake.printPdf);
        QCOMPARE(pages.size(), 1);
        const PdfPage& p = pages[0];
        QVERIFY(p.height > p.width);
        for (int c = 0; c < 8; ++c)
            QVERIFY(p.has(QStringLiteral("标题%1").arg(c)));
        for (const char* w : {"宽表", "R1C0", "R1C6", "R3C0", "R3C6", "合计：", "6"})
            QVERIFY2(p.has(QString::fromUtf8(w)), w);
        verifyWithinPage(p);
        // The rightmost edge among the last column's title and its total shows how far the scaled
        // grid reaches.
        double right = 0;
        for (const Word& w : p.words)
            if (w.text == QStringLiteral("标题7") || w.text == QStringLiteral("6"))
                right = std::max(right, w.xMax);
        QVERIFY(right > p.width * 0.75);   // scaled to the width, not cut at it
    }

    // Texts wider than their columns on screen print whole: paper has no "…".
    void longTextsPrintWhole()
    {
        QTemporaryDir dir;
        FakeUi fake;
        fake.printPdf = dir.filePath(QStringLiteral("long.pdf"));
        ListGridSpec s = paymentsGrid();
        // Both text columns are narrowed to 40 pixels, far less than the codes and the long name
        // need on screen.
        s.columns[0].width = 40;
        s.columns[1].width = 40;
        ListGrid g(s);
        GridRows rows = payments(2);
        rows.rows[0][1] = QStringLiteral("上海金鹏婚庆礼仪服务有限公司");
        g.load(std::move(rows));
        PrintGrid(g, nullptr, QStringLiteral("付款明细报表"), QStringLiteral("s"));
        const QList<PdfPage> pages = readPdf(fake.printPdf);
        QCOMPARE(pages.size(), 1);
        for (const char* w : {"上海金鹏婚庆礼仪服务有限公司", "FK0001", "FK0002", "北京花店2", "合计："})
            QVERIFY2(pages[0].has(QString::fromUtf8(w)), w);
        // U+2026 is the ellipsis character; its absence anywhere on the page shows that no cell
        // was shortened.
        QVERIFY2(!pages[0].joined().contains(QChar(0x2026)), qPrintable(pages[0].joined()));
        verifyWithinPage(pages[0]);
    }

    // Long lists: the column titles and the page header repeat on every page,
    // the footer follows the last row, the pages are numbered.
    void manyPages()
    {
        QTemporaryDir dir;
        FakeUi fake;
        fake.printPdf = dir.filePath(QStringLiteral("long.pdf"));
        ListGrid g(paymentsGrid());
        // 120 rows cannot fit on one page, so at least two pages must come out.
        g.load(payments(120));
        PrintGrid(g, nullptr, QStringLiteral("付款明细报表"), QStringLiteral("s"));
        const QList<PdfPage> pages = readPdf(fake.printPdf);
        QVERIFY(pages.size() >= 2);
        QString all;
        for (int i = 0; i < pages.size(); ++i) {
            const PdfPage& p = pages[i];
            QVERIFY(p.has(QStringLiteral("付款明细报表")));
            QVERIFY(p.has(QStringLiteral("合作公司名称")));
            QVERIFY(p.joined().contains(QStringLiteral("第 %1 页，共 %2 页").arg(i + 1).arg(pages.size())));
            // The footer label appears on the last page and on no other.
            QCOMPARE(p.has(QStringLiteral("合计：")), i == pages.size() - 1);
            verifyWithinPage(p);
            // A trailing space after each page keeps the last word of one page apart from the
            // first word of the next.
            all += p.joined() + QLatin1Char(' ');
        }
        // The space after each code makes it match a whole word in the joined text, so every one
        // of the 120 rows must appear on some page.
        for (int i = 1; i <= 120; ++i)
            QVERIFY(all.contains(QStringLiteral("FK%1 ").arg(i, 4, 10, QLatin1Char('0'))));
        QVERIFY(pages.last().has(QStringLiteral("726060")));   // 100.5 + ... + 12000.5
    }
};

// A full application object is used because widerThanPage shows a widget.
QTEST_MAIN(TestPrintGrid)
#include "tst_printgrid.moc"
