#include "fakeui.h"
#include "platform/reportpreview.h"
#include "platform/base/reporttemplate.h"
#include "testfiles.h"
#include "platform/base/xlswriter.h"
#include <QAbstractTextDocumentLayout>
#include <QAction>
#include <QDir>
#include <QImage>
#include <QRegularExpression>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>

namespace {

// The text of a PDF as pdftotext reads it; pages end in a form feed.
QString pdfText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {path, QStringLiteral("-")});
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Three statements, one to a page.
QString threePages()
{
    Report::Data d;
    d.sources = {{QStringLiteral("h"), QString(), {{QStringLiteral("name"), {}}}}};
    d.detailSource = QStringLiteral("d");
    for (const char* name : {"甲公司", "乙公司", "丙公司"})
        d.pages.push_back({{{QStringLiteral("h"), {{QStringLiteral("name"), QString::fromUtf8(name)}}}}, {}});
    return Report::fill(QStringLiteral("<body><p>{{h.name}}</p></body>"), d).html;
}

ReportPreviewRequest request(const QString& html)
{
    ReportPreviewRequest r;
    r.caption = QStringLiteral("预览");
    r.render = [html](QPrinter* p) { printReportHtml(p, html); };
    r.notice = QStringLiteral("报表模板不存在，本次使用默认模板。");
    r.fileName = QStringLiteral("对账单");
    return r;
}

QAction* action(const QWidget& w, const char* name)
{
    return w.findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

class TestReportPreview : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void pagesZoomAndNotice();
    void printAndPageSetupRunThroughTheServices();
    void savesPdf();
    void brokenScratchPdfKeepsTheOldFile();
    void savesWorkbook();
    void templatePicturesComeFromTheReportFolderOnly_data();
    void templatePicturesComeFromTheReportFolderOnly();
    void figuresInCellsStayOnOneLine();
};

void TestReportPreview::pagesZoomAndNotice()
{
    FakeUi fake;
    ReportPreviewDialog dialog(request(threePages()));
    dialog.show();
    QPrintPreviewWidget* pages = dialog.preview();
    QTRY_COMPARE(pages->pageCount(), 3);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("notice"))->text(), QStringLiteral("报表模板不存在，本次使用默认模板。"));
    QVERIFY(dialog.findChild<QLabel*>(QStringLiteral("notice"))->isVisible());
    QVERIFY(!action(dialog, "saveXlsAction"));   // the request has no workbook

    action(dialog, "nextPageAction")->trigger();
    QCOMPARE(pages->currentPage(), 2);
    action(dialog, "lastPageAction")->trigger();
    QCOMPARE(pages->currentPage(), 3);
    action(dialog, "firstPageAction")->trigger();
    QCOMPARE(pages->currentPage(), 1);
    const qreal zoom = pages->zoomFactor();
    action(dialog, "zoomInAction")->trigger();
    QVERIFY(pages->zoomFactor() > zoom);
    action(dialog, "zoomOutAction")->trigger();
    action(dialog, "zoomOutAction")->trigger();
    QVERIFY(pages->zoomFactor() < zoom);
}

void TestReportPreview::printAndPageSetupRunThroughTheServices()
{
    FakeUi fake;
    QStringList ran;
    fake.onModal = [&](QDialog* d) {
        ran << QString::fromLatin1(d->metaObject()->className());
        return int(QDialog::Rejected);
    };
    ReportPreviewDialog dialog(request(threePages()));
    action(dialog, "printAction")->trigger();
    action(dialog, "pageSetupAction")->trigger();
    QCOMPARE(ran, (QStringList{QStringLiteral("QPrintDialog"), QStringLiteral("QPageSetupDialog")}));
}

void TestReportPreview::savesPdf()
{
    FakeUi fake;
    QTemporaryDir dir;
    ReportPreviewDialog dialog(request(threePages()));
    dialog.printer().setPageOrientation(QPageLayout::Landscape);   // as a page set-up leaves it

    const QString path = dir.filePath(QStringLiteral("对账单"));   // the suffix is added
    fake.files.push_back(path);
    action(dialog, "savePdfAction")->trigger();
    const QString text = pdfText(path + QStringLiteral(".pdf"));
    QCOMPARE(text.count(QLatin1Char('\f')), 3);
    QVERIFY(text.indexOf(QStringLiteral("甲公司")) < text.indexOf(QStringLiteral("乙公司")));
    QVERIFY(text.contains(QStringLiteral("丙公司")));
    QVERIFY(fake.lastText().contains(path + QStringLiteral(".pdf")));

    // An existing file is replaced only when the user agrees.
    writeFile(path + QStringLiteral(".pdf"), "old");
    fake.files.push_back(path + QStringLiteral(".pdf"));
    fake.answers.push_back(false);
    action(dialog, "savePdfAction")->trigger();
    QCOMPARE(readFile(path + QStringLiteral(".pdf")), QByteArray("old"));
    QCOMPARE(fake.asked.size(), 1);

    // A file that cannot be written leaves nothing and says why.
    fake.files.push_back(dir.filePath(QStringLiteral("no/such/folder/a.pdf")));
    action(dialog, "savePdfAction")->trigger();
    QCOMPARE(fake.shown.back().kind, UiServices::Box::Error);
    QVERIFY(fake.lastText().contains(QStringLiteral("a.pdf")));
}

void TestReportPreview::brokenScratchPdfKeepsTheOldFile()
{
    FakeUi fake;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("对账单.pdf"));
    ReportPreviewDialog whole(request(threePages()));
    QString error;
    QVERIFY2(whole.savePdf(path, &error), qPrintable(error));
    const qint64 size = QFileInfo(path).size();
    writeFile(path, "%PDF-1.4 the good old file");

    // The temporary folder fills up halfway: Qt's PDF writer says nothing and
    // leaves a file cut short, which must not replace the old one.
    {
        FileSizeLimit full(size / 2);
        QVERIFY(full.active());
        QVERIFY(!whole.savePdf(path, &error));
    }
    QVERIFY2(error.contains(QStringLiteral("没有写完整")), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("%PDF-1.4 the good old file"));

    // Through the button: an error box naming the file, never "已保存到".
    fake.files.push_back(path);
    fake.answers.push_back(true);
    {
        FileSizeLimit full(size / 2);
        action(whole, "savePdfAction")->trigger();
    }
    QCOMPARE(fake.shown.back().kind, UiServices::Box::Error);
    QVERIFY2(fake.lastText().contains(QStringLiteral("对账单.pdf")), qPrintable(fake.lastText()));
    QCOMPARE(readFile(path), QByteArray("%PDF-1.4 the good old file"));

    // A temporary folder that is not there.
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", dir.filePath(QStringLiteral("gone")).toLocal8Bit());
    const bool saved = whole.savePdf(path, &error);
    qputenv("TMPDIR", oldTmp);
    QVERIFY(!saved);
    QVERIFY2(error.contains(QStringLiteral("临时文件夹")), qPrintable(error));
    QCOMPARE(readFile(path), QByteArray("%PDF-1.4 the good old file"));
    // And with it back, the whole PDF replaces the old file.
    QVERIFY2(whole.savePdf(path, &error), qPrintable(error));
    QCOMPARE(pdfText(path).count(QLatin1Char('\f')), 3);
}

void TestReportPreview::savesWorkbook()
{
    FakeUi fake;
    QTemporaryDir dir;
    ReportPreviewRequest r = request(threePages());
    QStringList written;
    r.saveXls = [&written](const QString& path) {
        if (path.contains(QStringLiteral("bad")))
            throw ExportError(QStringLiteral("无法保存文件“%1”").arg(path));
        written << path;
    };
    ReportPreviewDialog dialog(r);
    fake.files = {dir.filePath(QStringLiteral("rows")), dir.filePath(QStringLiteral("bad.xls"))};
    action(dialog, "saveXlsAction")->trigger();
    QCOMPARE(written, QStringList{dir.filePath(QStringLiteral("rows.xls"))});
    // The saved workbook is opened through the desktop; a failed one is not.
    QCOMPARE(fake.opened, QStringList{dir.filePath(QStringLiteral("rows.xls"))});
    action(dialog, "saveXlsAction")->trigger();
    QCOMPARE(fake.opened.size(), 1);
    QCOMPARE(fake.shown.back().kind, UiServices::Box::Error);
    QVERIFY(fake.lastText().contains(QStringLiteral("bad.xls")));
}

void TestReportPreview::templatePicturesComeFromTheReportFolderOnly_data()
{
    QTest::addColumn<QString>("src");   // %1: the report folder, %2: a folder beside it
    QTest::addColumn<bool>("shown");
    QTest::newRow("in the folder") << "green.png" << true;
    QTest::newRow("in the folder, full path") << "%1/green.png" << true;
    QTest::newRow("in the folder, file URL") << "file://%1/green.png" << true;
    QTest::newRow("beside the folder") << "%2/green.png" << false;
    QTest::newRow("up and out") << "../other/green.png" << false;
    QTest::newRow("file URL outside") << "file://%2/green.png" << false;
    QTest::newRow("link leaving the folder") << "away.png" << false;
    QTest::newRow("over the size cap") << "big.png" << false;
    QTest::newRow("a device") << "/dev/zero" << false;
    QTest::newRow("a link to a device") << "zero.png" << false;
    QTest::newRow("network") << "http://127.0.0.1:9/green.png" << false;
    QTest::newRow("resource") << ":/report/sdgck2w_dzf.html" << false;
}

void TestReportPreview::templatePicturesComeFromTheReportFolderOnly()
{
    QFETCH(QString, src);
    QFETCH(bool, shown);
    QTemporaryDir dir;
    const QString reportDir = dir.filePath(QStringLiteral("report"));
    const QString other = dir.filePath(QStringLiteral("other"));
    QVERIFY(QDir().mkpath(reportDir) && QDir().mkpath(other));
    QImage green(200, 200, QImage::Format_RGB32);
    green.fill(Qt::green);
    QVERIFY(green.save(reportDir + QStringLiteral("/green.png")));
    QVERIFY(green.save(other + QStringLiteral("/green.png")));
    QVERIFY(QFile::link(other + QStringLiteral("/green.png"), reportDir + QStringLiteral("/away.png")));
    QVERIFY(QFile::link(QStringLiteral("/dev/zero"), reportDir + QStringLiteral("/zero.png")));
    // A picture that decodes, padded past the cap after its end.
    QByteArray big = readFile(reportDir + QStringLiteral("/green.png"));
    big += QByteArray(ReportDocument::kMaxPictureBytes, '\0');
    writeFile(reportDir + QStringLiteral("/big.png"), big);

    const QString html = QStringLiteral("<p><img src=\"%1\"></p>").arg(QString(src).replace(QStringLiteral("%1"), reportDir).replace(QStringLiteral("%2"), other));
    QTemporaryDir out;
    const QString pdf = out.filePath(QStringLiteral("a.pdf"));
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(pdf);
        printReportHtml(&printer, html, reportDir);
    }
    // The PDF's pictures: a 200 x 200 one only where the template may show it.
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    QVERIFY(p.waitForFinished(30000) && p.exitCode() == 0);
    const QString list = QString::fromUtf8(p.readAllStandardOutput());
    QCOMPARE(list.contains(QRegularExpression(QStringLiteral("image\\s+200\\s+200"))), shown);
}

// A narrow table, as in the designer's live preview: dates, order numbers and
// amounts keep to one line; Chinese text wraps as before.
void TestReportPreview::figuresInCellsStayOnOneLine()
{
    ReportDocument doc({});
    doc.setReportHtml(QStringLiteral(
        "<table border=\"1\" width=\"100%\"><tr><td>2026-11-06</td><td>H240105010001</td><td>1260.50</td>"
        "<td>2024-01-01 09:05:07</td><td>很长的备注说明很长的备注说明很长的备注说明</td></tr></table>"));
    doc.setTextWidth(160);
    QStringList broken;
    const int line = QFontMetrics(doc.defaultFont()).height();
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const bool wrapped = doc.documentLayout()->blockBoundingRect(b).height() > 1.5 * line;
        if (wrapped != b.text().startsWith(QStringLiteral("很长")))
            broken << b.text();
    }
    QCOMPARE(broken, QStringList{});
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
