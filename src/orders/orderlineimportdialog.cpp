/*
 * Runs an order-line import for an editor: checks that the required header fields are filled, asks
 * for a workbook file, then reads it and hands its rows to importOrderLineRows. The rows go in
 * with the header built for the line kind, today's date and a progress callback bound to the
 * editor's pgg1 bar. A failure once the file is chosen is handled within guarded, so the function
 * returns true whenever the header checks pass.
 */
#include "orders/orderlineimportdialog.h"
#include "data/datamodule.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "orders/data/orderlineimport.h"
#include "data/settings.h"
#include "platform/uiservices.h"
#include "platform/base/clock.h"
#include "platform/base/workbook.h"
#include <QProgressBar>
#include <QWidget>

namespace {

// Tested in this order, for emptiness only; the expense import asks for
// the service date and the venue too, although it stores neither.
const char* const kRequired[] = {"drq", "khmc1", "fwdrq", "qbaddr"};

QString successMessage(LineKind kind)
{
    switch (kind) {
    case LineKind::Income: return QStringLiteral("导入收入明细成功");
    case LineKind::Receipt: return QStringLiteral("导入收款明细成功");
    case LineKind::Expense: break;
    }
    return QStringLiteral("导入支出明细成功");
}

// Stops at the first column in kRequired whose text is empty: shows the field's label with the
// message, focuses the editor's child of that object name if one exists, and returns false.
bool headerComplete(const OrderHeaderTexts& order, QWidget* editor)
{
    for (const char* column : kRequired) {
        const OrderHeaderField& f = orderHeaderField(column);
        if (!f.textIn(order).isEmpty())
            continue;
        ui().message(f.labelText() + QStringLiteral("不能为空！"));
        if (QWidget* field = editor ? editor->findChild<QWidget*>(QLatin1String(f.objectName)) : nullptr)
            field->setFocus();
        return false;
    }
    return true;
}

} // namespace

bool importOrderLines(LineKind kind, const OrderHeaderTexts& order, QWidget* parent)
{
    if (!headerComplete(order, parent))
        return false;
    const QString path = ui().openFileName(parent, QString(), Global().programDir(),
                                           QStringLiteral("Excel files (*.xls);;All files (*)"));
    // An empty path means the file dialog was cancelled; true still tells the editor to reload.
    if (path.isEmpty())
        return true;
    QProgressBar* bar = parent ? parent->findChild<QProgressBar*>(QStringLiteral("pgg1")) : nullptr;
    guarded([&] {
        const Workbook book(path);
        const OrderHeader header = orderHeaderForLine(order, kind, LineWrite::New);
        WaitCursor wait;
        try {
            importOrderLineRows(dbhouse().business(), kind, header, book, appClock().today(),
                                FormKit::barProgress(bar));
        } catch (const DbError& e) {
            if (bar)
                bar->setValue(0);
            throw e.withText(QStringLiteral("导入失败，没有导入任何记录：%1").arg(e.text()));
        }
        // The busy cursor is restored before the success message box is shown.
        wait.restore();
        ui().message(successMessage(kind));
        if (bar)
            bar->setValue(0);
    });
    return true;
}
