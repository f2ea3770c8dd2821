#include "reportpreview.h"
#include "filesaver.h"
#include "xlswriter.h"
#include <QAction>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolBar>
#include <QVBoxLayout>

void printReportHtml(QPrinter* printer, const QString& html)
{
    QTextDocument doc;
    QFont font;
    // Where 宋体 is not installed a Chinese font of the system stands in.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(10);
    doc.setDefaultFont(font);
    doc.setHtml(html);
    doc.print(printer);
}

ReportPreviewDialog::ReportPreviewDialog(ReportPreviewRequest request, QWidget* parent)
    : QDialog(parent), m_request(std::move(request))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_request.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_printer.setPageSize(QPageSize(QPageSize::A4));
    m_printer.setPageOrientation(m_request.orientation);
    m_printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);

    auto* layout = new QVBoxLayout(this);
    auto* bar = new QToolBar(this);
    layout->addWidget(bar);

    m_preview = new QPrintPreviewWidget(&m_printer, this);
    m_preview->setObjectName(QStringLiteral("pages"));
    // Each button of the bar is an action named for the tests.
    auto act = [this, bar](const char* name, const QString& text, auto&& slot) {
        auto* a = new QAction(text, this);
        a->setObjectName(QString::fromLatin1(name));
        addAction(a);
        bar->addAction(a);
        connect(a, &QAction::triggered, this, slot);
    };
    act("printAction", QStringLiteral("打印"), &ReportPreviewDialog::print);
    act("pageSetupAction", QStringLiteral("页面设置"), &ReportPreviewDialog::pageSetup);
    act("savePdfAction", QStringLiteral("保存为PDF"), &ReportPreviewDialog::savePdfAs);
    if (m_request.saveXls)
        act("saveXlsAction", QStringLiteral("导出Excel"), &ReportPreviewDialog::saveXlsAs);
    bar->addSeparator();
    act("fitWidthAction", QStringLiteral("适合宽度"), [this] { m_preview->fitToWidth(); });
    act("fitPageAction", QStringLiteral("整页"), [this] { m_preview->fitInView(); });
    act("zoomInAction", QStringLiteral("放大"), [this] { m_preview->zoomIn(); });
    act("zoomOutAction", QStringLiteral("缩小"), [this] { m_preview->zoomOut(); });
    bar->addSeparator();

    act("firstPageAction", QStringLiteral("首页"), [this] { m_preview->setCurrentPage(1); });
    act("previousPageAction", QStringLiteral("上一页"),
                        [this] { m_preview->setCurrentPage(m_preview->currentPage() - 1); });
    m_page = new QSpinBox(bar);
    m_page->setObjectName(QStringLiteral("pageNumber"));
    m_page->setMinimum(1);
    bar->addWidget(m_page);
    m_pageCount = new QLabel(bar);
    bar->addWidget(m_pageCount);
    act("nextPageAction", QStringLiteral("下一页"),
                        [this] { m_preview->setCurrentPage(m_preview->currentPage() + 1); });
    act("lastPageAction", QStringLiteral("末页"), [this] { m_preview->setCurrentPage(m_preview->pageCount()); });
    bar->addSeparator();
    act("closeAction", QStringLiteral("退出"), &QDialog::reject);

    auto* notice = new QLabel(m_request.notice, this);
    notice->setObjectName(QStringLiteral("notice"));
    notice->setWordWrap(true);
    notice->setStyleSheet(QStringLiteral("color: #c00000"));
    notice->setVisible(!m_request.notice.isEmpty());
    layout->addWidget(notice);
    layout->addWidget(m_preview, 1);

    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, [this](QPrinter* p) {
        if (m_request.render)
            m_request.render(p);
    });
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewDialog::pagesChanged);
    connect(m_page, &QSpinBox::valueChanged, m_preview, &QPrintPreviewWidget::setCurrentPage);
    resize(1000, 760);
    m_preview->updatePreview();
    m_preview->fitToWidth();
}

void ReportPreviewDialog::pagesChanged()
{
    const QSignalBlocker block(m_page);
    m_page->setMaximum(qMax(1, m_preview->pageCount()));
    m_page->setValue(m_preview->currentPage());
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(m_preview->pageCount()));
}

void ReportPreviewDialog::print()
{
    QPrintDialog dialog(&m_printer, this);
    if (ui().runModal(&dialog) == QDialog::Accepted)
        m_preview->print();
}

void ReportPreviewDialog::pageSetup()
{
    QPageSetupDialog dialog(&m_printer, this);
    if (ui().runModal(&dialog) == QDialog::Accepted)
        m_preview->updatePreview();
}

QString ReportPreviewDialog::askPath(const QString& caption, const QString& suffix, const QString& filter)
{
    QString path = ui().saveFileName(this, caption, m_request.fileName + QLatin1Char('.') + suffix, filter);
    if (path.trimmed().isEmpty())
        return {};
    if (QFileInfo(path).suffix().isEmpty())
        path += QLatin1Char('.') + suffix;
    if (QFileInfo::exists(path)
        && !ui().askOkCancel(QStringLiteral("文件“%1”已存在，要替换它吗？").arg(path), UiServices::captionFor(UiServices::Box::Hint)))
        return {};
    return path;
}

bool ReportPreviewDialog::savePdf(const QString& path, QString* error)
{
    // Drawn into a scratch file first: the file under its name is replaced
    // only by a whole PDF.
    QTemporaryDir scratch;
    const QString drawn = scratch.filePath(QStringLiteral("report.pdf"));
    {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(drawn);
        pdf.setPageLayout(m_printer.pageLayout());
        if (m_request.render)
            m_request.render(&pdf);
    }
    QFile file(drawn);
    if (!scratch.isValid() || !file.open(QIODevice::ReadOnly) || file.size() == 0) {
        if (error)
            *error = fileSaveMessage(path, QStringLiteral("无法生成 PDF"));
        return false;
    }
    return saveWholeFile(path, file.readAll(), error);
}

void ReportPreviewDialog::savePdfAs()
{
    const QString path = askPath(QStringLiteral("保存为PDF"), QStringLiteral("pdf"), QStringLiteral("PDF 文件 (*.pdf)"));
    if (path.isEmpty())
        return;
    QString error;
    if (!savePdf(path, &error)) {
        ui().error(error);
        return;
    }
    ui().hint(QStringLiteral("已保存到“%1”").arg(path));
}

void ReportPreviewDialog::saveXlsAs()
{
    if (!m_request.saveXls)
        return;
    const QString path = askPath(QStringLiteral("导出Excel"), QStringLiteral("xls"), QStringLiteral("Excel 文档 (*.xls)"));
    if (path.isEmpty())
        return;
    try {
        m_request.saveXls(path);
    } catch (const ExportError& e) {
        ui().error(e.text());
        return;
    }
    ui().hint(QStringLiteral("已保存到“%1”").arg(path));
}
