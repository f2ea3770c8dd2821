#include "fakeui.h"
#include "reportpreview.h"
#include "reporttemplate.h"
#include "testfiles.h"
#include "xlswriter.h"
#include <QAction>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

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
    void savesWorkbook();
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
    action(dialog, "saveXlsAction")->trigger();
    QCOMPARE(fake.shown.back().kind, UiServices::Box::Error);
    QVERIFY(fake.lastText().contains(QStringLiteral("bad.xls")));
}

QTEST_MAIN(TestReportPreview)
#include "tst_reportpreview.moc"
