#pragma once
#include "platform/base/reporttemplate.h"
#include <QDialog>
#include <QTimer>

class QLabel;
class QListWidget;
class QListWidgetItem;
class QPlainTextEdit;
class QTextBrowser;
class ReportDocument;

// The statement template's editor: the source beside a live preview on the
// print tables' rows, the fields to insert, "保存" (a whole file or none, so a
// failed write keeps the old template) and "恢复默认". The next print reads
// what was saved.
class StatementTemplateEditor : public QDialog {
    Q_OBJECT
public:
    StatementTemplateEditor(const QString& programDir, Report::Data data, QWidget* parent = nullptr);

    QString source() const;
    // Fills the preview with the source as it stands now (also done a moment after each change).
    void refreshPreview();
    // True when the template file now holds the source.
    bool save();
    // The built-in template into the editor, undoable; saved only by "保存".
    void restoreDefault();
    void insertField(QListWidgetItem* item);
    void reject() override;

private:
    void fillFieldList();

    QString m_path;
    Report::Data m_data;
    QListWidget* m_fields = nullptr;
    QPlainTextEdit* m_source = nullptr;
    QTextBrowser* m_preview = nullptr;
    ReportDocument* m_document = nullptr;   // the preview's
    QLabel* m_problems = nullptr;
    QLabel* m_status = nullptr;
    QTimer m_refresh;
};
