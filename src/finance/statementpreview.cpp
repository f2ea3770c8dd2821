/*
 * Shows the print preview of filled statement data under a template, falling back to the built-in
 * template when the given one is refused. Notices are gathered in this order: the template load
 * notice, the refusal, then the fill problems. The request's render and workbook callbacks carry
 * their own copies of the HTML and the data.
 */
#include "finance/statementpreview.h"
#include "finance/data/statementprint.h"
#include "data/settings.h"
#include "platform/reportpreview.h"
#include "platform/uiservices.h"

void showStatementPreview(QWidget* parent, const Report::Data& data, const Report::Loaded& templ)
{
    // The designer's unsaved source is checked here as a file is when read.
    const QString refused = Report::refusal(templ.text);
    // A refused template never reaches fill; the default template is filled with the same data
    // instead.
    const Report::Filled filled = Report::fill(refused.isEmpty() ? templ.text : StatementPrint::defaultTemplate(), data);
    QStringList notice;
    if (!templ.notice.isEmpty())
        notice << templ.notice;
    if (!refused.isEmpty())
        notice << QStringLiteral("报表模板不能使用：%1，本次使用默认模板。").arg(refused);
    notice << filled.problems;

    ReportPreviewRequest request;
    request.caption = QStringLiteral("预览");
    request.orientation = kStatementPaper;
    // The lambda captures the filled HTML and the picture folder by value, so printing from the
    // preview can still run after this function has returned.
    request.render = [html = filled.html, pictures = StatementPrint::pictureDir(Global().programDir())](QPrinter* printer) {
        return printReportHtml(printer, html, pictures);
    };
    request.notice = notice.join(QLatin1Char('\n'));
    request.fileName = QStringLiteral("对账单");
    request.saveXls = [data](const QString& path) { return StatementPrint::writeWorkbook(data, path); };
    ui().reportPreview(parent, request);
}
