#pragma once
#include "uiservices.h"
#include <QDialog>
#include <QPrinter>

class QLabel;
class QPrintPreviewWidget;
class QSpinBox;

// Draws a filled report (HTML for Qt's rich-text engine) on the printer,
// page after page, with the page numbers at the foot.
void printReportHtml(QPrinter* printer, const QString& html);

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
