/*
 * Exports a ListGrid to a file the user names, in one of two ways. ExportGridToXls always writes
 * the typed .xls through writeGridXls, while ExportGridToFile offers the five formats of
 * kFileKinds in the save dialog, maps the filter the user picked back to its entry, and streams
 * GridSheet::of(grid) through writeGridSheet. Both first have the grid load every row and stop on
 * an empty grid. Both show an ExportError in the error box and go no further. On success they
 * report how many cells were not written faithfully and open the file's folder. wireExportAndBack
 * connects a list window's export and back buttons to these steps.
 */
#include "common/gridexport.h"
#include "common/exportwriters.h"
#include "platform/formkit.h"
#include "platform/listgrid.h"
#include "shell/mainwindow.h"
#include "platform/uiservices.h"
#include "platform/base/xlswriter.h"
#include <QApplication>
#include <QFileInfo>
#include <QPushButton>

namespace {

// One save-dialog entry: the filter text the dialog shows and hands back, the writer's format, and
// the extension added to a bare name.
struct FileKind {
    const char* filter;
    ExportFormat format;
    const char* extension;
};

// The first entry is preselected in ExportGridToFile, and the chosen entry is found by exact
// filter text, so each filter must be distinct.
const FileKind kFileKinds[] = {
    {"Excel 文档 (*.xls)", ExportFormat::Xls, "xls"},
    {"Text files (*.txt)", ExportFormat::Text, "txt"},
    {"Comma separated values (*.csv)", ExportFormat::Csv, "csv"},
    {"HTML file (*.htm)", ExportFormat::Html, "htm"},
    {"Word 文档 (*.rtf)", ExportFormat::Rtf, "rtf"},
};

QWidget* dialogParent(const ListGrid& grid, QWidget* parent)
{
    // Without an explicit parent, the dialogs open over the grid's top-level window.
    return parent ? parent : grid.window();
}

QString folderOf(const QString& path)
{
    return QFileInfo(path).absolutePath();
}

// The closing message, saying when the file is not a faithful copy of the grid.
QString doneText(const QString& success, int unfaithfulCells)
{
    if (unfaithfulCells == 0)
        return success;
    // With 3 unfaithful cells, the success text is followed by the bracketed note with 3 in it;
    // with 0 it stands alone.
    return success + QStringLiteral("（其中 %1 个单元格的内容被截断或含无法保存的字符）").arg(unfaithfulCells);
}

} // namespace

QString exportFileFilter()
{
    QStringList entries;
    for (const FileKind& k : kFileKinds)
        entries << QString::fromUtf8(k.filter);
    return entries.join(QStringLiteral(";;"));
}

QString exportFileName(const QString& name, const QString& extension)
{
    // Only the last three characters are compared, with no dot: "report.XLS" with "xls" is kept,
    // while "data.txt" with "htm" becomes "data.txt.htm".
    if (name.right(3).compare(extension, Qt::CaseInsensitive) == 0)
        return name;
    return name + QLatin1Char('.') + extension;
}

void ExportGridToXls(const ListGrid& grid, QWidget* parent)
{
    // Every row must be in memory before writing; a false from loadAll ends the export without a
    // message.
    if (!grid.loadAll())
        return;
    if (grid.isEmpty())
        return;
    QString path = ui().saveFileName(dialogParent(grid, parent), QString(), QString(),
                                     QStringLiteral("Excel files (*.xls)"));
    if (path.isEmpty())
        return;
    // A suffix is added only when the name has none: "out" becomes "out.xls", while "out.dat" is
    // kept as typed.
    if (QFileInfo(path).suffix().isEmpty())
        path += QStringLiteral(".xls");
    int unfaithful = 0;
    try {
        // The wait cursor lives only for the writing, so it is gone before any message box,
        // including when the writer throws.
        WaitCursor wait;
        unfaithful = writeGridXls(grid, path);
    } catch (const ExportError& e) {
        ui().show(UiServices::Box::Error, e.text());
        return;
    }
    ui().message(doneText(QStringLiteral("数据导出完毕！"), unfaithful));
    ui().openPath(folderOf(path));
}

void ExportGridToFile(const ListGrid& grid, QWidget* parent)
{
    if (!grid.loadAll())
        return;
    if (grid.isEmpty()) {
        ui().hint(QStringLiteral("没有可导出的数据"));
        return;
    }
    // filter is passed in and out: it preselects the .xls entry and receives the entry the user
    // picked.
    QString filter = QString::fromUtf8(kFileKinds[0].filter);
    const QString chosen = ui().saveFileName(dialogParent(grid, parent), QString(), QString(), exportFileFilter(),
                                             &filter);
    // A blank or all-space name counts as cancelling the dialog.
    if (chosen.trimmed().isEmpty())
        return;
    const FileKind* kind = nullptr;
    for (const FileKind& k : kFileKinds)
        if (filter == QString::fromUtf8(k.filter))
            kind = &k;
    if (!kind)
        return;
    const QString path = exportFileName(chosen, QString::fromLatin1(kind->extension));
    // The existence check uses the name after the extension rule, so it tests the file that will
    // actually be written.
    if (QFileInfo::exists(path)
        && !ui().askOkCancel(QStringLiteral("文件名已存在，是否覆盖   "), UiServices::captionFor(UiServices::Box::Hint)))
        return;
    int unfaithful = 0;
    try {
        WaitCursor wait;
        // The sheet reads the grid's rows in place, so the grid must not change during this
        // synchronous write.
        unfaithful = writeGridSheet(GridSheet::of(grid), kind->format, path);
    } catch (const ExportError& e) {
        ui().show(UiServices::Box::Error, e.text());
        return;
    }
    ui().hint(doneText(QStringLiteral("导出成功  "), unfaithful));
    ui().openPath(folderOf(path));
}

void wireExportAndBack(QWidget* window, const ListGrid* grid, QPushButton* exportButton, QPushButton* backButton,
                       std::function<bool()> exportable)
{
    // The lambda keeps the raw grid pointer for as long as window lives, so grid must outlive
    // window. An empty exportable counts as agreeing.
    QObject::connect(exportButton, &QPushButton::clicked, window, [window, grid, exportable = std::move(exportable)] {
        if ((!exportable || exportable()) && !grid->isEmpty())
            ExportGridToFile(*grid, window);
    });
    QObject::connect(backButton, &QPushButton::clicked, window, [window] { closeChildWindow(window); });
}
