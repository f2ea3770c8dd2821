/*
 * Connects each menu item name to the function that builds its window, so the main window creates
 * windows on demand from its menu. Catalogue windows are registered in a loop over allCatalogues;
 * the others are named one by one, and the due-order reminder is installed last.
 */
#include "appwindows.h"
#include "cataloguelist.h"
#include "dailyexpenselist.h"
#include "salarylist.h"
#include "datamodule.h"
#include "mainwindow.h"
#include "leaddayswindow.h"
#include "operatorswindow.h"
#include "initialisewindow.h"
#include "grantswindow.h"
#include "supportwindow.h"
#include "paymentlist.h"
#include "statementwindow.h"
#include "ordereditor.h"
#include "orderlist.h"
#include "orderstats.h"
#include "reminder.h"

void registerAppWindows(TFormmain& mainForm)
{
    // Each catalogue registers under its own menu item, with c captured by value so each factory
    // builds its own catalogue.
    for (const Catalogue c : allCatalogues())
        mainForm.registerWindow(QString::fromLatin1(catalogueMember(c).menuItem), [c] { return createCatalogueWindow(c); });
    mainForm.registerWindow(QStringLiteral("N32"), [] { return new TFormtqts; });
    mainForm.registerWindow(QStringLiteral("N27"), [] { return new TFormrczcgl; });
    mainForm.registerWindow(QStringLiteral("N40"), [] { return new TFormyggzgl; });
    mainForm.registerWindow(QStringLiteral("s_xzczy"), [] { return new Tuserfm(dbhouse().business(), programValues().OperatorCode); });
    mainForm.registerWindow(QStringLiteral("s_czysqgl"), [] { return new Tyhsqglfm(dbhouse().business()); });
    mainForm.registerWindow(QStringLiteral("s_csh"), [] { return new TFormxtcsh(dbhouse().business()); });
    // The only window registered with normalSize set.
    mainForm.registerWindow(QStringLiteral("N4"), [] { return new TFormzxbz; }, /*normalSize=*/true);
    mainForm.registerWindow(QStringLiteral("N26"), createPaymentsWindow); // and its navigation button
    mainForm.registerWindow(QStringLiteral("N35"), [] { return createStatementWindow(); });
    // Held once so both order lists open the same editor.
    const OrderEditorOpener openEditor = runOrderEditor;
    mainForm.registerWindow(QStringLiteral("N24"), [openEditor] { return createOrderList(OrderListKind::Orders, openEditor); });
    mainForm.registerWindow(QStringLiteral("N25"), [openEditor] { return createOrderList(OrderListKind::OrderExpenses, openEditor); });
    // The order query takes its state and caption from the item chosen.
    mainForm.registerWindow(QStringLiteral("N28"), [] { return createOrderList(OrderListKind::OrderQuery); });
    // Same factory as N28.
    mainForm.registerWindow(QStringLiteral("N29"), [] { return createOrderList(OrderListKind::OrderQuery); });
    mainForm.registerWindow(QStringLiteral("N36"), [] { return createOrderStats(OrderStatsKind::StaffMeals); });
    mainForm.registerWindow(QStringLiteral("N37"), [] { return createOrderStats(OrderStatsKind::Receipts); });
    mainForm.registerWindow(QStringLiteral("N39"), [] { return createOrderStats(OrderStatsKind::Profit); });
    // The reminder gets dueOrderCountForReminder as its count.
    installDueReminder(mainForm, dueOrderCountForReminder);
}
