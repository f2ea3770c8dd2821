/*
 * Builds and runs the order list windows: orderListConfig describes each of the three list kinds,
 * and TFormOrderList turns a config into a filter bar, a button row, an order grid and a tab
 * widget of line grids below it. Each query or due-list run replaces the order grid through
 * showList, which then loads the first order's lines. Later current-row changes reload the lines
 * at once, but a freshly shown list waits for its first paint, caught by an event filter on the
 * grid's viewport. Editors open through the config's opener, and the list is queried again after
 * each one returns.
 */
#include "orders/orderlist.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "platform/formkit.h"
#include "common/gridexport.h"
#include "shell/guarded.h"
#include "orders/orderlistcolumns.h"
#include "orders/orderlistparts.h"
#include "orders/data/orderqueries.h"
#include "data/settings.h"
#include "platform/uiservices.h"
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>

namespace {

using namespace OrderColumns;

// The order grid's columns; the state column stands where the window wants it.
QList<GridColumn> orderColumns(int stateAt)
{
    // Columns in grid order; stateAt inserts ddzt before that index and -1 leaves it out, so 0
    // puts it first and 1 right after sgdh.
    QList<GridColumn> c{
        text("sgdh", "订单编号", 120).footerLabel(totalLabel()),
        date("drq", "登记日期"),
        text("lb", "类别", 70),
        text("khmc1", "客户姓名1", 80),
        text("khdh1", "客户电话1", 100),
        text("khdz1", "客户地址1", 150),
        text("khmc2", "客户姓名2", 80),
        text("khdh2", "客户电话2", 100),
        text("khdz2", "客户地址2", 150),
        date("fwdrq", "服务日期"),
        text("ywy", "业务员", 70),
        text("qbaddr", "举办地点", 120),
        money("srzje", "收入总额"),
        money("dgje", "点歌费用"),
        money("zkje", "折扣金额"),
        money("ddzje", "订单总额"),
        money("yskje", "已收款金额"),
        money("qkje", "欠款金额"),
        text("bzsm", "备注", 200),
    };
    if (stateAt >= 0)
        c.insert(stateAt, text("ddzt", "订单状态", 70));
    return c;
}

// A line page; footerAt names the column that carries "合计：".
OrderLinePage linePage(LineKind kind, const char* footerAt, const char* exportItem, const char* exportCaption,
                       LineKind exports)
{
    // exports may differ from kind: the query list's expense page exports income lines.
    OrderLinePage p;
    p.kind = kind;
    p.exportItem = QString::fromLatin1(exportItem);
    p.exportCaption = QString::fromUtf8(exportCaption);
    p.exports = exports;
    QList<GridColumn>& c = p.grid.columns;
    switch (kind) {
    case LineKind::Income:
        p.title = QStringLiteral("收入明细");
        p.grid.name = QStringLiteral("dbgrid2");
        c = {text("srmc", "项目名称", 160), number("sl", "数量"), number("dj", "单价"), money("je", "金额"),
             text("bzsm", "备注", 200)};
        break;
    case LineKind::Expense:
        p.title = QStringLiteral("支出管理");
        p.grid.name = QStringLiteral("DBGridEh2");
        c = {text("zcgsbh", "支出公司编号", 100), text("zcgsmc", "支出公司名称", 160), text("zcxmmc", "项目名称", 160),
             number("sl", "数量"), number("dj", "单价"), money("je", "金额"), text("jsfs", "结算方式", 80),
             text("bzsm", "备注", 200)};
        break;
    case LineKind::Receipt:
        p.title = QStringLiteral("收款明细");
        p.grid.name = QStringLiteral("DBGridEh1");
        c = {date("skrq", "收款日期", 130), text("xmmc", "收款项目", 120), money("je", "收款金额"), text("jsfs", "结算方式", 80),
             text("bzsm", "备注", 200)};
        break;
    }
    // Every column whose field equals footerAt carries the total label; a name no column has marks
    // none.
    for (GridColumn& col : c)
        if (col.field == QLatin1String(footerAt))
            col.footerLabel(totalLabel());
    return p;
}

OrderLinePage incomePage()
{
    return linePage(LineKind::Income, "srmc", "N1", "导出收入明细", LineKind::Income);
}

} // namespace

// Orders offers new and modify (BitBtn3, no empty-list message, no relocation); OrderExpenses
// opens the expense editor from BitBtn2, warns on an empty list, relocates the order and remembers
// the current one; OrderQuery has neither button and filters on a fixed state.
OrderListConfig orderListConfig(OrderListKind kind, OrderEditorOpener opener)
{
    OrderListConfig c;
    c.opener = std::move(opener);
    switch (kind) {
    case OrderListKind::Orders:
        c.className = QStringLiteral("TFormddgl");
        c.caption = QStringLiteral("订单管理");
        c.customerLabel = QStringLiteral("客户姓名");
        c.stateChoice = true;
        c.hint = true;
        c.orderColumns = orderColumns(-1);
        c.pages = {incomePage(), linePage(LineKind::Receipt, "skrq", "N2", "导出收款明细", LineKind::Receipt)};
        c.newOrder = true;
        c.modify = OrderListConfig::Modify{QStringLiteral("BitBtn3"), OrderEditorKind::ModifyOrder, {}, false};
        break;
    case OrderListKind::OrderExpenses:
        c.className = QStringLiteral("TFormddglto2");
        c.caption = QStringLiteral("订单支出管理");
        c.customerLabel = QStringLiteral("客用户姓名");
        c.stateChoice = true;
        c.hint = true;
        c.orderColumns = orderColumns(0);
        c.pages = {incomePage(), linePage(LineKind::Expense, "zcgsbh", "N3", "导出支出明细", LineKind::Expense),
                   linePage(LineKind::Receipt, "skrq", "N2", "导出收款明细", LineKind::Receipt)};
        c.modify = OrderListConfig::Modify{QStringLiteral("BitBtn2"), OrderEditorKind::WithExpenses,
                                           QStringLiteral("请先选择一条订单记录！"), true};
        c.dueList = true;
        c.remembersCurrent = true;
        break;
    case OrderListKind::OrderQuery:
        c.className = QStringLiteral("TFormywjddcx");
        c.caption = QStringLiteral("订单查询");
        c.customerLabel = QStringLiteral("客用户姓名");
        c.fixedState = true;
        c.orderColumns = orderColumns(1);
        // The expense page carries the income grid's menu: it exports the income lines.
        c.pages = {incomePage(), linePage(LineKind::Expense, "zcxmmc", "N1", "导出收入明细", LineKind::Income),
                   linePage(LineKind::Receipt, "xmmc", "N2", "导出收款明细", LineKind::Receipt)};
        break;
    }
    return c;
}

TFormOrderList::TFormOrderList(OrderListConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config))
{
    setObjectName(m_config.className);
    setWindowTitle(m_config.caption);
    // The state is read once, here, so a later change to OrderStateFilter reaches only lists built
    // after it.
    if (m_config.fixedState)
        m_fixedState = programValues().OrderStateFilter;

    auto* filter = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* fields = new QHBoxLayout(filter);
    fields->addWidget(new QLabel(m_config.customerLabel, filter));
    customerEdit = FormKit::edit(filter, "Edit1");
    fields->addWidget(customerEdit);
    m_dates = DateRangeFields::add(filter, fields, QStringLiteral("登记日期从"), true, true);
    fromEdit = m_dates.from;
    fromButton = m_dates.fromButton;
    toEdit = m_dates.to;
    toButton = m_dates.toButton;
    if (m_config.stateChoice) {
        fields->addWidget(new QLabel(QStringLiteral("订单状态"), filter));
        stateBox = new QComboBox(filter);
        stateBox->setObjectName(QStringLiteral("ComboBox1"));
        stateBox->addItems({allStatesText(), orderOpenState(), orderDoneState()});
        fields->addWidget(stateBox);
    }
    if (m_config.hint)
        fields->addWidget(new QLabel(QStringLiteral("提示：请先点击“新增订单”按钮！"), filter));
    fields->addStretch();

    // The optional buttons stay null where the config leaves them out; the connects below test for
    // that.
    const OrderButtonRow buttons = OrderButtonRow::add(this, [this](QHBoxLayout* row) {
        if (m_config.newOrder) {
            newButton = FormKit::button(this, "BitBtn2", QStringLiteral("新增订单"));
            row->addWidget(newButton);
        }
        if (m_config.modify) {
            modifyButton = FormKit::button(this, m_config.modify->button, QStringLiteral("修改"));
            row->addWidget(modifyButton);
        }
    });
    queryButton = buttons.query;
    exportButton = buttons.exportButton;
    backButton = buttons.back;
    if (m_config.dueList) {
        // Created hidden, but still connected below to run dueList when clicked.
        dueButton = FormKit::button(this, "bbj", QString());
        dueButton->hide();
    }
    buttons.row->addStretch();

    auto* orders = new QGroupBox(QStringLiteral("订单汇总表"));
    ListGridSpec spec;
    spec.name = QStringLiteral("dbgrid1");
    spec.columns = m_config.orderColumns;
    spec.rowSelect = true;
    m_orderGrid = new ListGrid(spec, orders);
    auto* ordersLayout = new QVBoxLayout(orders);
    ordersLayout->addWidget(m_orderGrid);

    pages = new QTabWidget;
    pages->setObjectName(QStringLiteral("pg1"));
    // Keyed by exportItem: in the query list the income and expense pages both use N1, so they
    // share one action, made with the first page's caption and export kind.
    std::map<QString, QAction*> exportItems;
    for (const OrderLinePage& p : m_config.pages) {
        auto* grid = new ListGrid(p.grid);
        pages->addTab(grid, p.title);
        m_lineGrids.emplace_back(p.kind, grid);
        // Grids that share a popup menu share its item.
        QAction*& item = exportItems[p.exportItem];
        if (!item) {
            item = new QAction(p.exportCaption, this);
            item->setObjectName(p.exportItem);
            connect(item, &QAction::triggered, this, [this, kind = p.exports] { exportLines(kind); });
        }
        // Each line grid shows its export action as its right-click menu.
        grid->view()->setContextMenuPolicy(Qt::ActionsContextMenu);
        grid->view()->addAction(item);
    }

    auto* split = new QSplitter(Qt::Vertical, this);
    split->addWidget(orders);
    split->addWidget(pages);
    split->setStretchFactor(0, 3);
    split->setStretchFactor(1, 2);

    auto* root = new QVBoxLayout(this);
    root->addWidget(filter);
    root->addLayout(buttons.row);
    root->addWidget(split, 1);

    // Current-row changes drive the line pages; the viewport filter catches the paints that a
    // deferred load waits for.
    connect(m_orderGrid, &ListGrid::currentRowChanged, this, [this] { currentOrderChanged(); });
    m_orderGrid->view()->viewport()->installEventFilter(this);
    if (newButton)
        connect(newButton, &QPushButton::clicked, this, &TFormOrderList::newOrderClick);
    if (modifyButton)
        connect(modifyButton, &QPushButton::clicked, this, &TFormOrderList::modifyClick);
    if (dueButton)
        connect(dueButton, &QPushButton::clicked, this, [this] { guarded([this] { dueList(); }); });
    buttons.wire(this, [this] { query(); }, m_orderGrid, [this] { return m_open; });
}

TFormOrderList::~TFormOrderList()
{
    // The grids go after this window's members: a last current-row change
    // from them must not reach it.
    disconnect(m_orderGrid, nullptr, this, nullptr);
    m_orderGrid->view()->viewport()->removeEventFilter(this);
}

ListGrid* TFormOrderList::lineGrid(LineKind kind) const
{
    for (const auto& [k, grid] : m_lineGrids)
        if (k == kind)
            return grid;
    return nullptr;
}

// The fields are reset and the first list is shown only on the first show; later shows keep the
// filter and list. With dueList and ReminderFlag set, the due orders come up instead of a query.
void TFormOrderList::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    customerEdit->clear();
    m_dates.setLastThirtyDays();
    if (stateBox)
        stateBox->setCurrentText(allStatesText());
    if (m_config.dueList && programValues().ReminderFlag)
        guarded([this] { dueList(); });
    else
        guarded([this] { query(); });
}

void TFormOrderList::query()
{
    OrderListFilter f;
    f.customer = customerEdit->text();
    f.from = fromEdit->text();
    f.to = toEdit->text();
    // A fixed state wins, then the combo's text, else an empty state.
    f.state = m_config.fixedState ? m_fixedState : stateBox ? stateBox->currentText() : QString();
    showList([&] { return orderListRows(dbhouse().business(), f); });
}

void TFormOrderList::dueList()
{
    const int days = leadDaysSetting(Global());
    showList([&] { return dueOrderRows(dbhouse().business(), dueLimit(appClock().today(), days)); });
}

void TFormOrderList::showList(const std::function<std::unique_ptr<GridRowSource>()>& source)
{
    // A failure leaves no list behind: nothing to modify or export. The
    // lines are read anew with the list: an editor may have changed them.
    m_open = false;
    // The serial lets a load queued for an earlier list be dropped.
    ++m_listSerial;
    m_orderGrid->clear();
    // Clears the line grids and sets m_linesOrder to empty.
    loadLines(QString());
    {
        // Row changes during the load are ignored; the rollback clears the flag even when source()
        // or load throws, which leaves m_open false.
        const QScopedValueRollback loading(m_listLoading, true);
        m_orderGrid->load(source());
    }
    m_open = true;
    // Passes afterListPaint so a visible grid's first order waits for the paint instead of loading
    // now.
    currentOrderChanged(true);
    pages->setCurrentIndex(0);
}

QString TFormOrderList::currentOrder() const
{
    return m_orderGrid->currentValue(QStringLiteral("djh")).toString();
}

void TFormOrderList::currentOrderChanged(bool afterListPaint)
{
    // The list's first order is showList's to take, once every row of the
    // first screen is in.
    if (m_listLoading)
        return;
    const QString documentNo = currentOrder();
    // Only a non-empty number is remembered, so an empty list keeps the previous CurrentOrderNo.
    if (m_config.remembersCurrent && !documentNo.isEmpty())
        programValues().CurrentOrderNo = documentNo;
    // A new list on screen is painted before its first order's lines are read.
    m_linesDue = afterListPaint && m_orderGrid->isVisible() && documentNo != m_linesOrder;
    if (!m_linesDue && documentNo != m_linesOrder)
        guarded([&] { loadLines(documentNo); });
}

void TFormOrderList::loadDueLines()
{
    // currentOrderChanged with its default clears m_linesDue and loads the lines if the order
    // still differs from m_linesOrder.
    if (m_linesDue)
        currentOrderChanged();
}

bool TFormOrderList::eventFilter(QObject* watched, QEvent* e)
{
    // Queued from within the paint: the lines are read once it is done, if
    // the list painted is still the one shown.
    if (m_linesDue && e->type() == QEvent::Paint && watched == m_orderGrid->view()->viewport())
        QMetaObject::invokeMethod(
            this, [this, list = m_listSerial] { if (list == m_listSerial) loadDueLines(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, e);
}

void TFormOrderList::loadLines(const QString& documentNo)
{
    // m_linesOrder is set first, so it names the order asked for even when a read throws partway.
    m_linesOrder = documentNo;
    for (const auto& [kind, grid] : m_lineGrids) {
        // An empty number clears each grid that holds rows; otherwise each grid is filled whole
        // with the order's lines of its kind.
        if (documentNo.isEmpty()) {
            if (!grid->isEmpty())
                grid->clear();
            continue;
        }
        grid->loadWhole(orderLineRows(dbhouse().business(), kind, documentNo));
    }
}

void TFormOrderList::openEditor(OrderEditorKind kind, const QString& documentNo)
{
    // Without an opener nothing opens, but the callers still query again.
    if (m_config.opener)
        guarded([&] { m_config.opener(kind, documentNo, this); });
}

void TFormOrderList::newOrderClick()
{
    openEditor(OrderEditorKind::NewOrder, QString());
    // Queries again after the editor returns, so a new order that was stored shows in the list.
    guarded([this] { query(); });
}

void TFormOrderList::modifyClick()
{
    // Reached only where the config has a modify entry, since the button exists only then.
    const OrderListConfig::Modify& m = *m_config.modify;
    // No open list, because none was loaded yet or the last load failed: nothing to modify.
    if (!m_open)
        return;
    if (m_orderGrid->isEmpty()) {
        if (!m.emptyListMessage.isEmpty())
            ui().message(m.emptyListMessage);
        return;
    }
    const QString documentNo = currentOrder();
    openEditor(m.editor, documentNo);
    guarded([&] {
        query();
        // Puts the current row back on the edited order in the fresh list.
        if (m.relocate)
            m_orderGrid->locate(QStringLiteral("djh"), documentNo);
    });
}

void TFormOrderList::exportLines(LineKind kind)
{
    // A deferred line load runs first so the export sees the current order's lines.
    loadDueLines();
    ListGrid* grid = lineGrid(kind);
    if (grid && !grid->isEmpty())
        ExportGridToFile(*grid, this);
}

QWidget* createOrderList(OrderListKind kind, OrderEditorOpener opener)
{
    return new TFormOrderList(orderListConfig(kind, std::move(opener)));
}

int dueOrderCountForReminder()
{
    // Uses the same limit as dueList: today and the lead-days setting passed through dueLimit.
    return dueOrderCount(dbhouse().business(), dueLimit(appClock().today(), leadDaysSetting(Global())));
}
