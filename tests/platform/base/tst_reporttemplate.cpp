/*
 * Tests the three report-template entry points. Report::fill puts {{source.column}} fields from a
 * Report::Data into a template and repeats the part between detail markers once for each detail
 * row. Report::load reads a template file or falls back to a default text with a notice.
 * Report::refusal names a layout limit that a template breaks, or gives an empty string. Every
 * fill test builds its input with data(), whose values are fixed, so the expected HTML can be
 * written out literally. Each fill result carries both the HTML and a list of problems, and the
 * tests check both.
 */
#include "platform/base/reporttemplate.h"
#include "testfiles.h"
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A header source "h" with a name and a date, a detail source "d" with an amount and a remark.
Report::Data data(int pages, int rowsPerPage)
{
    Report::Data d;
    // Two sources with their column names. Only these names are valid in {{source.column}}, so
    // {{h.nosuch}} and {{x.name}} in the fault tests are unknown fields.
    d.sources = {{QStringLiteral("h"), QString(), {{QStringLiteral("name"), {}}, {QStringLiteral("day"), {}}}},
                 {QStringLiteral("d"), QString(), {{QStringLiteral("je"), {}}, {QStringLiteral("note"), {}}}}};
    // Makes "d" the source whose rows repeat inside detail blocks. A {{d.…}} field outside such a
    // block is reported instead of filled.
    d.detailSource = QStringLiteral("d");
    for (int p = 0; p < pages; ++p) {
        Report::Page page;
        // Each page has one header record, so data(2, 1) gives the names 公司1 and 公司2. The date
        // falls at midnight, which fill prints as a bare date.
        page.records.insert(QStringLiteral("h"), {{QStringLiteral("name"), QStringLiteral("公司%1").arg(p + 1)},
                                                  {QStringLiteral("day"), QDateTime(QDate(2024, 3, 31), QTime(0, 0))}});
        // The amounts step by one from 1234.5, so data(1, 2) gives the rows (1234.5, n0) and
        // (1235.5, n1). The expected strings below are written from these.
        for (int r = 0; r < rowsPerPage; ++r)
            page.details.push_back({{QStringLiteral("je"), 1234.5 + r}, {QStringLiteral("note"), QStringLiteral("n%1").arg(r)}});
        d.pages.push_back(page);
    }
    return d;
}

} // namespace

// Covers fill (fields, escaping, faults, pages), load (file or default) and refusal (layout
// limits). Each *_data slot supplies the rows for the slot of the same name.
class TestReportTemplate : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void fillsFields_data();
    void fillsFields();
    void escapesEveryValue();
    void reportsTemplateFaults_data();
    void reportsTemplateFaults();
    void pagesRepeatTheBody();
    void loadsOrFallsBack_data();
    void loadsOrFallsBack();
    void refusesWhatTheLayoutCannotTake_data();
    void refusesWhatTheLayoutCannotTake();
};

void TestReportTemplate::fillsFields_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("html");
    QTest::newRow("plain") << "<p>{{h.name}}</p>" << "<p>公司1</p>";
    QTest::newRow("spaces inside") << "{{ h.name }}" << "公司1";
    // A QDateTime at midnight prints as yyyy-MM-dd, without a time part.
    QTest::newRow("midnight date as a date") << "{{h.day}}" << "2024-03-31";
    QTest::newRow("date format") << "{{h.day:yyyy年M月d日}}" << "2024年3月31日";
    QTest::newRow("detail rows repeat") << "<!--detail-->[{{d.je}} {{d.note}}]<!--/detail-->"
                                        << "[1234.5 n0][1235.5 n1]";
    // Marker comments may have spaces inside them and, as the next row shows, any letter case.
    QTest::newRow("two decimals") << "<!-- detail -->{{d.je:0.00}};<!-- /detail -->" << "1234.50;1235.50;";
    QTest::newRow("grouping") << "<!--DETAIL-->{{d.je:#,##0.0}};<!--/DETAIL-->" << "1,234.5;1,235.5;";
    // A number format on a text value is ignored, and the text prints as it is.
    QTest::newRow("a text under a number format") << "<!--detail-->{{d.note:0.00}}<!--/detail-->" << "n0n1";
    // Each detail block repeats over all the detail rows. The 0 format turns 1234.5 into 1235 and
    // 1235.5 into 1236, which gives 12351236.
    QTest::newRow("two detail blocks") << "<!--detail-->{{d.note}}<!--/detail-->|<!--detail-->{{d.je:0}}<!--/detail-->"
                                       << "n0n1|12351236";
}

void TestReportTemplate::fillsFields()
{
    QFETCH(QString, templ);
    QFETCH(QString, html);
    const Report::Filled f = Report::fill(templ, data(1, 2));
    QCOMPARE(f.html, html);
    // Only templates with markers must fill without problems. A template without markers reports
    // the missing detail block, as the fault tests show.
    if (templ.contains(QStringLiteral("detail"), Qt::CaseInsensitive))
        QCOMPARE(f.problems, QStringList());
}

void TestReportTemplate::escapesEveryValue()
{
    Report::Data d = data(1, 1);
    // Markup, an ampersand and double quotes in a header value, used both inside an attribute and
    // as text.
    d.pages[0].records[QStringLiteral("h")][QStringLiteral("name")] = QStringLiteral("<b>A&B</b> \"x\"");
    // A detail value that looks like a closing marker and a field. The expected HTML shows it
    // escaped and not scanned again, so {{h.name}} stays as written.
    d.pages[0].details[0][QStringLiteral("note")] = QStringLiteral("<!--/detail--><img src=x>{{h.name}}");
    const Report::Filled f = Report::fill(
        QStringLiteral("<p title=\"{{h.name}}\">{{h.name}}</p><!--detail-->{{d.note}}<!--/detail-->"), d);
    QCOMPARE(f.html, QStringLiteral("<p title=\"&lt;b&gt;A&amp;B&lt;/b&gt; &quot;x&quot;\">&lt;b&gt;A&amp;B&lt;/b&gt; "
                                    "&quot;x&quot;</p>&lt;!--/detail--&gt;&lt;img src=x&gt;{{h.name}}"));
    QCOMPARE(f.problems, QStringList());
}

void TestReportTemplate::reportsTemplateFaults_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("problem");
    // A well-formed detail block is appended to most rows, so the only problem left is the one
    // each row is about.
    const QString rows = QStringLiteral("<!--detail-->{{d.je}}<!--/detail-->");
    // An unknown source or column is dropped from the output but still reported.
    QTest::newRow("unknown column") << "[{{h.nosuch}}]" + rows << "[]1234.5" << "未知字段 {{h.nosuch}}";
    QTest::newRow("unknown source") << "[{{x.name}}]" + rows << "[]1234.5" << "未知字段 {{x.name}}";
    // Braces that lack the source.column shape are kept as written and reported as not recognised.
    QTest::newRow("not a field") << "[{{name}}]" + rows << "[{{name}}]1234.5" << "无法识别的字段 {{name}}";
    QTest::newRow("no column name") << "[{{h.}}]" + rows << "[{{h.}}]1234.5" << "无法识别的字段 {{h.}}";
    QTest::newRow("detail field outside its row") << "[{{d.je}}]" + rows << "[]1234.5" << "明细字段 {{d.je}} 只能写在明细行中";
    QTest::newRow("no markers") << "<p>{{h.name}}</p>" << "<p>公司1</p>"
                                << "模板中没有明细行（<!--detail--> … <!--/detail-->），明细行没有打印";
    // A start marker without an end stops the detail rows from printing. This row's html column is
    // not compared, as the condition in reportsTemplateFaults shows.
    QTest::newRow("start without end") << "a<!--detail-->{{d.je}}" << "a<!--detail-->"
                                       << "明细行的开始标记 <!--detail--> 后面没有结束标记 <!--/detail-->，明细行没有打印";
    // An end marker without a start stays in the output as written.
    QTest::newRow("end without start") << "a<!--/detail-->" + rows << "a<!--/detail-->1234.5"
                                       << "明细行的结束标记 <!--/detail--> 前面没有开始标记 <!--detail-->";
}

void TestReportTemplate::reportsTemplateFaults()
{
    QFETCH(QString, templ);
    QFETCH(QString, html);
    QFETCH(QString, problem);
    Report::Data d = data(1, 1);
    const Report::Filled f = Report::fill(templ, d);
    // The problem must appear as an exact entry. On failure, the whole list is printed, joined by
    // |.
    QVERIFY2(f.problems.contains(problem), qPrintable(f.problems.join(QLatin1Char('|'))));
    // What cannot be filled is dropped or left as written; the rest still prints.
    if (!problem.startsWith(QStringLiteral("明细行的开始标记")))
        QCOMPARE(f.html, html);
}

void TestReportTemplate::pagesRepeatTheBody()
{
    const QString templ = QStringLiteral("<html><head><style>p{}</style></head><body>"
                                         "<p>{{h.name}}</p><!--detail-->{{d.note}}<!--/detail--></body></html>");
    // The head and the body tags appear once. The body of each page after the first is wrapped in
    // a div that forces a page break before it.
    const Report::Filled two = Report::fill(templ, data(2, 1));
    QCOMPARE(two.html, QStringLiteral("<html><head><style>p{}</style></head><body><p>公司1</p>n0"
                                      "<div style=\"page-break-before: always\"><p>公司2</p>n0</div></body></html>"));
    // No header row: one page whose fields are empty, never an error.
    const Report::Filled none = Report::fill(templ, data(0, 0));
    // With no header record the fields print empty, and the empty detail list prints no rows.
    QCOMPARE(none.html, QStringLiteral("<html><head><style>p{}</style></head><body><p></p></body></html>"));
    QCOMPARE(none.problems, QStringList());
}

void TestReportTemplate::loadsOrFallsBack_data()
{
    QTest::addColumn<QByteArray>("bytes");   // "-" no file; "dir" a folder of that name
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("notice");
    // The UTF-8 byte order mark is stripped from the loaded text.
    QTest::newRow("the file") << QByteArray("\xEF\xBB\xBF<p>模板</p>") << "<p>模板</p>" << "";
    QTest::newRow("missing") << QByteArray("-") << "DEFAULT" << "不存在";
    QTest::newRow("a folder") << QByteArray("dir") << "DEFAULT" << "无法读取";
    QTest::newRow("empty") << QByteArray(" \n") << "DEFAULT" << "是空的";
    QTest::newRow("not UTF-8") << QByteArray("<p>\xC4\xA3\xB0\xE5</p>") << "DEFAULT" << "不是 UTF-8";
    // A file that reads but that refusal rejects also falls back, and the notice carries the
    // refusal's text.
    QTest::newRow("10 MB") << QByteArray(10 * 1024 * 1024, 'x') << "DEFAULT" << "不能使用：模板大小超过 64 KB 的上限";
    QTest::newRow("3000 nested tables") << QByteArray("<table><tr><td>").repeated(3000) << "DEFAULT"
                                        << "不能使用：表格嵌套超过 8 层";
}

void TestReportTemplate::loadsOrFallsBack()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);
    QFETCH(QString, notice);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("report.html"));
    if (bytes == "dir")
        QVERIFY(QDir().mkpath(path));
    else if (bytes != "-")
        writeFile(path, bytes);
    const Report::Loaded loaded = Report::load(path, QStringLiteral("DEFAULT"));
    QCOMPARE(loaded.text, text);
    if (notice.isEmpty()) {
        QCOMPARE(loaded.notice, QString());
    } else {
        // Every notice names both the reason and the path of the file that could not be used.
        QVERIFY2(loaded.notice.contains(notice) && loaded.notice.contains(path), qPrintable(loaded.notice));
        QVERIFY(loaded.notice.endsWith(QStringLiteral("本次使用默认模板。")));
    }
}

namespace {
QString nested(const QString& open, const QString& close, int depth)
{
    // For example, nested("<div>", "</div>", 2) gives <div><div>x</div></div>.
    return open.repeated(depth) + QStringLiteral("x") + close.repeated(depth);
}
} // namespace

// What the layout would hang or crash on is refused before it starts; what
// users write (unclosed cells, rows and paragraphs among them) is not.
void TestReportTemplate::refusesWhatTheLayoutCannotTake_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("refusal");
    const QString table = QStringLiteral("<table border=1><tr><td>");
    const QString tableEnd = QStringLiteral("</td></tr></table>");
    const QString detail = QStringLiteral("<table><!--detail--><tr><td>{{d.je}}</td></tr><!--/detail--></table>");
    // Tables may nest 8 deep and are refused at 9, whether or not they are closed.
    QTest::newRow("8 nested tables") << nested(table, tableEnd, 8) << "";
    QTest::newRow("9 nested tables") << nested(table, tableEnd, 9) << "表格嵌套超过 8 层";
    QTest::newRow("3000 nested tables, never closed") << QStringLiteral("<table><tr><td>").repeated(3000) << "表格嵌套超过 8 层";
    // Other tags may nest 64 deep and are refused at 65.
    QTest::newRow("64 nested divs") << nested(QStringLiteral("<div>"), QStringLiteral("</div>"), 64) << "";
    QTest::newRow("65 nested divs") << nested(QStringLiteral("<div>"), QStringLiteral("</div>"), 65) << "标签嵌套超过 64 层";
    // The opening tags alone come to 100000 × 5 = 500000 characters, so the size message wins over
    // the depth message.
    QTest::newRow("100000 nested divs") << nested(QStringLiteral("<div>"), QStringLiteral("</div>"), 100000)
                                        << "模板大小超过 64 KB 的上限";
    // 10000 unclosed divs make 50000 characters, which is under 64 KB, so the depth limit refuses
    // them.
    QTest::newRow("10000 divs in 64 KB") << QStringLiteral("<div>").repeated(10000) << "标签嵌套超过 64 层";
    // Cells, rows, paragraphs and list items that HTML closes implicitly must not add to the
    // nesting depth.
    QTest::newRow("unclosed cells and rows") << QStringLiteral("<table>") + QStringLiteral("<tr><td>a<td>b<th>c").repeated(500) << "";
    QTest::newRow("unclosed paragraphs and items") << QStringLiteral("<p>a<ul><li>b<li>c</ul>").repeated(500) << "";
    QTest::newRow("end tags of nothing open") << QStringLiteral("</div></table>").repeated(500) + QStringLiteral("<p>x</p>") << "";
    // Tags inside comments, style elements and attribute values are not counted.
    QTest::newRow("tags in comments, styles and values")
        << QStringLiteral("<!--") + QStringLiteral("<div>").repeated(100) + QStringLiteral("--><style>")
               + QStringLiteral("<div>").repeated(100) + QStringLiteral("</style><p title=\"<div><div>\">x</p>")
        << "";
    // Column spans add up per row: 150 + 49 + 1 = 200 is accepted. The attribute's case and quote
    // style vary here.
    QTest::newRow("a row of 200 columns") << QStringLiteral("<table><tr><td colspan=\"150\">a<td COLSPAN='49'>b<td>c</table>") << "";
    QTest::newRow("one cell of a hundred million columns") << QStringLiteral("<table><tr><td colspan=\"100000000\">x</td></tr></table>")
                                                          << "表格一行超过 200 列";
    QTest::newRow("fifty cells of 20000 columns") << QStringLiteral("<table><tr>") + QStringLiteral("<td colspan=20000>x</td>").repeated(50)
                                                  << "表格一行超过 200 列";
    // Spaces inside the quoted span are accepted, and the row inside the detail block is checked
    // too.
    QTest::newRow("a detail row of five million columns")
        << QString(detail).replace(QStringLiteral("<td>"), QStringLiteral("<td colspan=\" 5000000 \">")) << "表格一行超过 200 列";
    // Span values that do not parse as whole numbers are accepted, not refused.
    QTest::newRow("spans that are no number") << QStringLiteral("<table><tr><td colspan=\"1e9\" rowspan=x>a</table>") << "";
    QTest::newRow("a cell of a million rows") << QStringLiteral("<table><tr><td rowspan=1000000>a</table>") << "单元格跨行超过 200 行";
    QTest::newRow("64 KB of text") << QString(64 * 1024, QLatin1Char('x')) << "";
    // 65535 ASCII bytes plus 婚, which takes three bytes in UTF-8, make 65538 bytes. The limit
    // counts UTF-8 bytes, not characters.
    QTest::newRow("a byte over 64 KB") << QString(64 * 1024 - 1, QLatin1Char('x')) + QStringLiteral("婚")
                                       << "模板大小超过 64 KB 的上限";
    // The part between the markers is <tr><td> (8) plus the filler plus </td></tr> (10), so 18 +
    // 4078 = 4096, exactly at the limit.
    QTest::newRow("a detail part of 4 KB") << QString(detail).replace(QStringLiteral("{{d.je}}"), QString(4096 - 18, QLatin1Char('y')))
                                           << "";
    // With 4096 filler characters the part reaches 4114 and is refused.
    QTest::newRow("a detail part over 4 KB") << QString(detail).replace(QStringLiteral("{{d.je}}"), QString(4096, QLatin1Char('y')))
                                             << "明细行部分超过 4 KB 的上限";
}

void TestReportTemplate::refusesWhatTheLayoutCannotTake()
{
    QFETCH(QString, text);
    QFETCH(QString, refusal);
    // An accepted template gives an empty refusal.
    QCOMPARE(Report::refusal(text), refusal);
}

QTEST_GUILESS_MAIN(TestReportTemplate)
#include "tst_reporttemplate.moc"
