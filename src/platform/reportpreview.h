#pragma once
#include <future>
#include <map>
#include <QPixmap>
#include "platform/uiservices.h"
#include <QDialog>
#include <QHash>
#include <QImage>
#include <QPrinter>
#include <QTextDocument>

class QLabel;
class QPrintPreviewWidget;
class QSpinBox;

// A document laid out from a report template, which the users write. It reads
// pictures from the program's report folder and nothing else: no other file,
// device, network address, style sheet or resource; a symbolic link that
// leaves the folder and anything but a regular file are refused. A picture
// may have at most kMaxPictureBytes, all pictures of the document together
// kMaxTotalBytes, and all of them decoded at most kMaxDecodedMiB: one budget
// for the whole document, each file read and decoded once however often the
// template names it. What is refused shows as nothing (Qt would otherwise
// open the file itself) and is listed in leftOut(), the same for every view.
class ReportDocument : public QTextDocument {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxTotalBytes = 16 * 1024 * 1024;
    static constexpr int kMaxDecodedMiB = 128;

    // pictureDir: the report folder; empty: no pictures at all.
    explicit ReportDocument(const QString& pictureDir, QObject* parent = nullptr);

    // Lays out the html afresh, with the pictures' allowance renewed. Table
    // cells holding a date, a number or a code are never broken over lines.
    void setReportHtml(const QString& html);
    // Why each picture left out so far was left out, for the user.
    QStringList leftOut() const { return m_leftOut; }

    // Invokable: the copy QTextDocument::print lays out asks its parent, this.
    Q_INVOKABLE QVariant loadResource(int type, const QUrl& name) override;

    // Pictures drawn smaller than they are keep this many dots an inch.
    static constexpr qreal kPrintDpi = 300;
    // At most this many pictures are decoded ahead.
    static constexpr int kMaxAhead = 8;

    ~ReportDocument() override;
    // Reads and decodes the pictures the html draws on another thread while
    // the text is laid out (a print lays out every page before it draws the
    // first); picture() takes them from there, with every limit checked as
    // for a picture read then.
    void decodeAhead();

private:
    QPixmap picture(const QUrl& name);
    QPixmap refuse(const QString& why);
    void keepFiguresWhole();
    // Where each picture is drawn, and the pixels that needs on paper.
    void noteDrawnSizes();
    QSize pixelsNeeded(const QString& real, const QSize& natural) const;
    struct Ahead {
        QByteArray bytes;
        QSize scaledTo;
        QImage image;
    };
    const Ahead* aheadFor(const QString& real);

    QString m_dir;        // canonical, empty: none
    qint64 m_read = 0;    // bytes of pictures read so far
    qint64 m_decoded = 0; // bytes their images take
    QHash<QString, QPixmap> m_pictures;  // canonical path -> its picture, or null when refused
    QHash<QString, QList<QSizeF>> m_drawn; // canonical path -> each size it is drawn at (0: not given)
    QPixmap m_none;
    std::future<std::map<QString, Ahead>> m_ahead;
    std::map<QString, Ahead> m_decodedAhead;
    QStringList m_leftOut;
};

// Draws a filled report (HTML for Qt's rich-text engine) on the printer,
// page after page, with the page numbers at the foot; pictures come from
// pictureDir only (see ReportDocument). Returns the pictures left out.
QStringList printReportHtml(QPrinter* printer, const QString& html, const QString& pictureDir = {});
// The font reports are printed in, and the paper they are printed on (A4,
// 10 mm margins): a preview on screen lays them out the same way.
QFont reportFont();
QPageLayout reportPageLayout(QPageLayout::Orientation orientation);

// The preview of a report: zoom, page navigation, page set-up, print, and
// copies saved as PDF and (when the request can) as an .xls workbook. Dialogs
// and boxes go through ui(), so tests drive it without blocking.
class ReportPreviewDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreviewDialog(ReportPreviewRequest request, QWidget* parent = nullptr);

    QPrintPreviewWidget* preview() const { return m_preview; }
    QPrinter& printer() { return m_printer; }
    // Writes the pages as they are set up now into a PDF file, whole or not at all.
    bool savePdf(const QString& path, QString* error);

    void print();
    void pageSetup();
    void savePdfAs();
    void saveXlsAs();

private:
    QString askPath(const QString& caption, const QString& suffix, const QString& filter);
    void pagesChanged();
    void showPage(int page);

    void render(QPrinter* printer);

    ReportPreviewRequest m_request;
    QStringList m_leftOut;   // of the last rendering
    QLabel* m_notice = nullptr;
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewWidget* m_preview = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pageCount = nullptr;
};
