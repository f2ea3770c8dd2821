/*
 * Builds and shows payable statements with partner companies on two pages. The single page builds
 * one picked company's statement over a date range. The batch page builds every company's
 * statement, lists the per-company summary and shows the lines of the current summary row. Builds
 * read the business database and write working tables in the local database; every grid here reads
 * those tables. Print and template design run through the std::function members that
 * createStatementWindow sets. Three flags carry state between handlers: m_shown limits resetFields
 * to the first show, m_building blocks closing during a batch build, and m_loadingSummary keeps
 * summary reloads from loading company lines once per row change.
 */
#include "finance/statementwindow.h"
#include "finance/statementprintactions.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "platform/base/dateformat.h"
#include "common/datefield.h"
#include "platform/formkit.h"
#include "common/gridexport.h"
#include "shell/guarded.h"
#include "platform/listgrid.h"
#include "shell/mainwindow.h"
#include "orders/pickdialog.h"
#include "finance/data/statementbuild.h"
#include "finance/data/statementtables.h"
#include "platform/uiservices.h"
#include <QApplication>
#include <algorithm>
#include <optional>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Both pages use the same question and success message, because both delete through
// deleteStatements below.
const QString kDeleteQuestion = QStringLiteral("您确定要删除当前对账数据吗？");
const QString kDeleted = QStringLiteral("数据删除成功！");

// The company pick's ">>>" shows while its edit (or the button) has the focus.
class FocusButton : public QObject {
public:
    // Parented to the edit, so the filter is destroyed with it. The button starts hidden and
    // appears only when the edit gains focus.
    FocusButton(QLineEdit* edit, QPushButton* button) : QObject(edit), m_edit(edit), m_button(button)
    {
        button->hide();
        edit->installEventFilter(this);
        button->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        // Only the edit's FocusIn shows the button. A FocusOut from either widget is checked
        // against the widget that holds the focus as the event is handled.
        if (event->type() == QEvent::FocusIn && watched == m_edit) {
            m_button->show();
        } else if (event->type() == QEvent::FocusOut) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            const QWidget* now = QApplication::focusWidget();
            // The button stays when focus leaves because the window was deactivated or a popup
            // opened, or when it moves between the edit and the button. For example, a click on
            // ">>>" after typing keeps it visible, while a click in the date edit hides it.
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason && now != m_edit
                && now != m_button)
                m_button->hide();
        }
        // Every event is passed on; the filter only shows or hides the button.
        return QObject::eventFilter(watched, event);
    }

private:
    QLineEdit* m_edit;
    QPushButton* m_button;
};

// "小计" rows in fuchsia, "总计" rows in red, the rest in black.
QColor rowColour(const ListGridModel& m, int row)
{
    // Subtotal and total rows are recognised by the marker text placed in their date column.
    const QString kind = m.value(row, QStringLiteral("strdrq")).toString();
    if (kind == StatementText::subtotal)
        return QColor(255, 0, 255);
    if (kind == StatementText::total)
        return QColor(255, 0, 0);
    return QColor(0, 0, 0);
}

// The statement lines; widths only where the page gives them.
ListGridSpec lineGridSpec(const QString& name, bool widths)
{
    // With widths false every column gets 0; the batch page's line grid passes false.
    const auto w = [widths](int px) { return widths ? px : 0; };
    ListGridSpec spec;
    spec.name = name;
    spec.rowSelect = true;
    // Title clicks do not re-sort, so the lines stay in the order the query gave: insertion or
    // date, as chosen by showLines.
    spec.titleSort = false;
    spec.rowColor = rowColour;
    spec.columns << GridColumn(QStringLiteral("strdrq"), QStringLiteral("日期"), w(160)).text()
                 << GridColumn(QStringLiteral("djh"), QStringLiteral("订单号"), w(138)).text()
                 << GridColumn(QStringLiteral("spmc"), QStringLiteral("项目名称"), w(169)).text()
                 << GridColumn(QStringLiteral("sl"), QStringLiteral("数量"), w(99)).number()
                 << GridColumn(QStringLiteral("dj"), QStringLiteral("单价"), w(99)).number()
                 << GridColumn(QStringLiteral("je"), QStringLiteral("金额"), w(99)).fixed2()
                 << GridColumn(QStringLiteral("yfkje"), QStringLiteral("付款金额"), w(99)).fixed2()
                 << GridColumn(QStringLiteral("qkje"), QStringLiteral("欠款"), w(99)).fixed2()
                 << GridColumn(QStringLiteral("ye"), QStringLiteral("余款"), w(90)).fixed2()
                 << GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注说明"), w(200)).text();
    return spec;
}

ListGridSpec summaryGridSpec()
{
    ListGridSpec spec;
    spec.name = QStringLiteral("DBGridEh4");
    spec.rowSelect = true;
    spec.columns << GridColumn(QStringLiteral("khbh"), QStringLiteral("合作公司编号")).text()
                 << GridColumn(QStringLiteral("khmc"), QStringLiteral("合作公司名称")).text()
                 << GridColumn(QStringLiteral("ksrq"), QStringLiteral("账期开始日期")).date()
                 << GridColumn(QStringLiteral("jsrq"), QStringLiteral("截止日期")).date()
                 << GridColumn(QStringLiteral("sqje"), QStringLiteral("上期欠款")).fixed2()
                 << GridColumn(QStringLiteral("sqye"), QStringLiteral("上期余款")).fixed2()
                 << GridColumn(QStringLiteral("bqxsje"), QStringLiteral("本账期购货金额")).fixed2()
                 << GridColumn(QStringLiteral("bqfkje"), QStringLiteral("本账期付款")).fixed2()
                 << GridColumn(QStringLiteral("bqjyje"), QStringLiteral("本账期欠款")).fixed2()
                 << GridColumn(QStringLiteral("ye"), QStringLiteral("本期余款")).fixed2()
                 << GridColumn(QStringLiteral("dzrq"), QStringLiteral("对账日期")).date()
                 << GridColumn(QStringLiteral("zdr"), QStringLiteral("对账人")).text();
    return spec;
}

// A page's condition area: its fields, its row of buttons, the progress bar
// and the two red lines that tell how the "总计" row closes.
void layConditions(QGroupBox* box, QGridLayout* fields, std::initializer_list<QPushButton*> buttons,
                   QProgressBar* bar, const char* firstHint, const char* secondHint)
{
    auto* row = new QHBoxLayout;
    for (QPushButton* b : buttons)
        row->addWidget(b);
    row->addStretch();
    auto* layout = new QVBoxLayout(box);
    layout->addLayout(fields);
    layout->addLayout(row);
    layout->addWidget(bar);
    // The two hints describe the closing rule: final owing equals the previous owing plus sales
    // minus payments, and a negative amount owing moves to the balance.
    const QStringList texts{QStringLiteral("提示：最后一行总的\"欠款\"=上期欠款“加”最后一行总的销售金额“减”最后一行总的付款金额"),
                            QStringLiteral("如欠款为负数的话，则转到余款里！")};
    const char* names[] = {firstHint, secondHint};
    // Each page passes its own label names, so the two pages' hint labels keep distinct object
    // names.
    for (int i = 0; i < 2; ++i) {
        auto* l = new QLabel(texts[i], box);
        l->setObjectName(QString::fromLatin1(names[i]));
        l->setStyleSheet(QStringLiteral("color: red;"));
        layout->addWidget(l);
    }
}

// Puts the label at col and the edit with its date button at col + 1; the button is returned
// through the out-parameter.
QLineEdit* dateRow(QGridLayout* g, int row, int col, QWidget* parent, const QString& label, const char* editName,
                   const char* buttonName, QPushButton** button)
{
    g->addWidget(new QLabel(label, parent), row, col);
    auto* cell = new QHBoxLayout;
    QLineEdit* e = FormKit::edit(parent, editName);
    *button = DateField::newButton(parent, QString::fromLatin1(buttonName));
    cell->addWidget(e, 1);
    cell->addWidget(*button);
    g->addLayout(cell, row, col + 1);
    return e;
}

QProgressBar* progressBar(QWidget* parent, const char* name)
{
    auto* p = new QProgressBar(parent);
    p->setObjectName(QString::fromLatin1(name));
    // Starts at 0 of 100; the batch build later resets the maximum to its own company count.
    p->setRange(0, 100);
    p->setValue(0);
    p->setTextVisible(false);
    return p;
}

// Shorthand for the local database that holds the working statement tables.
QSqlDatabase local() { return dbhouse().local(); }

} // namespace

// The single page's lines start in insertion order until a build switches them to date order.
TFormStatement::TFormStatement(QWidget* parent) : QWidget(parent), m_lineOrder(StatementLineOrder::ByInsertion)
{
    setObjectName(QStringLiteral("TFormcwskgl_fk"));
    setWindowTitle(QStringLiteral("财务应付款账期对账管理(和合作公司对账管理)"));
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pgc"));
    singlePage = buildSinglePage();
    batchPage = buildBatchPage();
    pages->addTab(singlePage, QStringLiteral("单个合作公司应付款财务对账管理"));
    pages->addTab(batchPage, QStringLiteral("批量合作公司应付款账期对账管理"));
    auto* root = new QVBoxLayout(this);
    root->addWidget(pages);
    // pageChanged acts only when the user switches tabs; adding the tabs at construction is not
    // handled here.
    connect(pages, &QTabWidget::currentChanged, this, [this] { pageChanged(); });
}

QWidget* TFormStatement::buildSinglePage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet1"));
    auto* box = new QGroupBox(QStringLiteral("查询账期条件"), page);
    auto* g = new QGridLayout;

    g->addWidget(new QLabel(QStringLiteral("合作公司名称"), box), 0, 0);
    auto* nameCell = new QHBoxLayout;
    nameEdit = FormKit::edit(box, "Edit1");
    companyButton = FormKit::button(box, "BitBtn9", QStringLiteral(">>>"));
    nameCell->addWidget(nameEdit, 1);
    nameCell->addWidget(companyButton);
    g->addLayout(nameCell, 0, 1);
    g->addWidget(new QLabel(QStringLiteral("合作公司编号"), box), 0, 2);
    numberEdit = FormKit::edit(box, "Edit4");
    // The number is read-only, so only pickCompany fills it; buildClick requires it.
    numberEdit->setReadOnly(true);
    numberEdit->setFrame(false);
    numberEdit->setStyleSheet(QStringLiteral("background: #e4e4e4;"));
    g->addWidget(numberEdit, 0, 3);
    startEdit = dateRow(g, 1, 0, box, QStringLiteral("账期开始日期"), "Edit2", "BitBtn7", &startButton);
    endEdit = dateRow(g, 1, 2, box, QStringLiteral("截止日期"), "Edit3", "BitBtn8", &endButton);

    buildButton = FormKit::button(box, "BitBtn1", QStringLiteral("查询统计"));
    exportButton = FormKit::button(box, "BitBtn5", QStringLiteral("导出Excel"));
    printButton = FormKit::button(box, "BitBtn17", QStringLiteral("打印"));
    designButton = FormKit::button(box, "BitBtn2", QStringLiteral("报表设计"));
    deleteButton = FormKit::button(box, "BitBtn4", QStringLiteral("删除当前对账数据"));
    backButton = FormKit::button(box, "BitBtn6", QStringLiteral("返回"));
    progress = progressBar(box, "pgg1");
    layConditions(box, g, {buildButton, exportButton, printButton, designButton, deleteButton, backButton}, progress,
                  "Label1", "Label2");

    lineGrid = new ListGrid(lineGridSpec(QStringLiteral("DBGridEh2"), true), page);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(lineGrid, 1);

    new FocusButton(nameEdit, companyButton);
    // The start field is attached with the end field as its extra argument; the end field is
    // attached alone.
    DateField::attach(startEdit, startButton, DateField::Variant::HiddenButton, endEdit);
    DateField::attach(endEdit, endButton, DateField::Variant::HiddenButton);
    connect(companyButton, &QPushButton::clicked, this, [this] { pickCompany(); });
    // The number belongs to the name it was picked with: a name typed over
    // it would head another company's lines.
    connect(nameEdit, &QLineEdit::textEdited, numberEdit, &QLineEdit::clear);
    connect(buildButton, &QPushButton::clicked, this, [this] { buildClick(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { exportClick(); });
    connect(printButton, &QPushButton::clicked, this, [this] { printClick(); });
    connect(designButton, &QPushButton::clicked, this, [this] {
        // The hook can be empty when the window was not made by createStatementWindow; the button
        // then does nothing.
        if (designTemplate)
            designTemplate(this);
    });
    connect(deleteButton, &QPushButton::clicked, this, [this] { deleteClick(); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
    return page;
}

QWidget* TFormStatement::buildBatchPage()
{
    auto* page = new QWidget;
    page->setObjectName(QStringLiteral("TabSheet3"));
    auto* box = new QGroupBox(QStringLiteral("查询账期条件"), page);
    box->setObjectName(QStringLiteral("GroupBox5"));
    auto* g = new QGridLayout;
    batchStartEdit = dateRow(g, 0, 0, box, QStringLiteral("账期开始日期"), "Edit8", "BitBtn23", &batchStartButton);
    batchEndEdit = dateRow(g, 0, 2, box, QStringLiteral("截止日期"), "Edit9", "BitBtn24", &batchEndButton);

    auto* filters = new QGroupBox(box);
    auto* filterRow = new QHBoxLayout(filters);
    allRadio = new QRadioButton(QStringLiteral("所有"), filters);
    allRadio->setObjectName(QStringLiteral("rbb1"));
    owingRadio = new QRadioButton(QStringLiteral("欠款记录"), filters);
    owingRadio->setObjectName(QStringLiteral("rbb2"));
    settledRadio = new QRadioButton(QStringLiteral("结清款记录"), filters);
    settledRadio->setObjectName(QStringLiteral("rbb3"));
    allRadio->setChecked(true);
    for (QRadioButton* r : {allRadio, owingRadio, settledRadio})
        filterRow->addWidget(r);
    // The all/owing/settled choice sits beside the two date rows in column 4.
    g->addWidget(filters, 0, 4);

    batchBuildButton = FormKit::button(box, "BitBtn18", QStringLiteral("查询统计"));
    batchPrintButton = FormKit::button(box, "BitBtn22", QStringLiteral("打印"));
    summaryExportButton = FormKit::button(box, "BitBtn25", QStringLiteral("导出对账汇总Excel"));
    linesExportButton = FormKit::button(box, "BitBtn19", QStringLiteral("导出对账明细Excel"));
    batchDesignButton = FormKit::button(box, "BitBtn26", QStringLiteral("报表设计"));
    batchDeleteButton = FormKit::button(box, "BitBtn29", QStringLiteral("删除当前对账数据"));
    batchBackButton = FormKit::button(box, "BitBtn20", QStringLiteral("返回"));
    batchProgress = progressBar(box, "pgg2");
    layConditions(box, g,
                  {batchBuildButton, batchPrintButton, summaryExportButton, linesExportButton, batchDesignButton,
                   batchDeleteButton, batchBackButton},
                  batchProgress, "Label14", "Label15");

    auto* summaryBox = new QGroupBox(QStringLiteral("对账汇总记录"), page);
    summaryBox->setObjectName(QStringLiteral("GroupBox6"));
    summaryGrid = new ListGrid(summaryGridSpec(), summaryBox);
    (new QVBoxLayout(summaryBox))->addWidget(summaryGrid);
    // The summary is held at 220 pixels; the company lines below take all extra height.
    summaryBox->setFixedHeight(220);
    auto* linesBox = new QGroupBox(QStringLiteral("历史对账明细记录"), page);
    linesBox->setObjectName(QStringLiteral("GroupBox8"));
    companyLineGrid = new ListGrid(lineGridSpec(QStringLiteral("DBGridEh5"), false), linesBox);
    (new QVBoxLayout(linesBox))->addWidget(companyLineGrid);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(box);
    layout->addWidget(summaryBox);
    layout->addWidget(linesBox, 1);

    DateField::attach(batchStartEdit, batchStartButton, DateField::Variant::HiddenButton, batchEndEdit);
    DateField::attach(batchEndEdit, batchEndButton, DateField::Variant::HiddenButton);
    // clicked, not toggled, so each radio reloads the summary once and only on a user click.
    connect(allRadio, &QRadioButton::clicked, this, [this] { filterClick(StatementFilter::All); });
    connect(owingRadio, &QRadioButton::clicked, this, [this] { filterClick(StatementFilter::Owing); });
    connect(settledRadio, &QRadioButton::clicked, this, [this] { filterClick(StatementFilter::Settled); });
    // However a summary row became current, its company's lines show.
    connect(summaryGrid, &ListGrid::currentRowChanged, this, [this] {
        if (!m_loadingSummary)
            guarded([this] { loadCompanyLines(); });
    });
    connect(batchBuildButton, &QPushButton::clicked, this, [this] { batchBuildClick(); });
    connect(batchPrintButton, &QPushButton::clicked, this, [this] { batchPrintClick(); });
    connect(summaryExportButton, &QPushButton::clicked, this, [this] {
        // Export does nothing on an empty grid.
        if (!summaryGrid->isEmpty())
            ExportGridToXls(*summaryGrid, this);
    });
    connect(linesExportButton, &QPushButton::clicked, this, [this] {
        if (!companyLineGrid->isEmpty())
            ExportGridToXls(*companyLineGrid, this);
    });
    connect(batchDesignButton, &QPushButton::clicked, this, [this] {
        if (designTemplate)
            designTemplate(this);
    });
    connect(batchDeleteButton, &QPushButton::clicked, this, [this] { batchDeleteClick(); });
    connect(batchBackButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
    return page;
}

void TFormStatement::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show resets the fields; showing the window again keeps what the user entered.
    if (m_shown)
        return;
    m_shown = true;
    resetFields();
}

void TFormStatement::closeEvent(QCloseEvent* e)
{
    // A batch build runs to its end (or its error) before the window goes.
    if (m_building) {
        e->ignore();
        return;
    }
    QWidget::closeEvent(e);
}

void TFormStatement::resetFields()
{
    const QDate today = appClock().today();
    nameEdit->clear();
    numberEdit->clear();
    // The single page defaults to the last 30 days and the batch page to the last 60, both ending
    // today.
    startEdit->setText(DateFormat::text(today.addDays(-30)));
    endEdit->setText(DateFormat::text(today));
    batchStartEdit->setText(DateFormat::text(today.addDays(-60)));
    batchEndEdit->setText(DateFormat::text(today));
    guarded([this] {
        // A single statement shows as it was built; a batch only on its page.
        if (statementCompanyCount(local()) < 2)
            showLines(StatementLineOrder::ByInsertion);
        else
            lineGrid->clear();
        // The summary is loaded in every case, unfiltered to match the checked "所有" radio.
        loadSummary(StatementFilter::All);
    });
    // At first show the single page is already current, so no currentChanged fires and the lines
    // just loaded stay.
    pages->setCurrentWidget(singlePage);
}

void TFormStatement::pageChanged()
{
    // Returning to the single page drops whatever lines it showed; only a new build, a print or a
    // delete fills it again.
    if (pages->currentWidget() == singlePage)
        lineGrid->clear();
}

void TFormStatement::pickCompany()
{
    guarded([this] {
        // The current name is the search text. The pick writes the company's gsbh into the number
        // field and hzgsmc into the name field.
        pickInto(this, dbhouse().business(), Picks::partner(), nameEdit->text(),
                 {{QStringLiteral("gsbh"), numberEdit}, {QStringLiteral("hzgsmc"), nameEdit}});
    });
}

void TFormStatement::buildClick()
{
    // The last argument asks for the company number as well; the batch build passes false and an
    // empty number.
    const QString missing = statementMissingField(numberEdit->text(), startEdit->text(), endEdit->text(), true);
    if (!missing.isEmpty()) {
        ui().message(missing);
        return;
    }
    guarded([this] {
        // Parsing the dates inside the guard reports a bad date as an error before anything is
        // built.
        const StatementPeriod period =
            statementPeriodFromTexts(startEdit->text(), endEdit->text(), appClock().today());
        WaitCursor wait;
        progress->setValue(10);
        // Every grid loads its remaining rows before the working tables are rewritten under them.
        settleGrids();
        // The destructor puts the bar back to 0 whether the build finishes or throws.
        struct Reset {
            QProgressBar* bar;
            ~Reset() { bar->setValue(0); }
        } reset{progress};
        buildPartnerStatement(dbhouse().business(), local(), numberEdit->text(), nameEdit->text(), period,
                              programValues().OperatorName);
        progress->setValue(100);
        // A fresh build is shown in date order, and printClick later reloads in that order.
        showLines(StatementLineOrder::ByDate);
    });
}

void TFormStatement::exportClick()
{
    if (!lineGrid->isEmpty())
        ExportGridToXls(*lineGrid, this);
}

void TFormStatement::printClick()
{
    // Nothing to print when no lines are shown or no print hook is set.
    if (lineGrid->isEmpty() || !printSingle)
        return;
    printSingle(this);
    // The print numbered the lines' print group: show them as they are now.
    guarded([this] { showLines(m_lineOrder); });
}

void TFormStatement::showLines(StatementLineOrder order)
{
    m_lineOrder = order;
    // The order is kept so printClick can reload the lines in the same order.
    lineGrid->load(statementLineRows(local(), order));
}

void TFormStatement::deleteStatements(const ListGrid* shown, const std::function<void()>& reload)
{
    // The grid passed in only decides whether there is anything to delete.
    if (shown->isEmpty())
        return;
    if (!ui().askDestructive(kDeleteQuestion))
        return;
    guarded([&] {
        settleGrids();
        ::deleteStatements(local());
        // Only the calling page's grid is reloaded; the other page's grid keeps its old rows.
        reload();
        ui().message(kDeleted);
    });
}

void TFormStatement::deleteClick()
{
    deleteStatements(lineGrid, [this] { showLines(StatementLineOrder::ByInsertion); });
}

void TFormStatement::batchBuildClick()
{
    // No company is needed for a batch, so only the two dates are checked.
    const QString missing = statementMissingField({}, batchStartEdit->text(), batchEndEdit->text(), false);
    if (!missing.isEmpty()) {
        ui().message(missing);
        return;
    }
    std::optional<StatementPeriod> period;
    // The period is parsed in its own guard, so a bad date returns before any grid is cleared or
    // the build starts.
    if (!guarded([&] {
            period = statementPeriodFromTexts(batchStartEdit->text(), batchEndEdit->text(), appClock().today());
        }))
        return;
    guarded([&] {
        settleGrids();
        // Nothing reads the working tables while they are rebuilt.
        summaryGrid->clear();
        companyLineGrid->clear();
        // Set before the build and cleared by Done's destructor even on a throw, so closeEvent
        // blocks closing only for the build's own duration.
        m_building = true;
        struct Done {
            TFormStatement* w;
            ~Done()
            {
                w->m_building = false;
                w->batchProgress->setValue(0);
            }
        } done{this};
        WaitCursor wait;
        buildAllStatements(dbhouse().business(), local(), *period, programValues().OperatorName,
                           [this](int companies, int total) {
                               // The maximum is at least 1, because a 0-to-0 range would make
                               // QProgressBar show a busy indicator. With total 0 the bar stays at
                               // 0 of 1.
                               batchProgress->setMaximum(std::max(total, 1));
                               batchProgress->setValue(companies);
                               // Paints, and takes no input until the build is done.
                               QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
                           });
    });
    // The new statement, or after a failure the previous one, which the
    // working tables still hold.
    guarded([this] { loadSummary(checkedFilter()); });
}

void TFormStatement::batchPrintClick()
{
    if (summaryGrid->isEmpty() || !printBatch)
        return;
    // The current summary row's company number picks which company's statement is printed.
    printBatch(summaryGrid->currentValue(QStringLiteral("khbh")).toString(), this);
}

void TFormStatement::batchDeleteClick()
{
    // "所有" whatever filter is checked; the first page's grid stays as it is.
    deleteStatements(summaryGrid, [this] { loadSummary(StatementFilter::All); });
}

void TFormStatement::filterClick(StatementFilter filter)
{
    guarded([this, filter] { loadSummary(filter); });
}

void TFormStatement::loadSummary(StatementFilter filter)
{
    {
        // The flag is cleared by the guard's destructor even if loadWhole throws, so row-change
        // loading is never left switched off.
        m_loadingSummary = true;
        struct Reset {
            bool& flag;
            ~Reset() { flag = false; }
        } reset{m_loadingSummary};
        // The whole summary is fetched at once, and each current-row change during the fill is
        // suppressed by the flag.
        summaryGrid->loadWhole(statementSummaryRows(local(), filter));
    }
    // Called once after the fill, for whichever row ended up current.
    loadCompanyLines();
}

void TFormStatement::loadCompanyLines()
{
    // An empty summary passes an empty company number, so the query is not given a stale number
    // from an old row.
    const QString khbh = summaryGrid->isEmpty() ? QString() : summaryGrid->currentValue(QStringLiteral("khbh")).toString();
    companyLineGrid->load(statementCompanyLineRows(local(), khbh));
}

StatementFilter TFormStatement::checkedFilter() const
{
    // The owing filter is checked first, then settled; anything else counts as every record.
    if (owingRadio->isChecked())
        return StatementFilter::Owing;
    if (settledRadio->isChecked())
        return StatementFilter::Settled;
    return StatementFilter::All;
}

void TFormStatement::settleGrids()
{
    // All three grids fetch their remaining rows, so none reads the working tables later while
    // they are being changed.
    for (ListGrid* g : {lineGrid, summaryGrid, companyLineGrid})
        g->loadAll();
}

QWidget* createStatementWindow()
{
    // The window owns no database handle; all data access goes through dbhouse().
    auto* w = new TFormStatement;
    // These hooks are the only link to printing and the template editor; without them the print
    // and design buttons do nothing.
    w->printSingle = printSingleStatement;
    w->printBatch = printBatchStatement;
    w->designTemplate = designStatementTemplate;
    return w;
}
