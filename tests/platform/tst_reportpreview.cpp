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
#include <QSet>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QSpinBox>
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
    r.render = [html](QPrinter* p) { return printReportHtml(p, html); };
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
    void picturesShareOneDecodedBudget();
    void everyViewShowsTheSamePictures();
    void picturesGoIntoThePdfOnceAtPaperResolution();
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

    // The page box follows every move.
    auto* box = dialog.findChild<QSpinBox*>(QStringLiteral("pageNumber"));
    const struct { const char* action; int page; } moves[] = {
        {"nextPageAction", 2}, {"lastPageAction", 3}, {"previousPageAction", 2}, {"firstPageAction", 1}};
    for (const auto& m : moves) {
        action(dialog, m.action)->trigger();
        QCOMPARE(pages->currentPage(), m.page);
        QCOMPARE(box->value(), m.page);
    }
    box->setValue(3);
    QCOMPARE(pages->currentPage(), 3);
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
        return 2;   // cells the workbook could not hold whole
    };
    ReportPreviewDialog dialog(r);
    fake.files = {dir.filePath(QStringLiteral("rows")), dir.filePath(QStringLiteral("bad.xls"))};
    action(dialog, "saveXlsAction")->trigger();
    QCOMPARE(written, QStringList{dir.filePath(QStringLiteral("rows.xls"))});
    // Saved, and the cells not held whole are told, never passed over.
    QCOMPARE(fake.lastText(), QStringLiteral("已保存到“%1”（其中 2 个单元格的内容被截断或含无法保存的字符）")
                                  .arg(dir.filePath(QStringLiteral("rows.xls"))));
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

namespace {

// The pictures a PDF draws, "width x height" each, sorted.
QStringList pdfPictures(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return {QStringLiteral("pdfimages failed")};
    QStringList drawn;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() > 11 && f.at(2) == QLatin1String("image"))
            drawn << f.at(3) + QLatin1Char('x') + f.at(4);
    }
    drawn.sort();
    return drawn;
}

// How many pictures the PDF holds, however often each is drawn.
int pdfPictureObjects(const QString& pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return -1;
    QSet<QString> objects;
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
    for (const QString& line : lines.mid(2)) {
        const QStringList f = line.simplified().split(QLatin1Char(' '));
        if (f.size() > 11 && f.at(2) == QLatin1String("image"))
            objects << f.at(10);
    }
    return int(objects.size());
}

QString printedPdf(const QString& html, const QString& pictures, const QString& pdf, QStringList* leftOut)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(pdf);
    *leftOut = printReportHtml(&printer, html, pictures);
    return pdf;
}

} // namespace

// Decoded pictures share one allowance for the whole document: a file named
// again ("?1", "?2" …) is decoded once, and what is over is left out and told,
// in the preview's notice as well.
void TestReportPreview::picturesShareOneDecodedBudget()
{
    QTemporaryDir dir;
    // 3000 x 3000 at 4 bytes: 34 MiB decoded each, a few KB as files.
    for (int i = 1; i <= 4; ++i) {
        QImage big(3000, 3000, QImage::Format_ARGB32);
        big.fill(QColor(40 * i, 0, 0));
        QVERIFY(big.save(dir.filePath(QStringLiteral("p%1.png").arg(i))));
    }
    const QString html = QStringLiteral("<p><img src=\"p1.png?1\" width=20><img src=\"p1.png?2\" width=20>"
                                        "<img src=\"p1.png?3\" width=20><img src=\"p2.png\" width=20>"
                                        "<img src=\"p3.png\" width=20><img src=\"p4.png\" width=20></p>");
    const QStringList over{QStringLiteral("图片“p4.png”超出全部图片解码后合计 128 MB 的上限，没有显示")};
    QTemporaryDir out;
    QStringList leftOut;
    const QString pdf = printedPdf(html, dir.path(), out.filePath(QStringLiteral("a.pdf")), &leftOut);
    QCOMPARE(leftOut, over);
    // Five pictures drawn 20 wide, at 300 dpi of that; p4 as nothing.
    QCOMPARE(pdfPictures(pdf), QStringList(QStringList{QStringLiteral("1x1")} << QStringList(5, QStringLiteral("63x63"))));

    FakeUi fake;
    ReportPreviewRequest r = request(html);
    r.render = [html, pictures = dir.path()](QPrinter* p) { return printReportHtml(p, html, pictures); };
    ReportPreviewDialog dialog(r);
    QCOMPARE(dialog.findChild<QLabel*>(QStringLiteral("notice"))->text(),
             QStringList(QStringList{r.notice} << over).join(QLatin1Char('\n')));
    // A saved PDF says what it lacks.
    fake.files.push_back(out.filePath(QStringLiteral("b.pdf")));
    action(dialog, "savePdfAction")->trigger();
    QVERIFY2(fake.lastText().endsWith(over.first()), qPrintable(fake.lastText()));
}

// Three pictures of 3.5 MB each, within both file limits: the printed pages
// show all three, as the screen's document does (the print's own copy of the
// document asks for each picture again, which is no second reading).
void TestReportPreview::everyViewShowsTheSamePictures()
{
    QTemporaryDir dir;
    QString html;
    for (int i = 1; i <= 3; ++i) {
        QImage noise(1080, 1080, QImage::Format_RGB32);
        quint32 seed = 12345u * i;
        for (int y = 0; y < noise.height(); ++y) {
            auto* line = reinterpret_cast<quint32*>(noise.scanLine(y));
            for (int x = 0; x < noise.width(); ++x)
                line[x] = (seed = seed * 1664525u + 1013904223u) >> 8;
        }
        const QString name = QStringLiteral("n%1.png").arg(i);
        QVERIFY(noise.save(dir.filePath(name)));
        const qint64 size = QFileInfo(dir.filePath(name)).size();
        QVERIFY2(size > 3 * 1024 * 1024 && size < ReportDocument::kMaxPictureBytes, qPrintable(QString::number(size)));
        html += QStringLiteral("<img src=\"%1\" width=100>").arg(name);
    }
    ReportDocument screen(dir.path());
    screen.setReportHtml(html);
    screen.documentLayout()->documentSize();
    QCOMPARE(screen.leftOut(), QStringList());

    QTemporaryDir out;
    QStringList leftOut;
    const QString pdf = printedPdf(html, dir.path(), out.filePath(QStringLiteral("a.pdf")), &leftOut);
    QCOMPARE(leftOut, QStringList());
    QCOMPARE(pdfPictures(pdf), QStringList(3, QStringLiteral("313x313")));
}

// A large logo named forty times, drawn small: decoded once, held in the PDF
// once, at 300 dpi of the size it is drawn at; sides not given follow the
// picture's own shape, and a picture drawn at its own size stays whole.
void TestReportPreview::picturesGoIntoThePdfOnceAtPaperResolution()
{
    QTemporaryDir dir;
    QImage logo(4000, 4000, QImage::Format_RGB32);
    logo.fill(QColor(200, 30, 30));
    QVERIFY(logo.save(dir.filePath(QStringLiteral("logo.png"))));
    QImage wide(400, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    QVERIFY(wide.save(dir.filePath(QStringLiteral("wide.png"))));
    QString html = QStringLiteral("<p>")
                   + QStringLiteral("<img src=\"logo.png\" width=\"10\" height=\"10\">").repeated(39)
                   + QStringLiteral("<img src=\"logo.png?2\" width=\"10\" height=\"10\">")
                   + QStringLiteral("<img src=\"wide.png\" height=\"16\"><img src=\"wide.png\" width=\"32\"></p>");
    QTemporaryDir out;
    QStringList leftOut;
    const QString pdf = printedPdf(html, dir.path(), out.filePath(QStringLiteral("a.pdf")), &leftOut);
    QCOMPARE(leftOut, QStringList());
    QCOMPARE(pdfPictures(pdf), QStringList(QStringList{QStringLiteral("200x50"), QStringLiteral("200x50")}
                                           << QStringList(40, QStringLiteral("32x32"))));
    QCOMPARE(pdfPictureObjects(pdf), 2);

    const QString own = QStringLiteral("<img src=\"wide.png\"><img src=\"wide.png\" width=\"1000\">");
    printedPdf(own, dir.path(), out.filePath(QStringLiteral("b.pdf")), &leftOut);
    QCOMPARE(pdfPictures(out.filePath(QStringLiteral("b.pdf"))), QStringList(2, QStringLiteral("400x100")));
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
