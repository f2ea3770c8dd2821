#pragma once
#include "platform/uiservices.h"
#include <QDialog>
#include <QStringList>
#include <deque>
#include <functional>
#include <vector>

// Records every box and answers questions from a queue; never blocks.
class FakeUi : public UiServices {
public:
    struct Shown {
        Box kind;
        QString caption;
        QString text;
    };

    FakeUi() { setUi(this); }
    ~FakeUi() override { setUi(nullptr); }

    void show(Box kind, const QString& text, const QString& caption = {}) override;
    bool ask(const QString& text, const QString& caption, Box icon = Box::Ask,
             Default defaultButton = Default::Yes) override;
    // Recorded in asked and answered from answers like ask(): true is OK.
    bool askOkCancel(const QString& text, const QString& caption, Box icon = Box::Hint) override;
    QString saveFileName(QWidget*, const QString&, const QString&, const QString&, QString* selectedFilter) override;
    QString openFileName(QWidget*, const QString&, const QString&, const QString&) override;
    bool openPath(const QString& path) override;
    int runModal(QDialog* dialog) override;
    void printPreview(QWidget* parent, const QString& caption, QPageLayout::Orientation orientation,
                      const std::function<void(QPrinter*)>& render) override;
    // Kept in reports; with printPdf set its pages are rendered there too.
    void reportPreview(QWidget* parent, const ReportPreviewRequest& request) override;

    std::vector<Shown> shown;
    QStringList asked;
    std::vector<Default> askedDefaults;   // beside asked: the button Enter would press
    std::deque<bool> answers;       // ask() and askOkCancel(); empty: answer No / Cancel
    std::deque<QString> files;      // file dialog answers; empty: cancelled
    std::deque<QString> filters;    // selected filter for each save answer
    QStringList opened;
    bool openFails = false;         // openPath() answers as a desktop without a viewer
    // Called for each modal dialog; returns its result. Default: rejected.
    std::function<int(QDialog*)> onModal;
    // Each print preview's caption and orientation; with printPdf set its
    // pages are rendered to that PDF file (A4, 10 mm margins).
    struct Preview {
        QString caption;
        QPageLayout::Orientation orientation;
    };
    std::vector<Preview> previews;
    QString printPdf;
    std::vector<ReportPreviewRequest> reports;
    QStringList reportLeftOut;   // what the last report rendered left out

    QStringList texts() const;
    QString lastText() const { return shown.empty() ? QString() : shown.back().text; }
    void clear() { shown.clear(); asked.clear(); askedDefaults.clear(); opened.clear(); }

private:
    void renderPdf(QPageLayout::Orientation orientation, const std::function<void(QPrinter*)>& render);
};
