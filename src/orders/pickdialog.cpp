/*
 * Shows a list of rows to pick from and copies the chosen row's fields into edits. Picks holds
 * three fixed descriptions: the class, caption, search label, search, columns and two flags of
 * each dialog. pickInto fetches the rows for a text, opens TPickDialog only when there are any,
 * and on acceptance writes the named columns into the fill targets. The dialog keeps the rows it
 * shows in m_rows, and search() replaces them. The model, the selection and chosen() therefore all
 * index the same vector.
 */
#include "orders/pickdialog.h"
#include "data/amount.h"
#include "platform/base/money.h"
#include "platform/base/valueconv.h"
#include "platform/formkit.h"
#include "platform/gridfit.h"
#include "shell/guarded.h"
#include "platform/uiservices.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <numeric>

namespace {

// A stored price as its field shows it: the amount it stands for.
QString amountFieldText(const QVariant& stored)
{
    // The stored value is first made a double, so the same price shows the same way whatever the
    // stored type.
    const double value = ValueConv::toNumber(stored);
    if (const std::optional<Money> m = Money::fromDouble(value))
        return m->text();
    return amountText(value); // past the range the books keep: as it is
}

} // namespace

namespace Picks {

const PickDescription& incomeItem()
{
    // A function-local static: it is built on the first call and the same object is returned after
    // that, so holding it by reference stays valid.
    static const PickDescription d{
        QStringLiteral("TFormdcsrxmxx"), QStringLiteral("收入项目信息查询"), QStringLiteral("输入收入项目名称"),
        PickSearches::incomeItems(),
        {{QStringLiteral("xmmc"), QStringLiteral("收入项目名称")}, {QStringLiteral("dj"), QStringLiteral("单价"), true},
         {QStringLiteral("bzsm"), QStringLiteral("备注说明")}},
        false, false};
    return d;
}

const PickDescription& partner()
{
    static const PickDescription d{
        QStringLiteral("TFormdchzdwxx"), QStringLiteral("合作单位信息查询"), QStringLiteral("输入合作单位名称"),
        PickSearches::partners(),
        {{QStringLiteral("gsbh"), QStringLiteral("合作单位编号")}, {QStringLiteral("hzgsmc"), QStringLiteral("合作单位名称")},
         {QStringLiteral("lxr"), QStringLiteral("联系人")}, {QStringLiteral("lxdh"), QStringLiteral("联系电话")}},
        true, true};
    return d;
}

const PickDescription& expenseItem()
{
    static const PickDescription d{
        QStringLiteral("TFormdczcxmxx"), QStringLiteral("支出项目名称查询"), QStringLiteral("输入支出项目名称"),
        PickSearches::expenseItems(),
        {{QStringLiteral("zcmc"), QStringLiteral("支出项目名称")}, {QStringLiteral("dj"), QStringLiteral("单价"), true},
         {QStringLiteral("bzsm"), QStringLiteral("备注说明")}},
        true, true};
    return d;
}

} // namespace Picks

// The dialog opens on rows the caller already fetched; only 查询 fetches again.
TPickDialog::TPickDialog(const PickDescription& d, const QSqlDatabase& db, std::vector<QVariantMap> rows,
                         QWidget* parent)
    : QDialog(parent), m_d(d), m_db(db), m_rows(std::move(rows))
{
    setObjectName(d.className);
    setWindowTitle(d.caption);

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    okButton = FormKit::button(box, "BitBtn1", QStringLiteral("确定"));
    cancelButton = FormKit::button(box, "BitBtn2", QStringLiteral("取消"));
    searchEdit = FormKit::edit(box, "Edit1");
    searchButton = FormKit::button(box, "BitBtn3", QStringLiteral("查询"));
    auto* row = new QHBoxLayout(box);
    row->addWidget(okButton);
    row->addWidget(cancelButton);
    row->addWidget(new QLabel(d.searchLabel, box));
    row->addWidget(searchEdit, 1);
    row->addWidget(searchButton);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->verticalHeader()->hide();
    grid->horizontalHeader()->setStretchLastSection(true);
    m_model = new QStandardItemModel(this);
    // The model has one column more than d.columns. Column 0 is 序号, so model column c+1 shows
    // d.columns[c].
    QStringList titles{QStringLiteral("序号")};
    for (const PickColumn& c : d.columns)
        titles << c.title;
    m_model->setHorizontalHeaderLabels(titles);
    grid->setModel(m_model);
    // The filter watches the grid and 确定 for Enter, and the viewport for resizes and the wheel;
    // see eventFilter.
    grid->installEventFilter(this);
    grid->viewport()->installEventFilter(this);
    okButton->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(grid, 1);
    // Rows go into the model before sizing, so wantedWidths() can measure their texts.
    showRows();
    // Wide enough for the rows' whole texts, as far as the screen allows.
    const QList<int> wanted = wantedWidths();
    // chrome is the layout's two side margins, the grid frame on both sides and a vertical scroll
    // bar's width.
    const int chrome = layout->contentsMargins().left() + layout->contentsMargins().right() + 2 * grid->frameWidth()
                       + style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, grid);
    // Example: columns wanting 120, 200 and 150 with a chrome of 40 give 510, so the dialog opens
    // 640 wide and 420 high, kept within the screen by FormKit.
    FormKit::resizeWithinScreen(this, QSize(qMax(640, std::accumulate(wanted.begin(), wanted.end(), 0) + chrome), 420));

    connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(searchButton, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    // A double-click accepts with the clicked row current, so chosen() returns that row.
    connect(grid, &QTableView::doubleClicked, this, &QDialog::accept);
}

void TPickDialog::search()
{
    // The new rows replace m_rows before the model is rebuilt, so chosen() indexes what the grid
    // shows. An empty result shows an empty grid and the dialog stays open.
    m_rows = pickRows(m_db, m_d.search, searchEdit->text());
    showRows();
}

void TPickDialog::showRows()
{
    // setRowCount(0) drops the rows but keeps the columns and their header titles.
    m_model->setRowCount(0);
    for (size_t r = 0; r < m_rows.size(); ++r) {
        QList<QStandardItem*> items;
        // 序号 counts from 1 where rowNumbers is set; otherwise the column is still there but left
        // empty.
        items << new QStandardItem(m_d.rowNumbers ? QString::number(r + 1) : QString());
        for (const PickColumn& c : m_d.columns) {
            const QVariant v = m_rows[r].value(c.field);
            // Number columns show the amount text; the others show the stored value as a string.
            items << new QStandardItem(c.number ? amountFieldText(v) : v.toString());
        }
        m_model->appendRow(items);
    }
    // The first row is selected, so Enter or 确定 picks it without a click.
    if (!m_rows.empty())
        grid->selectRow(0);
    // The columns are refitted after every fill, so the widths follow the new texts.
    fitColumns();
}

QList<int> TPickDialog::wantedWidths() const
{
    // One wanted width per model column, 序号 included.
    QList<int> wanted;
    for (int c = 0; c < m_model->columnCount(); ++c)
        wanted << GridFit::contentWidth(grid, c);
    return wanted;
}

void TPickDialog::fitColumns()
{
    QList<int> given;
    for (int c = 0; c < m_model->columnCount(); ++c)
        given << grid->horizontalHeader()->sectionSizeHint(c) + 4;
    const QList<int> widths = GridFit::widths(given, wantedWidths(), grid->viewport()->width());
    for (int c = 0; c < widths.size(); ++c)
        grid->setColumnWidth(c, widths.at(c));
}

QVariantMap TPickDialog::chosen() const
{
    // No current index counts as row 0. A row outside m_rows, as in an empty list, gives an empty
    // map, so each fill then reads an empty QVariant.
    const int r = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    if (r < 0 || r >= int(m_rows.size()))
        return {};
    return m_rows[size_t(r)];
}

bool TPickDialog::eventFilter(QObject* watched, QEvent* event)
{
    // Enter in the grid, or on "确定" where the income-item dialog puts the
    // focus, chooses the highlighted row. No default button: Enter in the
    // search field chooses nothing.
    if ((watched == grid || watched == okButton) && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            accept();
            return true;
        }
    }
    // A resize refits the columns to the new viewport width, and the event still goes on to the
    // view.
    if (watched == grid->viewport() && event->type() == QEvent::Resize)
        fitColumns();
    // One wheel notch moves the highlighted row by one, and only while the
    // grid has the focus.
    if (watched == grid->viewport() && event->type() == QEvent::Wheel && grid->hasFocus()) {
        const int dy = static_cast<QWheelEvent*>(event)->angleDelta().y();
        const int row = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
        // dy > 0 steps up one row, anything else down one. qBound keeps the result between 0 and
        // the last row: stepping down from the last of 5 rows stays on row 4.
        const int next = qBound(0, row + (dy > 0 ? -1 : 1), m_model->rowCount() - 1);
        if (m_model->rowCount() > 0)
            grid->selectRow(next);
        // The wheel event is consumed even when the grid is empty, so the view never scrolls on
        // its own.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TPickDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // focusGrid decides whether Enter first reaches the grid or 确定; both are filtered, so either
    // way Enter chooses the highlighted row.
    if (m_d.focusGrid)
        grid->setFocus();
    else
        okButton->setFocus();
}

bool pickInto(QWidget* opener, const QSqlDatabase& db, const PickDescription& d, const QString& text,
              const std::vector<PickFill>& fills)
{
    // When the search finds no rows, no dialog opens and the targets keep their text.
    std::vector<QVariantMap> rows = pickRows(db, d.search, text);
    if (rows.empty())
        return false;
    TPickDialog dialog(d, db, std::move(rows), opener);
    // Anything but Accepted, such as 取消 or closing the window, leaves the targets unchanged.
    if (ui().runModal(&dialog) != QDialog::Accepted)
        return false;
    const QVariantMap row = dialog.chosen();
    // Each fill reads its column from the chosen row by field name; a number fill gets the amount
    // text, the others the plain string.
    for (const PickFill& f : fills) {
        const QVariant v = row.value(f.column);
        f.target->setText(f.number ? amountFieldText(v) : v.toString());
    }
    return true;
}
