#include "finance/statementprintactions.h"
#include "finance/data/statementprint.h"
#include "data/datamodule.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "platform/reportpreview.h"
#include "data/settings.h"
#include "platform/base/clock.h"
#include "finance/statementprintdesigner.h"
#include "finance/statementpreview.h"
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
