/*
 * Builds the three fixed OrderEditorDescription values that tell the one order editor window which
 * line pages, object names, required columns, read-only and key-filtered fields and save mode each
 * editor kind uses. incomePage and receiptPage fill the object names every editor shares,
 * salePages adds the popup items and progress bar of the new- and modify-order editors, and
 * withExpenses places an expense page between income and receipt. orderEditorDescription builds
 * all three once, on its first call, and hands out references to them.
 */
#include "orders/ordereditor.h"

// The three order editors as descriptions of the one editor window.

namespace {

// Header columns that must be filled before a line is added or modified, and before a new order is
// saved; kNoServiceDate is the same list without fwdrq.
const std::vector<const char*> kAllDates{"drq", "khmc1", "fwdrq"};
const std::vector<const char*> kNoServiceDate{"drq", "khmc1"};

// An income page with the shared object names only; popup, import, delete-all and progress stay
// null, so the page has no menu unless the caller sets them.
LinePageDescription incomePage(const QString& title, std::vector<const char*> checks, bool records)
{
    return {.kind = LineKind::Income, .title = title, .tabName = "TabSheet1", .gridName = "dbgrid2",
            .addName = "BitBtn3", .modifyName = "BitBtn4", .removeName = "BitBtn5", .exportName = "BitBtn6",
            .checks = std::move(checks), .recordsClicks = records};
}

// Like incomePage, this leaves the popup names null, so the expense editor's receipt page, which
// uses it as returned, has no popup menu.
LinePageDescription receiptPage(std::vector<const char*> checks, bool records)
{
    return {.kind = LineKind::Receipt, .title = QStringLiteral("收款明细"), .tabName = "TabSheet2",
            .gridName = "dbgrid3", .addName = "BitBtn7", .modifyName = "BitBtn8", .removeName = "BitBtn9",
            .exportName = "BitBtn10", .checks = std::move(checks), .recordsClicks = records};
}

// The new-order and modify-order editors import income and receipt lines.
std::vector<LinePageDescription> salePages(const std::vector<const char*>& checks, bool records)
{
    // Both pages take the same checks and click recording; only the income page gets the import
    // progress bar.
    LinePageDescription income = incomePage(QStringLiteral("收入明细"), checks, records);
    income.popupName = "PopupMenu1";
    income.importName = "N4";
    income.deleteAllName = "N3";
    income.progress = true;
    LinePageDescription receipt = receiptPage(checks, records);
    receipt.popupName = "PopupMenu2";
    receipt.importName = "N2";
    receipt.deleteAllName = "N6";
    return {income, receipt};
}

// kComputed fields are read-only in every editor; kAmounts are the six amount fields given the
// numeric key filter where an editor lists them.
const QStringList kComputed{QStringLiteral("Edit11"), QStringLiteral("Edit14"), QStringLiteral("Edit16")};
const QStringList kAmounts{QStringLiteral("Edit11"), QStringLiteral("Edit12"), QStringLiteral("Edit13"),
                           QStringLiteral("Edit14"), QStringLiteral("Edit15"), QStringLiteral("Edit16")};

// The new-order editor requires all of kAllDates on its line pages and before "保存订单" stores, and
// its line grids record clicks.
OrderEditorDescription newOrder()
{
    return {.kind = OrderEditorKind::NewOrder,
            .className = "TFormxzdd",
            .caption = QStringLiteral("新增订单"),
            .size = QSize(891, 600),
            .pages = salePages(kAllDates, true),
            .lineWrite = LineWrite::NewOrderEditor,
            .save = HeaderSave::InsertOnSave,
            .saveChecks = kAllDates,
            .readOnly = kComputed,
            .keyFiltered = kAmounts};
}

// No saveChecks here, because the header is updated on every close rather than saved by the
// button; line clicks are not recorded.
OrderEditorDescription modifyOrder()
{
    // No key filter here: any text can be typed, and a close refuses it.
    return {.kind = OrderEditorKind::ModifyOrder,
            .className = "TFormxgdd",
            .caption = QStringLiteral("修改订单"),
            .size = QSize(960, 566),
            .pages = salePages(kNoServiceDate, false),
            .lineWrite = LineWrite::ModifyOrderEditor,
            .save = HeaderSave::UpdateOnClose,
            .readOnly = kComputed};
}

OrderEditorDescription withExpenses()
{
    // Expense lines record no click: a modify returns to the line it changed all the same.
    const LinePageDescription expense{.kind = LineKind::Expense,
                                      .title = QStringLiteral("支出明细(应付)"),
                                      .tabName = "TabSheet3",
                                      .gridName = "DBGridEh2",
                                      .addName = "BitBtn13",
                                      .modifyName = "BitBtn14",
                                      .removeName = "BitBtn15",
                                      .exportName = "BitBtn16",
                                      .checks = kNoServiceDate,
                                      .popupName = "PopupMenu1",
                                      .importName = "N1",
                                      .deleteAllName = "N3",
                                      .progress = true};
    // Tabs run income, expense, receipt; only the income page still requires fwdrq. The
    // registration date button is left out, and the expense total and state fields are shown.
    return {.kind = OrderEditorKind::WithExpenses,
            .className = "TFormxzddzc",
            .caption = QStringLiteral("订单支出管理(订单修改)"),
            .size = QSize(960, 640),
            .pages = {incomePage(QStringLiteral("收入明细(应收)"), kAllDates, true), expense,
                      receiptPage(kNoServiceDate, true)},
            .lineWrite = LineWrite::ExpensesEditor,
            .save = HeaderSave::UpdateWithExpensesOnClose,
            // What the sale fixed stays as it was; the service date changes through its button only.
            .readOnly = kComputed
                + QStringList{QStringLiteral("Edit1"), QStringLiteral("Edit2"), QStringLiteral("Edit3"),
                              QStringLiteral("Edit4"), QStringLiteral("Edit5"), QStringLiteral("Edit6"),
                              QStringLiteral("Edit7"), QStringLiteral("Edit8"), QStringLiteral("Edit9"),
                              QStringLiteral("Edit10"), QStringLiteral("Edit17")},
            .keyFiltered = kAmounts,
            .registrationDateButton = false,
            .expenseTotalAndState = true};
}

} // namespace

// The static array is built once, on the first call, and lives until the program ends, so the
// returned references never dangle; each call after the first only picks an element.
const OrderEditorDescription& orderEditorDescription(OrderEditorKind kind)
{
    static const OrderEditorDescription descriptions[] = {newOrder(), modifyOrder(), withExpenses()};
    switch (kind) {
    case OrderEditorKind::NewOrder: return descriptions[0];
    case OrderEditorKind::ModifyOrder: return descriptions[1];
    // WithExpenses breaks out so the return after the switch covers it, and any value outside the
    // enum gets the same description, leaving no path without a return.
    case OrderEditorKind::WithExpenses: break;
    }
    return descriptions[2];
}
