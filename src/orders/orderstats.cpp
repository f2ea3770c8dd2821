/*
 * Sets up the three statistics windows and the one widget that shows any of them. orderStatsConfig
 * picks the class name, caption, date label, picker buttons, grid columns and statement for a
 * kind. TFormOrderStats lays out the date range, the shared button row and one grid from that
 * config, and wires 查询 to query(). On its first show it fills in the last thirty days and runs
 * query() once; after that, only the button queries again.
 */
#include "orders/orderstats.h"
#include "data/datamodule.h"
#include "shell/guarded.h"
#include "platform/listgrid.h"
#include "orders/orderlistcolumns.h"
#include "orders/orderlistparts.h"
#include "orders/data/orderqueries.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace OrderColumns;

OrderStatsConfig orderStatsConfig(OrderStatsKind kind)
{
    OrderStatsConfig c;
    switch (kind) {
    case OrderStatsKind::StaffMeals:
        c.className = QStringLiteral("TFormgzctj");
        c.caption = QStringLiteral("工作餐统计");
        // "服务日期" although the range applies to the registration date the line copied.
        c.fromLabel = QStringLiteral("服务日期");
        c.dateButtons = OrderStatsConfig::DateButtons::Both;
        // The first column carries the footer's total label. 数量 is a number column made into a
        // summed one, so its footer adds up the quantities the way the money columns add up
        // amounts.
        c.columns = {date("fwdrq", "服务日期").footerLabel(totalLabel()),
                     text("qbaddr", "举办地点", 120),
                     text("sgdh", "订单编号", 120),
                     text("srmc", "项目名称", 140),
                     GridColumn(number("sl", "数量")).sum(),
                     number("dj", "单价"),
                     money("je", "金额"),
                     text("bzsm", "备注", 200)};
        c.query = staffMealRows;
        break;
    case OrderStatsKind::Receipts:
        c.className = QStringLiteral("TFormskmxtj");
        c.caption = QStringLiteral("收款明细统计");
        c.fromLabel = QStringLiteral("服务日期");
        // StartOnly gives the start edit a picker and the end edit none; that picker still moves
        // on to the end edit.
        c.dateButtons = OrderStatsConfig::DateButtons::StartOnly;
        c.columns = {text("sgdh", "订单编号", 120).footerLabel(totalLabel()),
                     text("lb", "订单类别", 70),
                     text("qbaddr", "举办地点", 120),
                     date("fwdrq", "服务日期"),
                     text("ywy", "员工姓名", 70),
                     date("skrq", "收款日期", 130),
                     text("xmmc", "收款项目名称", 120),
                     money("je", "金额"),
                     text("bzsm", "备注", 200)};
        c.query = receiptDetailRows;
        break;
    // Profit leaves dateButtons at its default None, so its range has no picker buttons.
    case OrderStatsKind::Profit:
        c.className = QStringLiteral("TFormddllcx");
        c.caption = QStringLiteral("订单利润查询");
        c.fromLabel = QStringLiteral("登记日期从");
        // A plain colon here, unlike totalLabel()'s full-width one.
        c.columns = {date("fwdrq", "服务日期").footerLabel(QStringLiteral("合计:")),
                     text("sgdh", "订单编号", 120),
                     text("lb", "类别", 70),
                     text("qbaddr", "举办地点", 120),
                     text("ywy", "业务员", 70),
                     money("srzje", "收入总额"),
                     money("dgje", "点歌费用"),
                     money("zkje", "折扣金额"),
                     money("ddzje", "订单总额"),
                     money("zcje", "支出金额"),
                     money("lljez", "利润金额"),
                     text("bzsm", "备注", 200)};
        c.query = orderProfitRows;
        break;
    }
    return c;
}

TFormOrderStats::TFormOrderStats(OrderStatsConfig config, QWidget* parent)
    : QWidget(parent), m_config(std::move(config))
{
    setObjectName(m_config.className);
    setWindowTitle(m_config.caption);

    auto* filter = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* fields = new QHBoxLayout(filter);
    using Buttons = OrderStatsConfig::DateButtons;
    // The first flag is true for StartOnly and Both, the second only for Both.
    m_dates = DateRangeFields::add(filter, fields, m_config.fromLabel, m_config.dateButtons != Buttons::None,
                                   m_config.dateButtons == Buttons::Both);
    // The public fields point at the same widgets m_dates holds; those widgets live as children of
    // filter.
    fromEdit = m_dates.from;
    fromButton = m_dates.fromButton;
    toEdit = m_dates.to;
    toButton = m_dates.toButton;
    fields->addStretch();

    // No own buttons: the row is just 查询, 导出Excel and 返回.
    const OrderButtonRow buttons = OrderButtonRow::add(this);
    queryButton = buttons.query;
    exportButton = buttons.exportButton;
    backButton = buttons.back;
    buttons.row->addStretch();

    ListGridSpec spec;
    spec.name = QStringLiteral("dbgrid1");
    spec.columns = m_config.columns;
    spec.rowSelect = true;
    // rowSelect makes a click select the whole row.
    m_grid = new ListGrid(spec, this);

    auto* root = new QVBoxLayout(this);
    root->addWidget(filter);
    root->addLayout(buttons.row);
    // Stretch factor 1: the grid takes all the height the filter and button row leave.
    root->addWidget(m_grid, 1);

    // Wiring comes last because it needs m_grid. No exportable check is given, so export goes only
    // by whether the grid holds rows.
    buttons.wire(this, [this] { query(); }, m_grid);
}

void TFormOrderStats::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show fills in the range and queries; later shows after a hide keep the typed
    // dates and the rows.
    if (m_shown)
        return;
    m_shown = true;
    m_dates.setLastThirtyDays();
    // query() can throw ConversionError or DbError, so it runs through guarded() here just as it
    // does from the button.
    guarded([this] { query(); });
}

void TFormOrderStats::query()
{
    // The grid is cleared before the statement runs, so a date that fails to convert, or a failing
    // statement, leaves it empty rather than holding the previous rows.
    m_grid->clear();
    // The dates go in as the typed text; the config's query does the conversion and throws on a
    // bad date.
    m_grid->load(m_config.query(dbhouse().business(), fromEdit->text(), toEdit->text()));
}

QWidget* createOrderStats(OrderStatsKind kind)
{
    // No parent is given; the caller takes ownership of the window.
    return new TFormOrderStats(orderStatsConfig(kind));
}
