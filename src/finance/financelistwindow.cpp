/*
 * Base of the finance list windows: it builds the filter box, the button row and the grid, and
 * wires the buttons to its query, add, modify and delete steps. The first show prepares the
 * filters and queries once. query keeps the filtered source in m_last so that refresh reloads it
 * later. Deleting asks for confirmation, then removes the row and queries again.
 */
#include "finance/financelistwindow.h"
#include "data/datamodule.h"
#include "platform/formkit.h"
#include "common/gridexport.h"
#include "shell/guarded.h"
#include "platform/uiservices.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

FinanceListWindow::FinanceListWindow(const QString& objectName, const QString& caption, ListGridSpec spec,
                                     QWidget* parent)
    : QWidget(parent)
{
    setObjectName(objectName);
    setWindowTitle(caption);
    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    filterRow = new QHBoxLayout(box);
    buttonRow = new QHBoxLayout;
    queryButton = FormKit::button(this, "BitBtn1", QStringLiteral("查询"));
    addButton = FormKit::button(this, "BitBtn2", QStringLiteral("新增"));
    modifyButton = FormKit::button(this, "BitBtn3", QStringLiteral("修改"));
    deleteButton = FormKit::button(this, "BitBtn4", QStringLiteral("删除"));
    exportButton = FormKit::button(this, "BitBtn5", QStringLiteral("导出Excel"));
    backButton = FormKit::button(this, "BitBtn6", QStringLiteral("返回"));
    for (QPushButton* b : {queryButton, addButton, modifyButton, deleteButton, exportButton, backButton})
        buttonRow->addWidget(b);
    buttonRow->addStretch();
    // The grid records the iid of a clicked row in programValues().CurrentIid.
    spec.clickedIid = &programValues().CurrentIid;
    m_grid = new ListGrid(std::move(spec), this);
    auto* root = new QVBoxLayout(this);
    root->addWidget(box);
    root->addLayout(buttonRow);
    root->addWidget(m_grid, 1);

    // Query errors are caught by guarded; adding runs unguarded here.
    connect(queryButton, &QPushButton::clicked, this, [this] { guarded([this] { query(); }); });
    connect(addButton, &QPushButton::clicked, this, [this] { addRows(); });
    connect(modifyButton, &QPushButton::clicked, this, [this] {
        // Modify does nothing on an empty grid.
        if (!m_grid->isEmpty())
            modifyCurrent();
    });
    connect(deleteButton, &QPushButton::clicked, this, &FinanceListWindow::deleteClick);
    wireExportAndBack(this, m_grid, exportButton, backButton);
}

void FinanceListWindow::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show prepares filters and queries; showing the window again keeps the grid as
    // it is.
    if (m_shown)
        return;
    m_shown = true;
    guarded([this] {
        prepareFilters();
        query();
    });
}

QPushButton* FinanceListWindow::ownButton(const char* objectName, const QString& caption)
{
    QPushButton* b = FormKit::button(this, objectName, caption);
    // Extra buttons go just before Back, so Back and the stretch stay last.
    buttonRow->insertWidget(buttonRow->indexOf(backButton), b);
    return b;
}

void FinanceListWindow::query()
{
    m_grid->clear();
    // The filter's result is kept, so refresh can reload the same selection without reading the
    // filter widgets again.
    m_last = filtered();
    refresh();
}

void FinanceListWindow::refresh()
{
    m_grid->load(m_last());
}

void FinanceListWindow::deleteClick()
{
    deleteCurrentRow(*m_grid, [this](qint64 iid) {
        deleteRow(iid);
        query();
    });
}

// Nothing happens on an empty grid or when the user declines. The iid is taken before the question
// is asked, and the callback runs under guarded.
void deleteCurrentRow(const ListGrid& grid, const std::function<void(qint64 iid)>& removeAndRequery)
{
    if (grid.isEmpty())
        return;
    const qint64 iid = grid.currentIid();
    if (!ui().askDestructive(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    guarded([&removeAndRequery, iid] { removeAndRequery(iid); });
}
