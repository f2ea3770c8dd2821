/*
 * Edits the statement report template: a field list, the source text and a live preview laid out
 * at printed-page width on the current print-table data. Each change to the source restarts a 300
 * ms single-shot timer, and the preview is rebuilt only when it fires, so fast typing refreshes
 * once. A template that Report::refusal rejects is never laid out. Saving writes the whole file at
 * the template path, and closing asks to save when the source document is marked modified.
 */
#include "finance/statementprintdesigner.h"
#include "finance/data/statementprint.h"
#include "platform/base/filesaver.h"
#include "platform/formkit.h"
#include "platform/reportpreview.h"
#include "finance/statementpreview.h"
#include "platform/uiservices.h"
#include <QAbstractTextDocumentLayout>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSplitter>
#include <QTextBrowser>
#include <QVBoxLayout>

// m_path is worked out once from the program folder; every save writes there.
StatementTemplateEditor::StatementTemplateEditor(const QString& programDir, Report::Data data, QWidget* parent)
    : QDialog(parent), m_path(StatementPrint::templatePath(programDir)), m_data(std::move(data))
{
    setObjectName(QStringLiteral("RMDesigner1"));
    setWindowTitle(QStringLiteral("报表设计"));
    setWindowFlag(Qt::WindowMaximizeButtonHint);

    m_fields = new QListWidget(this);
    m_fields->setObjectName(QStringLiteral("fieldList"));
    fillFieldList();
    m_source = new QPlainTextEdit(this);
    m_source->setObjectName(QStringLiteral("source"));
    m_source->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_source->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_preview = new QTextBrowser(this);
    m_preview->setObjectName(QStringLiteral("livePreview"));
    m_preview->setOpenLinks(false);
    // Laid out as the print lays it out: pictures from the report folder only.
    m_document = new ReportDocument(StatementPrint::pictureDir(programDir), m_preview);
    m_document->setDefaultFont(reportFont());
    m_preview->setDocument(m_document);
    // Lines as wide as the printed page's, however narrow the pane: a wide
    // table would otherwise squeeze its columns to a character a line.
    m_preview->setLineWrapMode(QTextEdit::FixedPixelWidth);
    // Width is the printable rect of the landscape statement page at the browser's own DPI, so the
    // preview wraps where the printed page would.
    m_preview->setLineWrapColumnOrWidth(
        reportPageLayout(kStatementPaper).paintRectPixels(m_preview->logicalDpiX()).width());
    m_problems = new QLabel(this);
    m_problems->setObjectName(QStringLiteral("problems"));
    m_problems->setWordWrap(true);
    m_problems->setStyleSheet(QStringLiteral("color: #c00000"));
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("status"));
    m_status->setWordWrap(true);

    auto* fieldPane = new QWidget(this);
    auto* fieldLayout = new QVBoxLayout(fieldPane);
    fieldLayout->setContentsMargins(0, 0, 0, 0);
    fieldLayout->addWidget(new QLabel(QStringLiteral("字段（双击插入）"), fieldPane));
    fieldLayout->addWidget(m_fields, 1);
    QPushButton* insert = FormKit::button(fieldPane, "insertField", QStringLiteral("插入字段"));
    fieldLayout->addWidget(insert);
    auto* previewPane = new QWidget(this);
    auto* previewLayout = new QVBoxLayout(previewPane);
    previewLayout->setContentsMargins(0, 0, 0, 0);
    previewLayout->addWidget(m_preview, 1);
    previewLayout->addWidget(m_problems);

    auto* split = new QSplitter(this);
    split->addWidget(fieldPane);
    split->addWidget(m_source);
    split->addWidget(previewPane);
    // Source and preview share the extra width equally; the field pane keeps its natural width.
    split->setStretchFactor(1, 3);
    split->setStretchFactor(2, 3);

    QPushButton* preview = FormKit::button(this, "previewButton", QStringLiteral("打印预览"));
    QPushButton* restore = FormKit::button(this, "restoreDefault", QStringLiteral("恢复默认"));
    QPushButton* saveButton = FormKit::button(this, "save", QStringLiteral("保存"));
    QPushButton* close = FormKit::button(this, "close", QStringLiteral("关闭"));
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(preview);
    buttons->addWidget(restore);
    buttons->addWidget(saveButton);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(split, 1);
    layout->addLayout(buttons);

    // The status line shows the template path unless loading reported a notice.
    const Report::Loaded loaded = StatementPrint::loadTemplate(programDir);
    m_source->setPlainText(loaded.text);
    m_status->setText(loaded.notice.isEmpty() ? m_path : loaded.notice);
    // Runs before textChanged is connected, so setPlainText above starts no timer and the first
    // preview is built at once.
    refreshPreview();

    m_refresh.setSingleShot(true);
    m_refresh.setInterval(300);
    connect(&m_refresh, &QTimer::timeout, this, &StatementTemplateEditor::refreshPreview);
    // Each text change restarts the single-shot timer, so the preview refreshes 300 ms after the
    // last keystroke.
    connect(m_source, &QPlainTextEdit::textChanged, &m_refresh, qOverload<>(&QTimer::start));
    connect(m_fields, &QListWidget::itemDoubleClicked, this, &StatementTemplateEditor::insertField);
    connect(insert, &QPushButton::clicked, this, [this] { insertField(m_fields->currentItem()); });
    // Previews the unsaved source with an empty notice; showStatementPreview checks it again and
    // falls back to the default if it is refused.
    connect(preview, &QPushButton::clicked, this, [this] { showStatementPreview(this, m_data, {source(), {}}); });
    connect(restore, &QPushButton::clicked, this, &StatementTemplateEditor::restoreDefault);
    connect(saveButton, &QPushButton::clicked, this, &StatementTemplateEditor::save);
    // The close button goes through the reject override, so it asks about unsaved changes just as
    // Esc does.
    connect(close, &QPushButton::clicked, this, &StatementTemplateEditor::reject);
    FormKit::resizeWithinScreen(this, QSize(1200, 760));
    // The browser scrolls its (unseen) cursor into view as it is shown: in
    // a centred title, half a page in. The page opens at its left edge.
    QTimer::singleShot(0, this, [this] { m_preview->horizontalScrollBar()->setValue(0); });
}

void StatementTemplateEditor::fillFieldList()
{
    // An item with nothing to insert is a bold heading that is enabled but not selectable;
    // insertField ignores it because its UserRole text is empty.
    auto add = [this](const QString& text, const QString& inserts) {
        auto* item = new QListWidgetItem(text, m_fields);
        if (inserts.isEmpty()) {
            QFont bold = item->font();
            bold.setBold(true);
            item->setFont(bold);
            item->setFlags(Qt::ItemIsEnabled);
        }
        item->setData(Qt::UserRole, inserts);
    };
    add(QStringLiteral("明细行标记"), QString());
    // The full-width space separates the inserted marker from its description in the list.
    add(Report::detailStart + QStringLiteral("　明细行开始"), Report::detailStart);
    add(Report::detailEnd + QStringLiteral("　明细行结束"), Report::detailEnd);
    // Each data source gets a heading, then one item per column whose inserted text is
    // Report::fieldText for that source and column.
    for (const Report::Source& s : StatementPrint::sources()) {
        add(s.name + QStringLiteral("：") + s.title, QString());
        for (const Report::Column& c : s.columns) {
            const QString field = Report::fieldText(s.name, c.name);
            add(field + QStringLiteral("　") + c.title, field);
        }
    }
}

QString StatementTemplateEditor::source() const
{
    return m_source->toPlainText();
}

void StatementTemplateEditor::refreshPreview()
{
    // Stopping the timer means a direct call, such as restoreDefault after its edit restarted the
    // timer, does not rebuild the preview a second time.
    m_refresh.stop();
    const QString text = source();
    QStringList problems;
    // A template the layout could hang or crash on is never laid out; the
    // editor stays usable, so it can be mended or "恢复默认" clicked.
    const QString refused = Report::refusal(text);
    if (!refused.isEmpty()) {
        // The old preview is cleared, so nothing stale is left under the message.
        m_document->setReportHtml(QString());
        problems << QStringLiteral("模板不能排版：%1。请修改模板，或点“恢复默认”。").arg(refused);
    } else {
        const Report::Filled filled = Report::fill(text, m_data);
        // The scroll position stays where the user was reading.
        const int scrolled = m_preview->verticalScrollBar()->value();
        const int across = m_preview->horizontalScrollBar()->value();
        m_document->setReportHtml(filled.html);
        // Laid out now, so the pictures left out are known at once.
        m_document->documentLayout()->documentSize();
        m_preview->verticalScrollBar()->setValue(scrolled);
        m_preview->horizontalScrollBar()->setValue(across);
        problems << filled.problems << m_document->leftOut();
    }
    m_problems->setText(problems.join(QLatin1Char('\n')));
    // The red label takes no space when there is no problem to show.
    m_problems->setVisible(!problems.isEmpty());
}

void StatementTemplateEditor::insertField(QListWidgetItem* item)
{
    if (!item)
        return;
    const QString text = item->data(Qt::UserRole).toString();
    if (text.isEmpty())
        return;
    // Inserted at the cursor; focus goes back to the source so typing can continue.
    m_source->insertPlainText(text);
    m_source->setFocus();
}

bool StatementTemplateEditor::save()
{
    QString error;
    // The template folder is created first; if that fails, no write is attempted.
    if (!QDir().mkpath(QFileInfo(m_path).absolutePath()))
        error = fileSaveMessage(m_path, QStringLiteral("无法创建文件夹"));
    else
        saveWholeFile(m_path, source().toUtf8(), &error);
    if (!error.isEmpty()) {
        ui().error(error);
        return false;
    }
    // Clearing the modified flag keeps reject from asking again for text that is already saved.
    m_source->document()->setModified(false);
    m_status->setText(QStringLiteral("已保存到“%1”，下次打印使用这个模板。").arg(m_path));
    return true;
}

void StatementTemplateEditor::restoreDefault()
{
    // Replacing the text through a cursor keeps it on the undo stack, where setPlainText would
    // clear the undo history.
    QTextCursor all(m_source->document());
    all.select(QTextCursor::Document);
    all.insertText(StatementPrint::defaultTemplate());
    refreshPreview();
}

void StatementTemplateEditor::reject()
{
    // The dialog closes without asking when nothing changed, and closes unsaved when the answer is
    // no. It stays open only when the answer is yes and the save fails.
    if (m_source->document()->isModified()
        && ui().ask(QStringLiteral("报表模板已修改，是否保存？"), UiServices::captionFor(UiServices::Box::Ask))
        && !save())
        return;
    QDialog::reject();
}
