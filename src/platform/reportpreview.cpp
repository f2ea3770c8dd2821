#include "platform/reportpreview.h"
#include "platform/base/filesaver.h"
#include "platform/base/xlswriter.h"
#include "platform/formkit.h"
#include <QAction>
#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QScreen>
#include <QtMath>
#include <QUrl>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QRegularExpression>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QToolBar>
#include <QVBoxLayout>

ReportDocument::ReportDocument(const QString& pictureDir, QObject* parent) : QTextDocument(parent)
{
    if (!pictureDir.isEmpty()) {
        m_dir = QFileInfo(pictureDir).canonicalFilePath();
        // Relative names in the template are names in the folder.
        if (!m_dir.isEmpty())
            setBaseUrl(QUrl::fromLocalFile(m_dir + QLatin1Char('/')));
    }
}

void ReportDocument::setReportHtml(const QString& html)
{
    clear();   // and the pictures read for the last one
    if (m_ahead.valid())
        m_ahead.wait();
    m_ahead = {};
    m_decodedAhead.clear();
    m_read = 0;
    m_decoded = 0;
    m_pictures.clear();
    m_drawn.clear();
    m_leftOut.clear();
    setHtml(html);
    keepFiguresWhole();
    noteDrawnSizes();
}

void ReportDocument::noteDrawnSizes()
{
    for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextImageFormat f = it.fragment().charFormat().toImageFormat();
            if (!f.isValid())
                continue;
            const QUrl url = baseUrl().resolved(QUrl(f.name()));
            const QString real = url.isLocalFile() ? QFileInfo(url.toLocalFile()).canonicalFilePath() : QString();
            if (!real.isEmpty())
                m_drawn[real] << QSizeF(qMax(0.0, f.width()), qMax(0.0, f.height()));
        }
    }
}

namespace {

// Layout units to printed dots.
qreal printScale()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    return ReportDocument::kPrintDpi / (screen ? screen->logicalDotsPerInchX() : 96.0);
}

// The pixels a picture of natural size needs where it is drawn at each of
// drawn (a side of 0: not given).
QSize neededFor(const QList<QSizeF>& drawn, const QSize& natural, qreal scale)
{
    if (drawn.isEmpty() || natural.isEmpty())
        return natural;
    // The largest the picture is drawn, in the layout's units; a side left
    // out follows the other as the layout does, none given is its own size.
    QSizeF largest;
    for (const QSizeF& d : drawn) {
        QSizeF size = d;
        if (size.width() <= 0 && size.height() <= 0)
            size = natural;
        else if (size.width() <= 0)
            size.setWidth(size.height() * natural.width() / natural.height());
        else if (size.height() <= 0)
            size.setHeight(size.width() * natural.height() / natural.width());
        largest = largest.expandedTo(size);
    }
    return natural.boundedTo(QSize(qCeil(largest.width() * scale), qCeil(largest.height() * scale)));
}

} // namespace

QSize ReportDocument::pixelsNeeded(const QString& real, const QSize& natural) const
{
    return neededFor(m_drawn.value(real), natural, printScale());
}

ReportDocument::~ReportDocument()
{
    if (m_ahead.valid())
        m_ahead.wait();
}

void ReportDocument::decodeAhead()
{
    if (m_dir.isEmpty() || m_ahead.valid())
        return;
    struct Job {
        QString real;
        QList<QSizeF> drawn;
    };
    std::vector<Job> jobs;
    qint64 total = 0;
    for (auto it = m_drawn.cbegin(); it != m_drawn.cend() && int(jobs.size()) < kMaxAhead; ++it) {
        const QFileInfo f(it.key());
        if (!it.key().startsWith(m_dir + QLatin1Char('/')) || !f.isFile() || f.size() > kMaxPictureBytes
            || total + f.size() > kMaxTotalBytes)
            continue;
        total += f.size();
        jobs.push_back({it.key(), it.value()});
    }
    if (jobs.empty())
        return;
    // The same limits as picture(): no more read, nor decoded, than it would.
    m_ahead = std::async(std::launch::async, [jobs = std::move(jobs), scale = printScale()] {
        std::map<QString, Ahead> done;
        qint64 decoded = 0;
        for (const Job& job : jobs) {
            QFile file(job.real);
            if (!file.open(QIODevice::ReadOnly))
                continue;
            Ahead a;
            a.bytes = file.read(kMaxPictureBytes + 1);
            if (a.bytes.size() > kMaxPictureBytes)
                continue;
            QBuffer buffer(&a.bytes);
            QImageReader reader(&buffer);
            const QSize size = reader.size();
            const qint64 pixels = qint64(size.width()) * size.height() * 4;
            if (!size.isValid() || decoded + pixels > qint64(kMaxDecodedMiB) * 1024 * 1024)
                continue;
            decoded += pixels;
            // The reader's allocation limit is the process's, set by picture()
            // on its own thread: not touched here. A picture it refuses is
            // decoded again there.
            a.scaledTo = neededFor(job.drawn, size, scale);
            if (a.scaledTo != size)
                reader.setScaledSize(a.scaledTo);
            a.image = reader.read();
            done.emplace(job.real, std::move(a));
        }
        return done;
    });
}

const ReportDocument::Ahead* ReportDocument::aheadFor(const QString& real)
{
    if (m_ahead.valid())
        m_decodedAhead = m_ahead.get();
    const auto it = m_decodedAhead.find(real);
    return it == m_decodedAhead.end() ? nullptr : &it->second;
}

void ReportDocument::keepFiguresWhole()
{
    // Letters, digits and the marks of dates, times and amounts, a digit
    // among them: "2026-11-06", "1260.50", "H240105010001", "09:05:07".
    static const QRegularExpression figure(QStringLiteral("^(?=.*[0-9])[0-9A-Za-z_.,:/+\\- ]{1,40}$"));
    for (QTextBlock b = begin(); b.isValid(); b = b.next()) {
        if (!figure.match(b.text()).hasMatch())
            continue;
        QTextCursor cursor(b);
        if (!cursor.currentTable())
            continue;
        QTextBlockFormat f = b.blockFormat();
        f.setNonBreakableLines(true);
        cursor.setBlockFormat(f);
    }
}

QVariant ReportDocument::loadResource(int type, const QUrl& name)
{
    // Never QTextDocument's own loader: it reads any file or resource named.
    // The copy that QTextDocument::print lays out asks here with the names as
    // written, so they are resolved here against the folder.
    const QUrl url = baseUrl().resolved(name);
    QVariant v = type == QTextDocument::ImageResource ? QVariant(picture(url)) : QVariant(QString());
    addResource(type, url, v);
    return v;
}

QPixmap ReportDocument::refuse(const QString& why)
{
    if (!why.isEmpty() && !m_leftOut.contains(why))
        m_leftOut << why;
    // A null picture would make Qt's image handler load the file itself.
    if (m_none.isNull()) {
        QImage none(1, 1, QImage::Format_ARGB32);
        none.fill(Qt::transparent);
        m_none = QPixmap::fromImage(none);
    }
    return m_none;
}

QPixmap ReportDocument::picture(const QUrl& name)
{
    // Named as the user knows it: in the folder by its place there, else as
    // the template wrote it (the print's copy asks with other spellings).
    QString shown = name.isLocalFile() ? QDir::toNativeSeparators(name.toLocalFile()) : name.toString();
    auto leftOut = [&](const QString& why) {
        const QString n = shown.size() > 80 ? shown.left(80) + QStringLiteral("…") : shown;
        return refuse(QStringLiteral("图片“%1”%2，没有显示").arg(n, why));
    };
    if (m_dir.isEmpty() || !name.isLocalFile())
        return leftOut(QStringLiteral("不在报表文件夹中"));
    const QFileInfo info(name.toLocalFile());
    const QString real = info.canonicalFilePath();   // every link resolved
    if (real.isEmpty() || !real.startsWith(m_dir + QLatin1Char('/')))
        return leftOut(QStringLiteral("不在报表文件夹中"));
    // A file named again (the same picture, or its name with "?1", "?2" …)
    // is the image already decoded, or refused again without a second word.
    shown = QDir::toNativeSeparators(QDir(m_dir).relativeFilePath(real));
    const auto known = m_pictures.constFind(real);
    if (known != m_pictures.constEnd())
        return known->isNull() ? refuse({}) : *known;
    m_pictures.insert(real, QPixmap());
    const QFileInfo target(real);
    if (!target.isFile())
        return leftOut(QStringLiteral("不是图片文件"));
    const QString overTotal = QStringLiteral("超出图片合计 %1 MB 的上限").arg(kMaxTotalBytes / (1024 * 1024));
    if (target.size() > kMaxPictureBytes)
        return leftOut(QStringLiteral("超过 %1 MB").arg(kMaxPictureBytes / (1024 * 1024)));
    if (m_read + target.size() > kMaxTotalBytes)
        return leftOut(overTotal);
    const Ahead* ahead = aheadFor(real);
    QByteArray bytes;
    if (ahead) {
        bytes = ahead->bytes;
    } else {
        QFile file(real);
        if (!file.open(QIODevice::ReadOnly))
            return leftOut(QStringLiteral("无法读取"));
        bytes = file.read(kMaxPictureBytes + 1);
    }
    if (bytes.size() > kMaxPictureBytes)
        return leftOut(QStringLiteral("超过 %1 MB").arg(kMaxPictureBytes / (1024 * 1024)));
    if (m_read + bytes.size() > kMaxTotalBytes)
        return leftOut(overTotal);
    m_read += bytes.size();
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer);
    // The header tells the size: a picture over what is left of the budget
    // is not decoded at all.
    constexpr qint64 kMiB = 1024 * 1024;
    const qint64 budget = qint64(kMaxDecodedMiB) * kMiB - m_decoded;
    const QString overDecoded = QStringLiteral("超出全部图片解码后合计 %1 MB 的上限").arg(kMaxDecodedMiB);
    const QSize size = reader.size();
    if (size.isValid() && qint64(size.width()) * size.height() * 4 > budget)
        return leftOut(overDecoded);
    reader.setAllocationLimit(int(qMax<qint64>(1, budget / kMiB)));
    // Kept at the resolution the paper needs where it is drawn smaller:
    // the reader scales as it decodes, in less than half the time of a
    // whole decode.
    const QSize needed = size.isValid() ? pixelsNeeded(real, size) : QSize();
    if (needed.isValid() && needed != size)
        reader.setScaledSize(needed);
    QImage image = ahead && !ahead->image.isNull() && ahead->scaledTo == needed ? ahead->image : reader.read();
    if (image.isNull())
        return leftOut(QStringLiteral("无法读取，或不是图片"));
    if (image.sizeInBytes() > budget)
        return leftOut(overDecoded);
    // The budget counts what was decoded, also where less is kept.
    m_decoded += size.isValid() ? qMax(image.sizeInBytes(), qint64(size.width()) * size.height() * 4) : image.sizeInBytes();
    // A reader that told no size beforehand: scaled here.
    const QSize fits = pixelsNeeded(real, image.size());
    if (fits != image.size())
        image = image.scaled(fits, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    // One pixmap: the PDF then holds it once, however often it is drawn
    // (each image handed to the painter anew would be written again).
    const QPixmap picture = QPixmap::fromImage(std::move(image));
    m_pictures.insert(real, picture);
    return picture;
}

QFont reportFont()
{
    QFont font;
    // Where 宋体 is not installed a Chinese font of the system stands in.
    font.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Micro Hei"),
                      QStringLiteral("Noto Sans CJK SC")});
    font.setPointSize(10);
    return font;
}

QPageLayout reportPageLayout(QPageLayout::Orientation orientation)
{
    return QPageLayout(QPageSize(QPageSize::A4), orientation, QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
}

QStringList printReportHtml(QPrinter* printer, const QString& html, const QString& pictureDir)
{
    ReportDocument doc(pictureDir);
    doc.setDefaultFont(reportFont());
    doc.setReportHtml(html);
    doc.decodeAhead();
    doc.print(printer);
    return doc.leftOut();
}

ReportPreviewDialog::ReportPreviewDialog(ReportPreviewRequest request, QWidget* parent)
    : QDialog(parent), m_request(std::move(request))
{
    setObjectName(QStringLiteral("ReportPreview"));
    setWindowTitle(m_request.caption);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_printer.setPageLayout(reportPageLayout(m_request.orientation));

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

    act("firstPageAction", QStringLiteral("首页"), [this] { showPage(1); });
    act("previousPageAction", QStringLiteral("上一页"), [this] { showPage(m_preview->currentPage() - 1); });
    m_page = new QSpinBox(bar);
    m_page->setObjectName(QStringLiteral("pageNumber"));
    m_page->setMinimum(1);
    bar->addWidget(m_page);
    m_pageCount = new QLabel(bar);
    bar->addWidget(m_pageCount);
    act("nextPageAction", QStringLiteral("下一页"), [this] { showPage(m_preview->currentPage() + 1); });
    act("lastPageAction", QStringLiteral("末页"), [this] { showPage(m_preview->pageCount()); });
    bar->addSeparator();
    act("closeAction", QStringLiteral("退出"), &QDialog::reject);

    m_notice = new QLabel(m_request.notice, this);
    m_notice->setObjectName(QStringLiteral("notice"));
    m_notice->setWordWrap(true);
    m_notice->setStyleSheet(QStringLiteral("color: #c00000"));
    m_notice->setVisible(!m_request.notice.isEmpty());
    layout->addWidget(m_notice);
    layout->addWidget(m_preview, 1);

    connect(m_preview, &QPrintPreviewWidget::paintRequested, this, &ReportPreviewDialog::render);
    connect(m_preview, &QPrintPreviewWidget::previewChanged, this, &ReportPreviewDialog::pagesChanged);
    connect(m_page, &QSpinBox::valueChanged, this, &ReportPreviewDialog::showPage);
    FormKit::resizeWithinScreen(this, QSize(1000, 760));
    m_preview->updatePreview();
    m_preview->fitToWidth();
}

void ReportPreviewDialog::render(QPrinter* printer)
{
    m_leftOut = m_request.render ? m_request.render(printer) : QStringList();
    // What the pages leave out is told with the request's own notice.
    QStringList lines;
    if (!m_request.notice.isEmpty())
        lines << m_request.notice;
    lines << m_leftOut;
    m_notice->setText(lines.join(QLatin1Char('\n')));
    m_notice->setVisible(!lines.isEmpty());
}

void ReportPreviewDialog::pagesChanged()
{
    const QSignalBlocker block(m_page);
    m_page->setMaximum(qMax(1, m_preview->pageCount()));
    m_page->setValue(m_preview->currentPage());
    m_pageCount->setText(QStringLiteral(" / %1 ").arg(m_preview->pageCount()));
}

// The preview tells of a page change only when scrolling lands on another
// page, not when it is told to go there: the box is set here for each move.
void ReportPreviewDialog::showPage(int page)
{
    m_preview->setCurrentPage(page);
    pagesChanged();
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

namespace {

// Whether the bytes are a PDF that was written to its end: the trailer's
// cross-reference table is where it says, and every object it lists starts
// where it lists it. A scratch file cut short (a full temporary folder) fails.
bool isWholePdf(const QByteArray& pdf)
{
    if (!pdf.startsWith("%PDF-") || !pdf.trimmed().endsWith("%%EOF"))
        return false;
    const qsizetype start = pdf.lastIndexOf("startxref");
    if (start < 0)
        return false;
    bool ok = false;
    const qint64 xref = pdf.mid(start + 9, 24).trimmed().split('\n').value(0).trimmed().toLongLong(&ok);
    if (!ok || xref <= 0 || xref >= start || pdf.mid(xref, 4) != "xref")
        return false;
    // "xref\n0 N\n" and N entries "oooooooooo ggggg n \n" of 20 bytes.
    const qsizetype firstLine = pdf.indexOf('\n', xref) + 1;
    const qsizetype secondLine = pdf.indexOf('\n', firstLine) + 1;
    if (firstLine <= 0 || secondLine <= 0)
        return false;
    const QList<QByteArray> range = pdf.mid(firstLine, secondLine - firstLine).trimmed().split(' ');
    const qint64 first = range.value(0).toLongLong(&ok);
    bool countOk = false;
    const qint64 count = range.value(1).toLongLong(&countOk);
    if (!ok || !countOk || count <= 0 || secondLine + count * 20 > start)
        return false;
    for (qint64 i = 0; i < count; ++i) {
        const QByteArray entry = pdf.mid(secondLine + i * 20, 20);
        if (entry.at(17) != 'n')
            continue;
        const qint64 at = entry.left(10).toLongLong(&ok);
        const QByteArray obj = QByteArray::number(first + i) + " 0 obj";
        if (!ok || at <= 0 || at >= xref || pdf.mid(at, obj.size()) != obj)
            return false;
    }
    return true;
}

} // namespace

bool ReportPreviewDialog::savePdf(const QString& path, QString* error)
{
    // Drawn into a scratch file first: the file under its name is replaced
    // only by a whole PDF. Qt's PDF writer does not report a failed write
    // (a full temporary folder), so what it left is checked before use.
    auto fail = [&](const QString& cause) {
        if (error)
            *error = fileSaveMessage(path, cause);
        return false;
    };
    // A temporary folder that is not there has no path (and a scratch folder
    // would go to the root).
    const QString temp = QDir::tempPath();
    if (temp.isEmpty())
        return fail(QStringLiteral("临时文件夹“%1”不存在，无法生成 PDF").arg(qEnvironmentVariable("TMPDIR")));
    QTemporaryDir scratch(QDir(temp).filePath(QStringLiteral("velnaro-XXXXXX")));
    if (!scratch.isValid())
        return fail(QStringLiteral("无法在临时文件夹“%1”中生成 PDF").arg(QDir::toNativeSeparators(temp)));
    const QString drawn = scratch.filePath(QStringLiteral("report.pdf"));
    bool drawnOk = true;
    {
        QPrinter pdf(QPrinter::HighResolution);
        pdf.setOutputFormat(QPrinter::PdfFormat);
        pdf.setOutputFileName(drawn);
        pdf.setPageLayout(m_printer.pageLayout());
        render(&pdf);
        drawnOk = pdf.printerState() != QPrinter::Error && pdf.printerState() != QPrinter::Aborted;
    }
    QFile file(drawn);
    if (!drawnOk || !file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("无法生成 PDF"));
    const QByteArray bytes = file.readAll();
    if (bytes.size() != file.size() || file.error() != QFileDevice::NoError || !isWholePdf(bytes))
        return fail(QStringLiteral("临时文件夹“%1”中的 PDF 没有写完整（可能是磁盘空间不足），原来的文件没有改动")
                        .arg(QDir::toNativeSeparators(temp)));
    return saveWholeFile(path, bytes, error);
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
    QStringList saved{QStringLiteral("已保存到“%1”").arg(path)};
    ui().hint((saved << m_leftOut).join(QLatin1Char('\n')));
}

void ReportPreviewDialog::saveXlsAs()
{
    if (!m_request.saveXls)
        return;
    const QString path = askPath(QStringLiteral("导出Excel"), QStringLiteral("xls"), QStringLiteral("Excel 文档 (*.xls)"));
    if (path.isEmpty())
        return;
    int cut = 0;
    try {
        cut = m_request.saveXls(path);
    } catch (const ExportError& e) {
        ui().error(e.text());
        return;
    }
    QString saved = QStringLiteral("已保存到“%1”").arg(path);
    if (cut > 0)
        saved += QStringLiteral("（其中 %1 个单元格的内容被截断或含无法保存的字符）").arg(cut);
    ui().hint(saved);
    // The workbook is opened for the user, where a desktop can open it.
    ui().openPath(path);
}

// Beside the dialog, so that the services need not know it.
void QtUiServices::reportPreview(QWidget* parent, const ReportPreviewRequest& request)
{
    ReportPreviewDialog preview(request, parent);
    preview.exec();
}
