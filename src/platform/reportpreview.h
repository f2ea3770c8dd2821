#pragma once
#include "platform/uiservices.h"
#include <QDialog>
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
// kMaxTotalBytes, and it may decode to at most kMaxDecodedMiB. What is refused
// shows as nothing (Qt would otherwise open the file itself).
class ReportDocument : public QTextDocument {
    Q_OBJECT
public:
    static constexpr qint64 kMaxPictureBytes = 4 * 1024 * 1024;
    static constexpr qint64 kMaxTotalBytes = 16 * 1024 * 1024;
    static constexpr int kMaxDecodedMiB = 64;

    // pictureDir: the report folder; empty: no pictures at all.
    explicit ReportDocument(const QString& pictureDir, QObject* parent = nullptr);

    // Lays out the html afresh, with the pictures' allowance renewed. Table
    // cells holding a date, a number or a code are never broken over lines.
    void setReportHtml(const QString& html);

    // Invokable: the copy QTextDocument::print lays out asks its parent, this.
    Q_INVOKABLE QVariant loadResource(int type, const QUrl& name) override;

private:
    QVariant picture(const QUrl& name);
    void keepFiguresWhole();

    QString m_dir;        // canonical, empty: none
    qint64 m_read = 0;    // bytes of pictures read so far
};

// Draws a filled report (HTML for Qt's rich-text engine) on the printer,
// page after page, with the page numbers at the foot; pictures come from
// pictureDir only (see ReportDocument).
void printReportHtml(QPrinter* printer, const QString& html, const QString& pictureDir = {});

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

    ReportPreviewRequest m_request;
    QPrinter m_printer{QPrinter::HighResolution};
    QPrintPreviewWidget* m_preview = nullptr;
    QSpinBox* m_page = nullptr;
    QLabel* m_pageCount = nullptr;
};
