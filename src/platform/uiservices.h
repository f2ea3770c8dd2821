#pragma once
#include <memory>
#include <QPageLayout>
#include <QString>
#include <QStringList>
#include <functional>

class QDialog;
class QFileDialog;
class QPrinter;
class QWidget;

// Every message box, file dialog, shell open and modal run goes through here,
// so windows can be driven by tests without anything blocking.
// A report ready to show: what its preview draws and what it can save.
struct ReportPreviewRequest {
    QString caption;
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    // Draws every page, again after a page set-up; returns what the pages
    // leave out (pictures), which the preview tells with the notice.
    std::function<QStringList(QPrinter*)> render;
    QString notice;     // shown above the pages and never printed; empty: none
    QString fileName;   // proposed name of a saved copy, without its suffix
    // Writes the report's rows as an .xls workbook (throws ExportError) and
    // returns how many cells do not hold their text whole; null: none.
    std::function<int(const QString& path)> saveXls;
};

class UiServices {
public:
    // Box kinds of the program. Plain carries the application title and no
    // icon; the others carry their own caption and icon.
    enum class Box {
        Plain,     // application title, OK, no icon
        Hint,      // "提示", information icon
        Ask,       // "询问", question icon, Yes/No
        System,    // "系统", warning icon
        Error,     // "错误", critical icon
        Stop,      // application title, stop icon: an error no handler caught
    };

    // The button of a question that Enter presses.
    enum class Default { Yes, No };

    virtual ~UiServices() = default;

    // Shows a box with an OK button.
    virtual void show(Box kind, const QString& text, const QString& caption = {}) = 0;
    // Shows a Yes/No box; true for Yes.
    virtual bool ask(const QString& text, const QString& caption, Box icon = Box::Ask,
                     Default defaultButton = Default::Yes) = 0;
    // Shows an OK/Cancel box ("确定"/"取消"); true for OK.
    virtual bool askOkCancel(const QString& text, const QString& caption, Box icon = Box::Hint) = 0;

    // Returns an empty string when the user cancels. selectedFilter is in and out.
    virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter, QString* selectedFilter = nullptr) = 0;
    virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                                 const QString& filter) = 0;
    // Opens a folder or document with the desktop's default action; false
    // when the desktop could not.
    virtual bool openPath(const QString& path) = 0;
    // Runs a dialog modally and returns its result code.
    virtual int runModal(QDialog* dialog) = 0;
    // Shows a print preview under the given caption; render draws every page
    // on the printer it is given (again whenever the page set-up changes).
    virtual void printPreview(QWidget* parent, const QString& caption, QPageLayout::Orientation orientation,
                              const std::function<void(QPrinter*)>& render) = 0;
    // Shows a report's preview: zoom, pages, page set-up, print, saved as PDF
    // and, when the request can, as a workbook.
    virtual void reportPreview(QWidget* parent, const ReportPreviewRequest& request) = 0;

    void message(const QString& text) { show(Box::Plain, text); }
    void hint(const QString& text) { show(Box::Hint, text); }
    bool question(const QString& text) { return ask(text, captionFor(Box::Ask)); }
    // A question whose Yes deletes data: "否" is the default, so a stray Enter keeps it.
    bool askDestructive(const QString& text, const QString& caption = captionFor(Box::Ask))
    {
        return ask(text, caption, Box::Ask, Default::No);
    }
    void error(const QString& text) { show(Box::Error, text); }
    // Opens a document or folder the user needs (what: "帮助文件"); when it is
    // missing or the desktop has nothing to open it with, says where it is.
    void openOrSayWhere(const QString& path, const QString& what);
    // The box for an error that ended a handler: title, stop icon, a full stop added.
    void errorBox(const QString& text) { show(Box::Stop, withFullStop(text)); }

    static QString captionFor(Box kind);
    static QString withFullStop(const QString& text);
};

// The process-wide instance. Tests install a fake; the program installs QtUiServices.
UiServices& ui();
void setUi(UiServices* services);

// The application title shown on plain and stop boxes.
QString appTitle();
void setAppTitle(const QString& title);

// A file size as the file dialogs show it: "2 字节", "1.46 KB".
QString fileSizeText(qint64 bytes);
// The save and open dialogs' common form: Chinese sizes and kinds, times in
// the user's zone, columns wide enough for them. dir is a folder or a file.
std::unique_ptr<QFileDialog> newFileDialog(QWidget* parent, const QString& caption, const QString& dir,
                                           const QString& filter);

class QtUiServices : public UiServices {
public:
    void show(Box kind, const QString& text, const QString& caption = {}) override;
    bool ask(const QString& text, const QString& caption, Box icon = Box::Ask,
             Default defaultButton = Default::Yes) override;
    bool askOkCancel(const QString& text, const QString& caption, Box icon = Box::Hint) override;
    QString saveFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter, QString* selectedFilter = nullptr) override;
    QString openFileName(QWidget* parent, const QString& caption, const QString& dir,
                         const QString& filter) override;
    bool openPath(const QString& path) override;
    int runModal(QDialog* dialog) override;
    void printPreview(QWidget* parent, const QString& caption, QPageLayout::Orientation orientation,
                      const std::function<void(QPrinter*)>& render) override;
    void reportPreview(QWidget* parent, const ReportPreviewRequest& request) override;
};
