/*
 * Finds text in a list grid and provides the dialog that asks for it. findInGrid numbers the
 * searched cells row by row over the chosen columns, steps from the starting cell with wrap-round,
 * and tests each cell's text with matches. GridFindDialog runs no search itself: options() reads
 * its widgets into GridFindOptions, taking the columns from the view's visible ones in screen
 * order, and findNext passes them to the search callback it was built with.
 */
#include "platform/gridfind.h"
#include "platform/listgridmodel.h"
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace {

bool matches(const QString& cell, const GridFindOptions& o)
{
    const Qt::CaseSensitivity cs = o.caseSensitive ? Qt::CaseSensitive : Qt::CaseInsensitive;
    switch (o.match) {
    case GridFindOptions::Match::Whole: return cell.compare(o.text, cs) == 0;
    case GridFindOptions::Match::Beginning: return cell.startsWith(o.text, cs);
    // AnyPart falls through to the containment test below.
    case GridFindOptions::Match::AnyPart: break;
    }
    return cell.contains(o.text, cs);
}

} // namespace

GridCell findInGrid(const ListGridModel& model, const GridCell& from, const GridFindOptions& options)
{
    const int rows = model.rowCount();
    const int cols = int(options.columns.size());
    if (options.text.isEmpty() || rows == 0 || cols == 0)
        return {};
    // Cells numbered row by row over the searched columns.
    const int total = rows * cols;
    // start is the linear index just before the first cell to test (just after it, going
    // backward), where k = row * cols + position in options.columns.
    int start = -1;
    if (from.row >= 0 && from.row < rows) {
        int c = int(options.columns.indexOf(from.column));
        if (c < 0)
            c = options.backward ? cols : -1;   // between cells: the row's first (or last) cell comes next
        start = from.row * cols + c;
    } else {
        // With no valid row, forward starts one before cell 0 and backward one past the last cell,
        // so the first step lands on the grid's first or last cell.
        start = options.backward ? total : -1;
    }
    const int step = options.backward ? -1 : 1;
    // There are total steps, so each cell is visited once and the last step returns to start
    // itself. For example, with 3 rows, 2 columns and from at row 2 in the second column: start is
    // 5, and going forward the first test is k 0, which is row 0.
    for (int n = 1; n <= total; ++n) {
        // Adding total before the second modulo keeps k non-negative when going backward: start 0
        // and n 1 give (-1 % 6 + 6) % 6 = 5.
        const int k = ((start + step * n) % total + total) % total;
        const int row = k / cols;
        // The column comes from the list rather than from k % cols, so the searched columns may be
        // any model columns in any order.
        const int column = options.columns.at(k % cols);
        if (matches(model.text(row, column), options))
            return {row, column};
    }
    return {};
}

GridFindDialog::GridFindDialog(QTableView* view, const ListGridModel& model,
                               std::function<bool(const GridFindOptions&)> search, QWidget* grid)
    : QDialog(grid), m_view(view), m_model(model), m_find(std::move(search)), m_text(new QLineEdit(this)),
      m_column(new QComboBox(this)), m_match(new QComboBox(this)), m_direction(new QComboBox(this)),
      m_case(new QCheckBox(QStringLiteral("区分大小写"), this))
{
    setObjectName(QStringLiteral("TDBGridEhFindDlg"));
    setWindowTitle(QStringLiteral("查找"));
    m_text->setObjectName(QStringLiteral("edText"));
    m_column->setObjectName(QStringLiteral("cbColumn"));
    m_match->setObjectName(QStringLiteral("cbMatch"));
    m_direction->setObjectName(QStringLiteral("cbDirection"));
    m_case->setObjectName(QStringLiteral("chkCase"));
    // options() turns the current index straight into GridFindOptions::Match, so these items must
    // stay in the enum's order: AnyPart, Whole, Beginning.
    m_match->addItems({QStringLiteral("字段的任意部分"), QStringLiteral("整个字段"), QStringLiteral("字段的开头")});
    // options() reads index 1 as backward.
    m_direction->addItems({QStringLiteral("向下"), QStringLiteral("向上")});

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("查找内容:"), m_text);
    form->addRow(QStringLiteral("查找范围:"), m_column);
    form->addRow(QStringLiteral("匹配:"), m_match);
    form->addRow(QStringLiteral("方向:"), m_direction);
    form->addRow(QString(), m_case);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* find = buttons->addButton(QStringLiteral("查找下一个"), QDialogButtonBox::ActionRole);
    find->setObjectName(QStringLiteral("btnFind"));
    find->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("btnCancel"));
    // The find button leaves the dialog open; only the reject role closes it.
    connect(find, &QPushButton::clicked, this, [this] { findNext(); });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(buttons);
    fillColumns();
}

void GridFindDialog::fillColumns()
{
    // The choice is remembered by model column rather than by combo index, because the set of
    // visible columns may change between calls. With nothing chosen yet this gives -1, the
    // all-columns item.
    const int chosen = m_column->currentData().isValid() ? m_column->currentData().toInt() : -1;
    m_column->clear();
    m_column->addItem(QStringLiteral("所有列"), -1);
    const QList<GridColumn>& cols = m_model.columns();
    for (int c = 0; c < cols.size(); ++c)
        if (!m_view->isColumnHidden(c))
            m_column->addItem(cols.at(c).title, c);
    const int i = m_column->findData(chosen);
    // A column that is now hidden has no item, so the choice falls back to all columns.
    m_column->setCurrentIndex(i < 0 ? 0 : i);
}

void GridFindDialog::showEvent(QShowEvent* e)
{
    // The list is rebuilt on every show because columns may have been hidden or shown while the
    // dialog was closed. The text is selected so that typing replaces the last search.
    fillColumns();
    m_text->setFocus();
    m_text->selectAll();
    QDialog::showEvent(e);
}

GridFindOptions GridFindDialog::options() const
{
    GridFindOptions o;
    o.text = m_text->text();
    const int chosen = m_column->currentData().toInt();
    if (chosen >= 0) {
        o.columns << chosen;
    } else {
        // Columns in the order they stand on screen.
        const int n = m_model.columnCount();
        // logicalIndex gives -1 for a visual position with no section, and the check below skips
        // it.
        for (int visual = 0; visual < n; ++visual) {
            const int c = m_view->horizontalHeader()->logicalIndex(visual);
            if (c >= 0 && !m_view->isColumnHidden(c))
                o.columns << c;
        }
    }
    o.match = GridFindOptions::Match(m_match->currentIndex());
    o.caseSensitive = m_case->isChecked();
    o.backward = m_direction->currentIndex() == 1;
    return o;
}

bool GridFindDialog::findNext()
{
    const GridFindOptions o = options();
    // An empty text never reaches the callback and counts as not found.
    return !o.text.isEmpty() && m_find(o);
}
