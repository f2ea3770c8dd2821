#include "platform/uiservices.h"
#include "platform/reportpreview.h"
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
QString g_title;
}

UiServices& ui() { return *g_ui; }
void setUi(UiServices* services) { g_ui = services ? services : &g_defaultUi; }
QString appTitle() { return g_title; }
void setAppTitle(const QString& title) { g_title = title; }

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

QString UiServices::withFullStop(const QString& text)
{
    if (text.endsWith(QLatin1Char('.')) || text.endsWith(QChar(0x3002)))
        return text;
    return text + QLatin1Char('.');
}

void UiServices::openOrSayWhere(const QString& path, const QString& what)
{
    const QString shown = QDir::toNativeSeparators(path);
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
    QMessageBox box(iconFor(kind), caption.isEmpty() ? captionFor(kind) : caption, text,
                    QMessageBox::NoButton, boxParent());
    box.addButton(QStringLiteral("确定"), QMessageBox::AcceptRole);
    box.exec();
}

bool QtUiServices::ask(const QString& text, const QString& caption, Box icon, Default defaultButton)
{
    QMessageBox box(iconFor(icon), caption, text, QMessageBox::NoButton, boxParent());
    QPushButton* yes = box.addButton(QStringLiteral("是"), QMessageBox::YesRole);
    QPushButton* no = box.addButton(QStringLiteral("否"), QMessageBox::NoRole);
    box.setDefaultButton(defaultButton == Default::No ? no : yes);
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
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == ok;
}

QString QtUiServices::saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter, QString* selectedFilter)
{
    // The callers ask about overwriting themselves.
    return QFileDialog::getSaveFileName(parent ? parent : boxParent(), caption, dir, filter, selectedFilter,
                                        QFileDialog::DontConfirmOverwrite);
}

QString QtUiServices::openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                   const QString& filter)
{
    return QFileDialog::getOpenFileName(parent ? parent : boxParent(), caption, dir, filter);
}

bool QtUiServices::openPath(const QString& path)
{
    return QDesktopServices::openUrl(QUrl::fromLocalFile(path));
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
    printer.setPageMargins(QMarginsF(10, 10, 10, 10), QPageLayout::Millimeter);
    QPrintPreviewDialog preview(&printer, parent);
    preview.setWindowTitle(caption);
    QObject::connect(&preview, &QPrintPreviewDialog::paintRequested, &preview, [&render](QPrinter* p) { render(p); });
    preview.exec();
}

void QtUiServices::reportPreview(QWidget* parent, const ReportPreviewRequest& request)
{
    ReportPreviewDialog preview(request, parent);
    preview.exec();
}
