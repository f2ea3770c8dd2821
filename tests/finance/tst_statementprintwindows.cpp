/*
 * Prints partner statements to PDF through the fake UI and reads the text back with pdftotext,
 * checking the template file in the report folder and the template designer. `init` gives each
 * test a fresh SQLite app whose local database holds one company's statement lines and summary,
 * plus company settings and an operator from the fixture's `stamp()`. `print()` sends each print
 * to a new PDF and returns its text. `m_ui->reports` records each preview request with its
 * caption, notice and workbook. Tests write or leave out `templatePath()` to decide whether the
 * built-in template or a file is used, and what notice the print carries.
 */
#include "testclock.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "fakeui.h"
#include "data/settings.h"
#include "data/statementprintfixture.h"
#include "finance/statementprintactions.h"
#include "finance/data/statementprint.h"
#include "finance/statementprintdesigner.h"
#include "testdb.h"
#include "testfiles.h"
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRegularExpression>
#include <QPushButton>
#include <QTemporaryDir>
#include <QElapsedTimer>
#include <QTest>
#include <QAbstractTextDocumentLayout>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextLayout>
#include <memory>

using namespace statementfixture;

namespace {

// The text of a PDF as pdftotext reads it.
QString pdfText(const QString& path)
{
    // `-layout` keeps the columns' spacing, and "-" sends the text to standard output. A timeout
    // after 30 s or a non-zero exit yields an empty string, so the calling checks fail rather than
    // this helper.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Returns the wanted strings that the text lacks, in the given order, so a comparison with an
// empty list names exactly what is missing.
QStringList missing(const QString& text, const QStringList& wanted)
{
    QStringList out;
    for (const QString& w : wanted)
        if (!text.contains(w))
            out << w;
    return out;
}

} // namespace

// The windows reach the local statement database through the data module;
// it is SQLite on every workstation, so one backend is enough here.
class TestStatementPrintWindows : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs init before and cleanup after each test function, so no test sees another's
    // template file, prints or fake answers.
    void init();
    void cleanup();
    void defaultTemplatePrintsTheStatement_data();
    void defaultTemplatePrintsTheStatement();
    void valuesNeverBecomeMarkup();
    void unknownFieldIsToldAndTheRestPrints();
    void batchHeaderIsTheHighlightedCompany();
    void changedTemplateShowsInTheNextPrint();
    void editorKeepsTheOldTemplateWhenSavingFails();
    void templateReadingDevicesStillOpensTheDesigner();
    void livePreviewKeepsHeadingsOnOneLine();
    void refusedTemplatePrintsTheShippedLayout_data();
    void refusedTemplatePrintsTheShippedLayout();

private:
    // Each call moves `m_prints` on, so prints go to print1.pdf, print2.pdf and so on; an earlier
    // PDF is never read back by mistake.
    QString print();   // the single print to PDF; its text
    // The file that, when present, replaces the built-in template.
    QString templatePath() const { return QDir(m_app->dir()).filePath(QStringLiteral("report/sdgck2w_dzf.html")); }

    std::unique_ptr<TestApp> m_app;
    std::unique_ptr<FakeUi> m_ui;
    ScopedClock m_clock{QDateTime(kToday, QTime(16, 20))};
    QTemporaryDir m_out;
    int m_prints = 0;
};

void TestStatementPrintWindows::init()
{
    m_app = std::make_unique<TestApp>(TestDb::Backend::Sqlite);
    QVERIFY(m_app->ok());
    QString why;
    QVERIFY2(m_app->data().openLocal(&why), qPrintable(why));
    // The default template prints these settings and the operator; they are checked at 618.
    m_app->settings().setValue(QStringLiteral("s_gsmc"), stamp().companyName);
    m_app->settings().setValue(QStringLiteral("s_gsdh"), stamp().companyPhone);
    m_app->settings().setValue(QStringLiteral("s_gsdz"), stamp().companyAddress);
    programValues().OperatorName = stamp().operatorName;
    m_ui = std::make_unique<FakeUi>();
    // The summary's 350, 220 and 150 reappear as 本账期购货金额, 本账期付款 and 本账期欠款 in the printed text.
    addLines(m_app->data().local(), kFlowers, workedStatement());
    addSummary(m_app->data().local(), kFlowers, 20, 350, 220, 150);
}

void TestStatementPrintWindows::cleanup()
{
    m_ui.reset();
    m_app.reset();
}

QString TestStatementPrintWindows::print()
{
    // The fake UI writes the printed statement to whatever path `printPdf` holds.
    m_ui->printPdf = m_out.filePath(QStringLiteral("print%1.pdf").arg(++m_prints));
    printSingleStatement(nullptr);
    return pdfText(m_ui->printPdf);
}

void TestStatementPrintWindows::defaultTemplatePrintsTheStatement_data()
{
    // One row writes the built-in template to the report folder; the other leaves no file, which
    // must fall back with a notice.
    QTest::addColumn<bool>("shipped");
    QTest::newRow("the report folder's copy") << true;
    QTest::newRow("no template file") << false;
}

void TestStatementPrintWindows::defaultTemplatePrintsTheStatement()
{
    QFETCH(bool, shipped);
    if (shipped) {
        QVERIFY(QDir().mkpath(QFileInfo(templatePath()).absolutePath()));
        // With the shipped text on disk the print carries no notice; without it the notice names
        // the missing path and says "不存在".
        writeFile(templatePath(), StatementPrint::defaultTemplate().toUtf8());
    }
    const QString text = print();
    // One print makes exactly one preview request.
    QCOMPARE(m_ui->reports.size(), size_t(1));
    const ReportPreviewRequest& r = m_ui->reports.back();
    QCOMPARE(r.caption, QStringLiteral("预览"));
    if (shipped)
        QCOMPARE(r.notice, QString());
    else
        QVERIFY2(r.notice.contains(QStringLiteral("不存在")) && r.notice.contains(templatePath()), qPrintable(r.notice));

    // Company, partner, period, every row's amounts and the totals.
    QCOMPARE(missing(text, {stamp().companyName, stamp().companyPhone, stamp().companyAddress, QStringLiteral("花艺公司"), QStringLiteral("G001"),
                            QStringLiteral("13900001111"), QStringLiteral("账期：2024-01-01 到 2024-03-31"),
                            QStringLiteral("打印日期：2024-04-10"), QStringLiteral("对账人：张会计"),
                            QStringLiteral("上期余额(欠款)"), QStringLiteral("H240105010001"), QStringLiteral("鲜花布置"),
                            QStringLiteral("舞台搭建"), QStringLiteral("2024-02-15"), kMovedNote,
                            QStringLiteral("10.00"), QStringLiteral("20.00"), QStringLiteral("80.00"),
                            QStringLiteral("40.00"), QStringLiteral("100.00"), QStringLiteral("220.00"),
                            QStringLiteral("150.00"), QStringLiteral("本账期购货金额：350.00"),
                            QStringLiteral("本账期付款：220.00"), QStringLiteral("本账期欠款：150.00"),
                            QStringLiteral("余款：0.00")}),
             QStringList());
    // These amounts could also occur inside longer numbers, so each must stand between whitespace.
    for (const char* amount : {"30.00", "100.00", "50.00", "150.00", "200.00", "350.00"})
        QVERIFY2(text.contains(QRegularExpression(QStringLiteral("\\s%1\\s").arg(QLatin1String(amount)))), amount);
    // The statement has two subtotal rows.
    QCOMPARE(text.count(QStringLiteral("小计")), 2);

    // The preview's workbook holds the same rows.
    const QString xls = m_out.filePath(QStringLiteral("statement.xls"));
    // Only that the workbook is written and not empty is checked.
    r.saveXls(xls);
    QVERIFY(QFileInfo(xls).size() > 0);
}

void TestStatementPrintWindows::valuesNeverBecomeMarkup()
{
    execSql(m_app->data().local(), QStringLiteral("update x_cwmxb set bzsm = :b where spmc = '舞台搭建'"),
            {{QStringLiteral(":b"), QStringLiteral("<b>加急</b> &amp; <!--/detail-->{{khb.gsmc}}")}});
    const QString text = print();
    QVERIFY2(text.contains(QStringLiteral("<b>加急</b> &amp; <!--/detail-->{{khb.gsmc}}")), qPrintable(text));
    // No template file is written in this test, so the missing-template notice is expected.
    QCOMPARE(m_ui->reports.back().notice, QStringLiteral("报表模板“%1”不存在，本次使用默认模板。").arg(templatePath()));
}

void TestStatementPrintWindows::unknownFieldIsToldAndTheRestPrints()
{
    QVERIFY(QDir().mkpath(QFileInfo(templatePath()).absolutePath()));
    // khb.fax is not a known field: it prints as nothing between the brackets and is named in the
    // notice, while the detail block still repeats for each line.
    writeFile(templatePath(), QStringLiteral("<body><p>甲方：{{khb.khmc}} [{{khb.fax}}]</p>"
                                             "<!--detail--><p>行{{mxb.ixh}}</p><!--/detail--></body>").toUtf8());
    const QString text = print();
    QCOMPARE(m_ui->reports.back().notice, QStringLiteral("未知字段 {{khb.fax}}"));
    QCOMPARE(missing(text, {QStringLiteral("甲方：花艺公司 []"), QStringLiteral("行1"), QStringLiteral("行10")}), QStringList());
}

void TestStatementPrintWindows::batchHeaderIsTheHighlightedCompany()
{
    // A second company G002 whose lines are all zero, so none of the first company's text can show
    // up by mistake.
    const Company lights{QStringLiteral("G002"), QStringLiteral("灯光公司"), QDate(2024, 2, 1), QDate(2024, 2, 29),
                         QString()};
    addLines(m_app->data().local(), lights, {opening(0, 0, 0), subtotal(lights.end, 0, 0), total(0, 0, 0)});
    addSummary(m_app->data().local(), lights, 0, 0, 0, 0);
    m_ui->printPdf = m_out.filePath(QStringLiteral("batch.pdf"));
    // The batch print uses only the given company number, so none of 花艺公司's name or items may
    // appear.
    printBatchStatement(QStringLiteral("G002"), nullptr);
    const QString text = pdfText(m_ui->printPdf);
    QCOMPARE(missing(text, {QStringLiteral("灯光公司"), QStringLiteral("G002"), QStringLiteral("账期：2024-02-01 到 2024-02-29")}),
             QStringList());
    QVERIFY(!text.contains(QStringLiteral("花艺公司")));
    QVERIFY(!text.contains(QStringLiteral("鲜花布置")));

    // No summary row of that number: nothing opens.
    printBatchStatement(QStringLiteral("G404"), nullptr);
    // A number with no summary row opens no preview, so the count stays at G002's single report.
    QCOMPARE(m_ui->reports.size(), size_t(1));
}

void TestStatementPrintWindows::changedTemplateShowsInTheNextPrint()
{
    const QString before = print();
    QCOMPARE(missing(before, {QStringLiteral("项目名称"), QStringLiteral("备注说明"), kMovedNote}), QStringList());

    // In the editor: the remarks column goes, a heading is renamed, saved.
    QString livePreview;
    // The handler acts only on the template editor; any other dialog is rejected. It edits the
    // source, refreshes the live preview, saves and closes.
    m_ui->onModal = [&](QDialog* d) {
        auto* editor = qobject_cast<StatementTemplateEditor*>(d);
        if (!editor)
            return int(QDialog::Rejected);
        auto* source = editor->findChild<QPlainTextEdit*>(QStringLiteral("source"));
        QString t = source->toPlainText();
        t.replace(QStringLiteral("<th>项目名称</th>"), QStringLiteral("<th>服务项目</th>"));
        t.remove(QStringLiteral("<th>备注说明</th>"));
        t.remove(QStringLiteral("<td>{{mxb.bzsm}}</td>"));
        // Selecting all before inserting replaces the whole source with the edited text.
        source->selectAll();
        source->insertPlainText(t);
        editor->refreshPreview();
        livePreview = editor->findChild<QTextBrowser*>(QStringLiteral("livePreview"))->toPlainText();
        editor->findChild<QPushButton*>(QStringLiteral("save"))->click();
        editor->findChild<QPushButton*>(QStringLiteral("close"))->click();
        return editor->result();
    };
    designStatementTemplate(nullptr);
    // After a successful save, closing has no unsaved changes to ask about.
    QVERIFY(m_ui->asked.isEmpty());   // saved: closing asks nothing
    // The live preview shows the print tables' rows under the edited template.
    QCOMPARE(missing(livePreview, {QStringLiteral("服务项目"), QStringLiteral("鲜花布置"), QStringLiteral("花艺公司")}),
             QStringList());
    // kMovedNote is printed only through the remarks column, so removing that column removes the
    // note too.
    QVERIFY(!livePreview.contains(kMovedNote));

    const QString after = print();
    // The save wrote the template file, so this print has no missing-template notice.
    QCOMPARE(m_ui->reports.back().notice, QString());
    QCOMPARE(missing(after, {QStringLiteral("服务项目"), QStringLiteral("鲜花布置"), QStringLiteral("80.00")}), QStringList());
    QVERIFY(!after.contains(QStringLiteral("项目名称")));
    QVERIFY(!after.contains(QStringLiteral("备注说明")));
    QVERIFY(!after.contains(kMovedNote));
}

void TestStatementPrintWindows::editorKeepsTheOldTemplateWhenSavingFails()
{
    QVERIFY(QDir().mkpath(QFileInfo(templatePath()).absolutePath()));
    const QByteArray old = "<body><p>旧模板</p><!--detail-->{{mxb.ixh}}<!--/detail--></body>";
    writeFile(templatePath(), old);

    // Nothing printed yet: the designer opens on empty print tables.
    StatementTemplateEditor editor(m_app->dir(), StatementPrint::reportData(m_app->data().local()));
    auto* source = editor.findChild<QPlainTextEdit*>(QStringLiteral("source"));
    QCOMPARE(source->toPlainText().toUtf8(), old);
    QCOMPARE(editor.findChild<QTextBrowser*>(QStringLiteral("livePreview"))->toPlainText(), QStringLiteral("旧模板"));

    // Restoring the default changes only the editor's source; the file is untouched until a save.
    editor.findChild<QPushButton*>(QStringLiteral("restoreDefault"))->click();
    QCOMPARE(editor.source(), StatementPrint::defaultTemplate());
    {
        // Writes are capped at 100 bytes only inside this block, so the save fails with one error
        // box naming the path and the file keeps the old bytes.
        FileSizeLimit limit(100);
        QVERIFY(limit.active());
        QVERIFY(!editor.save());
    }
    QCOMPARE(m_ui->shown.size(), size_t(1));
    QCOMPARE(m_ui->shown.back().kind, UiServices::Box::Error);
    QVERIFY(m_ui->lastText().contains(templatePath()));
    QCOMPARE(readFile(templatePath()), old);

    // Unsaved changes: closing asks; No leaves the old template.
    source->undo();
    QCOMPARE(editor.source().toUtf8(), old);
    source->insertPlainText(QStringLiteral("x"));
    editor.reject();
    QCOMPARE(m_ui->asked, QStringList{QStringLiteral("询问|报表模板已修改，是否保存？")});
    QCOMPARE(readFile(templatePath()), old);

    // A template with faults says so under the preview.
    source->setPlainText(QStringLiteral("<p>{{khb.khmc}}{{mxb.ixh}}</p>"));
    editor.refreshPreview();
    const QString problems = editor.findChild<QLabel*>(QStringLiteral("problems"))->text();
    QVERIFY2(problems.contains(QStringLiteral("明细字段 {{mxb.ixh}} 只能写在明细行中")), qPrintable(problems));
}

void TestStatementPrintWindows::templateReadingDevicesStillOpensTheDesigner()
{
    // Pictures and style sheets that name a device, a file outside the report
    // folder and a network address: none is read, the print shows the rest.
    QVERIFY(QDir().mkpath(QFileInfo(templatePath()).absolutePath()));
    // The template refers to devices, a file outside the report folder and a local network
    // address. The 20-second check at 777 would fail if any of them were read, since a device such
    // as /dev/zero never ends.
    writeFile(templatePath(),
              "<html><head><style>@import url(/etc/passwd); body { background-image: url(/dev/zero); }</style>"
              "<link rel=\"stylesheet\" href=\"/dev/urandom\"></head>"
              "<body style=\"background-image: url(/dev/zero)\"><p>甲方 {{khb.khmc}}</p><img src=\"/dev/zero\">"
              "<img src=\"http://127.0.0.1:9/a.png\"><table style=\"background-image: url('/dev/zero')\">"
              "<!--detail--><tr><td background=\"/dev/zero\">{{mxb.ixh}}</td></tr><!--/detail--></table></body></html>");
    QElapsedTimer clock;
    clock.start();
    QVERIFY(print().contains(QStringLiteral("甲方 花艺公司")));

    // The designer opens on it, and "恢复默认" puts the built-in template back.
    StatementTemplateEditor editor(m_app->dir(), StatementPrint::reportData(m_app->data().local()));
    QVERIFY(editor.findChild<QTextBrowser*>(QStringLiteral("livePreview"))->toPlainText().contains(QStringLiteral("甲方 花艺公司")));
    editor.findChild<QPushButton*>(QStringLiteral("restoreDefault"))->click();
    // Saving the restored built-in template writes it back over the template that named the
    // devices.
    QVERIFY(editor.save());
    QCOMPARE(QString::fromUtf8(readFile(templatePath())), StatementPrint::defaultTemplate());
    QVERIFY2(clock.elapsed() < 20000, "the devices were read");
}

// However narrow the designer's preview pane, the statement's table is laid
// out as wide as the paper: no heading broken a character a line.
void TestStatementPrintWindows::livePreviewKeepsHeadingsOnOneLine()
{
    StatementTemplateEditor editor(m_app->dir(), StatementPrint::reportData(m_app->data().local()));
    editor.resize(900, 600);
    editor.show();
    QVERIFY(QTest::qWaitForWindowExposed(&editor));
    QTextDocument* doc = editor.findChild<QTextBrowser*>(QStringLiteral("livePreview"))->document();
    // Asking for the document size forces the layout, so each block's line count is real when it
    // is read.
    doc->documentLayout()->documentSize();
    int headings = 0;
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        // Only blocks whose whole text is a heading are counted, and both headings must be found,
        // each on a single line.
        if (b.text() == QStringLiteral("项目名称") || b.text() == QStringLiteral("备注说明")) {
            ++headings;
            QCOMPARE(b.layout()->lineCount(), 1);
        }
    }
    QCOMPARE(headings, 2);
}

void TestStatementPrintWindows::refusedTemplatePrintsTheShippedLayout_data()
{
    // Each row pairs a template with the reason printed for refusing it. 5000 nested divs take
    // 55,000 bytes, under 64 KB, so nesting is the reason. 100,000 take 1.1 MB, so the size limit
    // is hit first.
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("why");
    QTest::newRow("3000 nested tables") << QByteArray("<table><tr><td>").repeated(3000) + "x"
                                        << "表格嵌套超过 8 层";
    QTest::newRow("5000 nested divs") << QByteArray("<div>").repeated(5000) + QByteArray("</div>").repeated(5000)
                                      << "标签嵌套超过 64 层";
    QTest::newRow("100000 nested divs") << QByteArray("<div>").repeated(100000) + QByteArray("</div>").repeated(100000)
                                        << "模板大小超过 64 KB 的上限";
    // The 19-byte paragraph repeated 10 MiB / 19 times gives about 10 MB.
    QTest::newRow("10 MB") << QByteArray("<p>{{khb.khmc}}</p>").repeated(10 * 1024 * 1024 / 19) << "模板大小超过 64 KB 的上限";
    QTest::newRow("a span of a hundred million columns") << QByteArray("<table><tr><td colspan=\"100000000\">x</td></tr></table>")
                                                        << "表格一行超过 200 列";
}

// A template the layout would hang or crash on prints with the shipped
// layout and says why; the designer opens all the same, refuses to lay out
// such a source typed in, and "恢复默认" brings the shipped layout back.
void TestStatementPrintWindows::refusedTemplatePrintsTheShippedLayout()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, why);
    QVERIFY(QDir().mkpath(QFileInfo(templatePath()).absolutePath()));
    writeFile(templatePath(), bytes);
    const QString printed = print();
    QCOMPARE(missing(printed, {QStringLiteral("合作公司应付款对账单"), QStringLiteral("花艺公司"), QStringLiteral("鲜花布置")}),
             QStringList());
    QCOMPARE(m_ui->reports.back().notice,
             QStringLiteral("报表模板“%1”不能使用：%2，本次使用默认模板。").arg(templatePath(), why));

    StatementTemplateEditor editor(m_app->dir(), StatementPrint::reportData(m_app->data().local()));
    QCOMPARE(editor.source(), StatementPrint::defaultTemplate());
    QVERIFY(editor.findChild<QLabel*>(QStringLiteral("status"))->text().contains(why));
    auto* problems = editor.findChild<QLabel*>(QStringLiteral("problems"));
    // Only sources under 2 MB are typed into the editor; the 10 MB row skips this part.
    if (bytes.size() < 2 * 1024 * 1024) {
        editor.findChild<QPlainTextEdit*>(QStringLiteral("source"))->setPlainText(QString::fromUtf8(bytes));
        editor.refreshPreview();
        // A refused source typed in is not laid out; the problem label gives the reason and points
        // to "恢复默认".
        QCOMPARE(problems->text(), QStringLiteral("模板不能排版：%1。请修改模板，或点“恢复默认”。").arg(why));
        // Its print preview falls back as the print does.
        m_ui->printPdf.clear();
        editor.findChild<QPushButton*>(QStringLiteral("previewButton"))->click();
        QCOMPARE(m_ui->reports.back().notice, QStringLiteral("报表模板不能使用：%1，本次使用默认模板。").arg(why));
    }
    // Restoring the built-in template brings the statement rows back into the live preview and
    // clears the problem label.
    editor.findChild<QPushButton*>(QStringLiteral("restoreDefault"))->click();
    QVERIFY(editor.findChild<QTextBrowser*>(QStringLiteral("livePreview"))->toPlainText().contains(QStringLiteral("鲜花布置")));
    QCOMPARE(problems->text(), QString());

    // A picture the designer leaves out is told under its preview too.
    editor.findChild<QPlainTextEdit*>(QStringLiteral("source"))->setPlainText(QStringLiteral("<img src=\"/etc/passwd\">"));
    editor.refreshPreview();
    QVERIFY2(problems->text().contains(QStringLiteral("图片“/etc/passwd”不在报表文件夹中，没有显示")), qPrintable(problems->text()));
}

QTEST_MAIN(TestStatementPrintWindows)
#include "tst_statementprintwindows.moc"
