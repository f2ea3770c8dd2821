/*
 * Implements the process-wide UI service: a swappable pointer that defaults to a Qt-backed
 * instance, captions and icons picked from the Box kind, and OK, Yes/No and OK/Cancel boxes
 * parented to the top modal or active window. File dialogs all come from one factory. It forces
 * Qt's own dialog, names file kinds in Chinese through an icon provider, rewrites the size and
 * date columns through a proxy model, then widens the columns to fit those texts. Opening a path
 * uses xdg-open with the user's environment on Unix and QDesktopServices elsewhere.
 */
#include "platform/uiservices.h"
#include "platform/base/localzone.h"
#include "platform/formkit.h"
#include <QFileIconProvider>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QIdentityProxyModel>
#include <QProcess>
#include <QTreeView>
#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPushButton>
#include <QUrl>

namespace {
QtUiServices g_defaultUi;
UiServices* g_ui = &g_defaultUi;
// Empty until setAppTitle runs, so Plain and Stop boxes shown before then get an empty caption.
QString g_title;
}

UiServices& ui() { return *g_ui; }
// A null argument reinstalls the built-in Qt instance, so ui() always has an object to return;
// nothing here deletes the object being replaced.
void setUi(UiServices* services) { g_ui = services ? services : &g_defaultUi; }
QString appTitle() { return g_title; }
void setAppTitle(const QString& title) { g_title = title; }

// Hint, Ask, System and Error get fixed captions; Plain, Stop and any value outside the enum fall
// through to the application title.
QString UiServices::captionFor(Box kind)
{
    switch (kind) {
    case Box::Hint: return QStringLiteral("提示");
    case Box::Ask: return QStringLiteral("询问");
    case Box::System: return QStringLiteral("系统");
    case Box::Error: return QStringLiteral("错误");
    case Box::Plain:
    case Box::Stop: break;
    }
    return appTitle();
}

// Both an ASCII period and U+3002, the ideographic full stop, count as an ending, so text already
// ending in "。" is left alone; "abc" becomes "abc.".
QString UiServices::withFullStop(const QString& text)
{
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x3002)))
        return text;
    return text + QLatin1Char('.');
}

void UiServices::openOrSayWhere(const QString& path, const QString& what)
{
    const QString shown = QDir::toNativeSeparators(path);
    // Existence is checked first, so a missing file tells where it should be instead of reaching
    // an opener; both texts show the path with native separators.
    if (!QFileInfo::exists(path))
        hint(QStringLiteral("找不到%1，它应在：\n%2").arg(what, shown));
    else if (!openPath(path))
        hint(QStringLiteral("无法打开%1，请在文件管理器中打开：\n%2").arg(what, shown));
}

// The window a box belongs to: the modal dialog on top (a login dialog is
// modal but need not be the active window), else the active window. A box
// parented there is shown above it, never behind.
static QWidget* boxParent()
{
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    return QApplication::activeWindow();
}

// Error and Stop share the critical icon; the return after the switch covers values outside the
// enum.
static QMessageBox::Icon iconFor(UiServices::Box kind)
{
    switch (kind) {
    case UiServices::Box::Plain: return QMessageBox::NoIcon;
    case UiServices::Box::Hint: return QMessageBox::Information;
    case UiServices::Box::Ask: return QMessageBox::Question;
    case UiServices::Box::System: return QMessageBox::Warning;
    case UiServices::Box::Error:
    case UiServices::Box::Stop: return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

void QtUiServices::show(Box kind, const QString& text, const QString& caption)
{
    // An explicit caption wins; an empty one falls back to captionFor(kind). There is only one
    // button, so exec returns after OK or after the box is closed.
    QMessageBox box(iconFor(kind), caption.isEmpty() ? captionFor(kind) : caption, text,
                    QMessageBox::NoButton, boxParent());
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

bool QtUiServices::ask(const QString& text, const QString& caption, Box icon, Default defaultButton)
{
    // Unlike show, the caption is used as given, with no captionFor fallback.
    QMessageBox box(iconFor(icon), caption, text, QMessageBox::NoButton, boxParent());
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box.setDefaultButton(defaultButton == Default::No ? no : yes);
    // Escape and closing the box both count as No, so any way out other than pressing Yes returns
    // false.
    box.setEscapeButton(no);
    box.exec();
    return box.clickedButton() == yes;
}

bool QtUiServices::askOkCancel(const QString& text, const QString& caption, Box icon)
{
    QMessageBox box(iconFor(icon), caption, text, QMessageBox::NoButton, boxParent());
    QPushButton* ok = box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    QPushButton* cancel = box.addButton(QStringLiteral("取消"), QMessageBox::RejectRole);
    box.setDefaultButton(ok);
    // Escape counts as Cancel; any way out other than OK returns false.
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

namespace {

// Kinds of file by extension, as a Chinese desktop names them: the system's
// own names come in the language the program runs in, which is not the
// user's.
const struct {
    // Lower case and without the dot, because type() compares it with info.suffix().toLower().
    const char* suffix;
    const char* name;
} kFileKinds[] = {
    {"xls", "Excel 工作表"},  {"xlsx", "Excel 工作表"},  {"csv", "逗号分隔值文件"}, {"txt", "文本文档"},
    {"htm", "HTML 文档"},    {"html", "HTML 文档"},     {"rtf", "RTF 文档"},      {"pdf", "PDF 文档"},
    {"db", "数据库文件"},     {"ini", "配置设置"},        {"png", "PNG 图片"},      {"jpg", "JPEG 图片"},
    {"jpeg", "JPEG 图片"},   {"bmp", "BMP 图片"},
};

// Used only for the type() text that the dialog's Type column shows.
class ChineseFileKinds : public QFileIconProvider {
public:
    // Called from the file list's gatherer thread too: reads nothing shared.
    QString type(const QFileInfo& info) const override
    {
        if (info.isDir())
            return QStringLiteral("文件夹");
        const QString suffix = info.suffix().toLower();
        for (const auto& k : kFileKinds) {
            if (suffix == QLatin1String(k.suffix))
                return QString::fromUtf8(k.name);
        }
        // An unknown suffix is upper-cased, so "data.dat" shows "DAT 文件"; suffix() takes the part
        // after the last dot, so "a.tar.gz" matches against "gz".
        return suffix.isEmpty() ? QStringLiteral("文件") : suffix.toUpper() + QStringLiteral(" 文件");
    }
};

// The file list's size and time columns in Chinese, times in the user's zone
// (the program's own local time is UTC).
class FileListTexts : public QIdentityProxyModel {
public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant data(const QModelIndex& index, int role) const override
    {
        const auto* files = qobject_cast<const QFileSystemModel*>(sourceModel());
        // When the source is not a QFileSystemModel the cast yields null and every role passes
        // through unchanged.
        if (role != Qt::DisplayRole || !files || (index.column() != 1 && index.column() != 3))
            return QIdentityProxyModel::data(index, role);
        const QModelIndex source = mapToSource(index);
        if (index.column() == 1)
            return files->isDir(source) ? QString() : fileSizeText(files->size(source));
        const QDateTime modified = files->lastModified(source);
        if (!modified.isValid())
            return QString();
        // Converted through UTC into realLocalZone(), so the time is the user's and not the
        // program's; month and day are unpadded, while hours are 24-hour and zero-padded.
        return modified.toUTC().toTimeZone(realLocalZone()).toString(QStringLiteral("yyyy/M/d HH:mm"));
    }
};

void fitFileColumns(QFileDialog* dialog)
{
    // Finds the dialog's internal list by its object name; without it the columns are left as Qt
    // set them.
    auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
    if (!list)
        return;
    const QFontMetrics fm(list->font());
    // Each measured column gets three digit widths of slack.
    const int pad = 3 * fm.horizontalAdvance(QLatin1Char('0'));
    QString widestKind;
    // Picks the widest name as drawn in this font, not the longest string, since CJK and Latin
    // characters differ in width.
    for (const auto& k : kFileKinds) {
        if (fm.horizontalAdvance(QString::fromUtf8(k.name)) > fm.horizontalAdvance(widestKind))
            widestKind = QString::fromUtf8(k.name);
    }
    QHeaderView* header = list->header();
    header->resizeSection(1, fm.horizontalAdvance(QStringLiteral("999.99 MB")) + pad);
    header->resizeSection(2, fm.horizontalAdvance(widestKind) + pad);
    header->resizeSection(3, fm.horizontalAdvance(QStringLiteral("2026/12/28 23:59")) + pad);
    // The name column is at least twice the date column and never narrower than it already was.
    header->resizeSection(0, qMax(header->sectionSize(0), 2 * header->sectionSize(3)));
}

} // namespace

QString fileSizeText(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 字节").arg(bytes);
    static const char* const units[] = {"KB", "MB", "GB", "TB"};
    double size = double(bytes) / 1024;
    int unit = 0;
    // unit < 3 keeps the index inside units[].
    while (size >= 1024 && unit < 3) {
        size /= 1024;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QString::number(size, 'f', 2), QLatin1String(units[unit]));
}

std::unique_ptr<QFileDialog> newFileDialog(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter)
{
    // The dialog keeps only a pointer to the provider, so it must outlive every dialog; a static
    // does that, and it holds no state to share.
    static ChineseFileKinds kinds;
    auto dialog = std::make_unique<QFileDialog>(parent, caption);
    // Qt's own dialog on every desktop, so that the columns below are its.
    dialog->setOption(QFileDialog::DontUseNativeDialog);
    dialog->setIconProvider(&kinds);
    // Parented to the dialog, so the proxy is deleted with it.
    dialog->setProxyModel(new FileListTexts(dialog.get()));
    dialog->setNameFilter(filter);
    // An empty dir keeps Qt's default start folder. Anything that is not an existing folder is
    // taken as a file: "/x/report.xls" opens "/x" with "report.xls" preselected.
    if (!dir.isEmpty()) {
        const QFileInfo start(dir);
        if (start.isDir()) {
            dialog->setDirectory(dir);
        } else {
            dialog->setDirectory(start.absolutePath());
            dialog->selectFile(start.fileName());
        }
    }
    dialog->setViewMode(QFileDialog::Detail);
    // Resized before the columns are fitted, because fitFileColumns reads the name column's
    // current width.
    FormKit::resizeWithinScreen(dialog.get(), QSize(860, 520));
    fitFileColumns(dialog.get());
    return dialog;
}

QString QtUiServices::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter, QString* selectedFilter)
{
    // With no parent the dialog goes under boxParent(), so it stacks above any open modal.
    auto dialog = newFileDialog(parent ? parent : boxParent(), caption, dir, filter);
    dialog->setAcceptMode(QFileDialog::AcceptSave);
    dialog->setFileMode(QFileDialog::AnyFile);
    // The callers ask about overwriting themselves.
    dialog->setOption(QFileDialog::DontConfirmOverwrite);
    // An incoming filter is preselected. It is written back only on accept, so after a cancel the
    // caller's value is unchanged.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog->selectNameFilter(*selectedFilter);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog->selectedNameFilter();
    // value(0) yields an empty string when nothing is selected, the same result as a cancel.
    return dialog->selectedFiles().value(0);
}

QString QtUiServices::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter)
{
    auto dialog = newFileDialog(parent ? parent : boxParent(), caption, dir, filter);
    dialog->setAcceptMode(QFileDialog::AcceptOpen);
    dialog->setFileMode(QFileDialog::ExistingFile);
    if (dialog->exec() != QDialog::Accepted)
        return {};
    return dialog->selectedFiles().value(0);
}

bool QtUiServices::openPath(const QString& path)
{
#ifdef Q_OS_UNIX
    // Started with the user's environment: the program's own runs in UTC.
    QProcess opener;
    opener.setProgram(QStringLiteral("xdg-open"));
    opener.setArguments({QFileInfo(path).absoluteFilePath()});
    opener.setProcessEnvironment(userEnvironment());
    // True once xdg-open has started, whether or not it manages to open the path. openOrSayWhere's
    // second message therefore appears only when the launch itself fails.
    return opener.startDetached();
#else
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
#endif
}

int QtUiServices::runModal(QDialog* dialog)
{
    return dialog->exec();
}

void QtUiServices::printPreview(QWidget* parent, const QString& caption, QPageLayout::Orientation orientation,
                                const std::function<void(QPrinter*)>& render)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(orientation);
    // HighResolution printing with 10 mm margins on every side.
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(caption);
    // render is captured by reference. That holds up because exec() blocks until the preview
    // closes, and every paintRequested arrives before then.
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&render](QPrinter* p) { render(p); });
    preview.exec();
}

