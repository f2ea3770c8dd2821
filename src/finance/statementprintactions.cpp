#include "finance/statementprintactions.h"
#include "finance/data/statementprint.h"
#include "data/datamodule.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "platform/reportpreview.h"
#include "data/settings.h"
#include "platform/base/clock.h"
#include "finance/statementprintdesigner.h"
#include "platform/uiservices.h"

namespace {

// Fills the print tables and reads them back for the report; false when the
// fill found nothing to print or failed (the guard has told why).
template <typename Fill> bool fillPrint(Fill&& fill, Report::Data* data)
{
    bool printed = false;
    guarded([&] {
        WaitCursor wait;
        printed = fill(dbhouse().local());
        if (printed)
            *data = StatementPrint::reportData(dbhouse().local());
    });
    return printed;
}

// The clock's day, the signed-in operator and the own company's settings.
PrintStamp currentStamp()
{
    PrintStamp s;
    s.today = appClock().today();
    s.operatorName = programValues().OperatorName;
    s.companyName = Global().value(QStringLiteral("s_gsmc"));
    s.companyPhone = Global().value(QStringLiteral("s_gsdh"));
    s.companyAddress = Global().value(QStringLiteral("s_gsdz"));
    return s;
}

} // namespace

void showStatementPreview(QWidget* parent, const Report::Data& data, const Report::Loaded& templ)
{
    // The designer's unsaved source is checked here as a file is when read.
    const QString refused = Report::refusal(templ.text);
    const Report::Filled filled = Report::fill(refused.isEmpty() ? templ.text : StatementPrint::defaultTemplate(), data);
    QStringList notice;
    if (!templ.notice.isEmpty())
        notice << templ.notice;
    if (!refused.isEmpty())
        notice << QStringLiteral("报表模板不能使用：%1，本次使用默认模板。").arg(refused);
    notice << filled.problems;

    ReportPreviewRequest request;
    request.caption = QStringLiteral("预览");
    request.orientation = QPageLayout::Landscape;
    request.render = [html = filled.html, pictures = StatementPrint::pictureDir(Global().programDir())](QPrinter* printer) {
        return printReportHtml(printer, html, pictures);
    };
    request.notice = notice.join(QLatin1Char('\n'));
    request.fileName = QStringLiteral("对账单");
    request.saveXls = [data](const QString& path) { return StatementPrint::writeWorkbook(data, path); };
    ui().reportPreview(parent, request);
}

void printSingleStatement(QWidget* parent)
{
    Report::Data data;
    const PrintStamp stamp = currentStamp();
    if (!fillPrint([&](QSqlDatabase local) { return StatementPrint::fillSingle(local, stamp); }, &data))
        return;
    showStatementPreview(parent, data, StatementPrint::loadTemplate(Global().programDir()));
}

void printBatchStatement(const QString& partnerNo, QWidget* parent)
{
    Report::Data data;
    const PrintStamp stamp = currentStamp();
    if (!fillPrint([&](QSqlDatabase local) { return StatementPrint::fillBatch(local, partnerNo, stamp); }, &data))
        return;
    showStatementPreview(parent, data, StatementPrint::loadTemplate(Global().programDir()));
}

void designStatementTemplate(QWidget* parent)
{
    // The designer shows whatever the print tables hold from the last print.
    Report::Data data;
    if (!guarded([&] { data = StatementPrint::reportData(dbhouse().local()); }))
        return;
    StatementTemplateEditor editor(Global().programDir(), data, parent);
    ui().runModal(&editor);
}
