/*
 * Builds the menu table the main window reads: each top menu holds items that pair an object name
 * and a caption with either a window factory or a fixed action, and the navigation buttons point
 * back at items by those names. Factories are lambdas, so no window exists until an item is
 * chosen, and each choice builds a new one. The two install functions attach the due-order count
 * to the main window's reminder and attach the clearing of abandoned orders to every sign-in on
 * the business database.
 */
#include "wiring/programmenu.h"
#include "catalogues/cataloguelist.h"
#include "finance/dailyexpenselist.h"
#include "data/datamodule.h"
#include "shell/grantswindow.h"
#include "shell/initialisewindow.h"
#include "catalogues/leaddayswindow.h"
#include "shell/mainwindow.h"
#include "shell/operatorswindow.h"
#include "orders/ordereditor.h"
#include "orders/orderlist.h"
#include "orders/data/orderdb.h"
#include "platform/base/clock.h"
#include "orders/orderstats.h"
#include "finance/paymentlist.h"
#include "shell/reminder.h"
#include "finance/salarylist.h"
#include "finance/statementwindow.h"
#include "shell/supportwindow.h"

namespace {

// Captures the enum by value so each menu item's factory opens the list for its own catalogue,
// however many items share this helper.
WindowFactory catalogue(Catalogue which)
{
    return [which] { return createCatalogueWindow(which); };
}

WindowFactory orderList(OrderListKind kind)
{
    // The list is handed runOrderEditor as the editor it opens for a row, so both order menu items
    // reach the same editor code.
    return [kind] { return createOrderList(kind, runOrderEditor); };
}

WindowFactory orderStats(OrderStatsKind kind)
{
    return [kind] { return createOrderStats(kind); };
}

} // namespace

MenuTable programMenu()
{
    // Items without a window use the designated initialisers so only the action, forEveryone and
    // normalSize fields are set; the rest keep their defaults.
    MenuTable t;
    t.menus = {
        {"m_jcsjgl", "基础数据管理",
         {{"N2", "收入项目管理", catalogue(Catalogue::IncomeItems)},
          {"N6", "支出项目管理", catalogue(Catalogue::ExpenseItems)},
          {"N12", "员工信息管理", catalogue(Catalogue::Employees)},
          {"N17", "合作公司管理", catalogue(Catalogue::Partners)},
          {"N18", "订单类别设置", catalogue(Catalogue::OrderCategories)},
          {"N21", "结算方式设置", catalogue(Catalogue::SettlementMethods)},
          {"N23", "收款项目名称设置", catalogue(Catalogue::ReceiptItems)},
          {"N32", "服务时间提前天数设置", [] { return new TFormLeadDays; }}}},
        {"m_rccl", "日常业务管理",
         {{"N24", "订单管理", orderList(OrderListKind::Orders)},
          // The main window opens it with the reminder's flag cleared.
          {"N25", "订单支出管理", orderList(OrderListKind::OrderExpenses)}}},
        {"N11", "财务管理",
         {{"N26", "财务付款管理(付款给合作公司)", createPaymentsWindow},
          {"N35", "合作公司应付款对账", createStatementWindow},
          {"N27", "日常其他支出", [] { return new TFormDailyExpenseList; }},
          {"N40", "员工工资管理", [] { return new TFormSalaryList; }}}},
        // The order query: the main window sets the state filter and the
        // caption from the item chosen.
        {"m_sjtj", "数据查询管理",
         {{"N28", "已完结婚庆订单查询", [] { return createOrderList(OrderListKind::OrderQuery); }},
          {"N29", "未完结订单查询", [] { return createOrderList(OrderListKind::OrderQuery); }},
          {"N36", "工作餐统计", orderStats(OrderStatsKind::StaffMeals)},
          {"N37", "收款明细查询", orderStats(OrderStatsKind::Receipts)},
          {"N39", "订单利润查询", orderStats(OrderStatsKind::Profit)}}},
        {"m_czygl", "操作员管理",
         {{"s_xzczy", "编辑操作员", [] { return new TFormOperators(dbhouse().business(), programValues().OperatorCode); }},
          {"s_czysqgl", "操作员授权管理", [] { return new TFormGrants(dbhouse().business()); }}}},
        {"m_xtwh", "系统维护", {{"s_csh", "系统初始化", [] { return new TFormInitialise(dbhouse().business()); }}}},
        {"About", "在线帮助",
         {{.name = "N9", .caption = "软件操作帮助", .does = MenuDoes::ShowHelp, .forEveryone = true},
          {.name = "N4", .caption = "在线帮助", .window = [] { return new TFormSupport; }, .forEveryone = true, .normalSize = true},
          {.name = "N1", .caption = "-", .does = MenuDoes::Separator, .forEveryone = true},
          {.name = "n22", .caption = "退出", .does = MenuDoes::Quit, .forEveryone = true}}},
    };
    // Each button's third field is the object name of a menu item above, so a button opens the
    // same window as that item; a name missing from the menus leaves the button with nothing to
    // match.
    t.navigation = {
        {"spSkinButton13", "收入项目管理", "N2"}, {"spSkinButton6", "支出项目管理", "N6"},
        {"spSkinButton15", "合作公司管理", "N17"}, {"spSkinButton2", "婚庆订单管理", "N24"},
        {"spSkinButton3", "订单支出管理", "N25"}, {"spSkinButton14", "财务付款管理", "N26"},
        {"spSkinButton1", "合作公司对账", "N35"}, {"spSkinButton4", "工作餐统计", "N36"},
    };
    return t;
}

void installProgramReminder(TFormMain& mainForm)
{
    // dueOrderCountForReminder is passed as a function, so the reminder calls it for a fresh count
    // each time it runs rather than once here.
    installDueReminder(mainForm, dueOrderCountForReminder);
}

void installSignInWork(Tdbhouse& data)
{
    // The clock is read inside the lambda, so each sign-in uses the time of that sign-in, not the
    // time this was installed.
    data.setAfterSignIn([](const QSqlDatabase& db) { clearAbandonedOrders(db, appClock().now()); });
}
