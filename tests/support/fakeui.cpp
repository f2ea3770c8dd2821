/*
 * Implements the test double for the program's UI services. Each call records what the code under
 * test asked for in public members. Answers come from queues that the test fills beforehand: each
 * call takes the front item, and an empty queue gives No, Cancel or an empty path. Print and
 * report previews are always recorded, but they are drawn through a real QPrinter only when
 * printPdf names a file.
 */
#include "fakeui.h"
#include <QPageSize>
#include <QPrinter>

void FakeUi::show(Box kind, const QString& text, const QString& caption)
{
    // An empty caption is stored as the caption captionFor gives for the kind, so tests compare
    // the caption the user would actually see.
    shown.push_back({kind, caption.isEmpty() ? captionFor(kind) : caption, text});
}

bool FakeUi::ask(const QString& text, const QString& caption, Box, Default defaultButton)
{
    // Caption and text are joined as "caption|text", so one string check covers both.
    asked << caption + QLatin1Char('|') + text;
    askedDefaults.push_back(defaultButton);
    if (answers.empty())
        return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

bool FakeUi::askOkCancel(const QString& text, const QString& caption, Box icon)
{
    return ask(text, caption, icon);
}

QString FakeUi::saveFileName(QWidget*, const QString&, const QString&, const QString&, QString* selectedFilter)
{
    // Each save call takes one filter, if there is one, whether or not a file answer follows, so
    // tests that use filters should queue filters and files in pairs.
    if (!filters.empty()) {
        if (selectedFilter)
            *selectedFilter = filters.front();
        filters.pop_front();
    }
    if (files.empty())
        return {};
    const QString f = files.front();
    files.pop_front();
    return f;
}

QString FakeUi::openFileName(QWidget*, const QString&, const QString&, const QString&)
{
    if (files.empty())
        return {};
    const QString f = files.front();
    files.pop_front();
    return f;
}

bool FakeUi::openPath(const QString& path)
{
    opened << path;
    return !openFails;
}

int FakeUi::runModal(QDialog* dialog)
{
    // Without onModal the dialog is never shown and the result is Rejected, as if the user had
    // cancelled it.
    if (!onModal)
        return QDialog::Rejected;
    // The dialog is visible while onModal runs, so the callback can inspect and click its widgets;
    // it is hidden again afterwards.
    dialog->show();
    const int r = onModal(dialog);
    dialog->hide();
    return r;
}

QStringList FakeUi::texts() const
{
    QStringList out;
    for (const Shown& s : shown)
        out << s.text;
    return out;
}

void FakeUi::printPreview(QWidget*, const QString& caption, QPageLayout::Orientation orientation,
                          const std::function<void(QPrinter*)>& render)
{
    previews.push_back({caption, orientation});
    renderPdf(orientation, render);
}

void FakeUi::reportPreview(QWidget*, const ReportPreviewRequest& request)
{
    reports.push_back(request);
    // Cleared first, so a report that is not rendered (printPdf empty) leaves an empty list rather
    // than the previous report's.
    reportLeftOut.clear();
    // The lambda holds request by reference, which works because renderPdf runs it before
    // returning.
    renderPdf(request.orientation, [this, &request](QPrinter* p) { reportLeftOut = request.render(p); });
}

void FakeUi::renderPdf(QPageLayout::Orientation orientation, const std::function<void(QPrinter*)>& render)
{
    // With no printPdf the render callback never runs, so no drawing code is exercised.
    if (printPdf.isEmpty())
        return;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(printPdf);
    printer.setPageSize(QPageSize(QPageSize::A4));
    printer.setPageOrientation(orientation);
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    render(&printer);
}
