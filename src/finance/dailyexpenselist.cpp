/*
 * The daily-expense list window, built on FinanceListWindow: the constructor adds a date range and
 * an expense-name filter to the query group, plus a print button. prepareFilters fills those
 * widgets with their defaults, and filtered() reads them into the row query for the grid. addRows
 * and modifyCurrent open TFormDailyExpenseDialog on the business database and read the list again
 * afterwards. deleteRow removes one row by its iid. The filter widgets created here are the state
 * that prepareFilters writes and filtered() reads.
 */
#include "finance/dailyexpenselist.h"
#include "platform/base/clock.h"
#include "finance/dailyexpensedialog.h"
#include "finance/data/dailyexpenses.h"
#include "data/datamodule.h"
#include "platform/base/dateformat.h"
#include "common/datefield.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "common/printgrid.h"
#include "platform/uiservices.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The grid's columns are the h_rczcb fields. Only the amount column is summed, and its footer
// label "合计:" sits in the number column.
ListGridSpec gridSpec()
{
    ListGridSpec spec;
    spec.name = QStringLiteral("dbgrid3");
    spec.columns = {
        GridColumn(QStringLiteral("djh"), QStringLiteral("自动编号"), 133).text().footerLabel(QStringLiteral("合计:")),
        GridColumn(QStringLiteral("drq"), QStringLiteral("日期"), 110).date(),
        GridColumn(QStringLiteral("fymc"), QStringLiteral("费用名称"), 250).text(),
        GridColumn(QStringLiteral("je"), QStringLiteral("支出金额"), 110).sum(),
        GridColumn(QStringLiteral("jsfs"), QStringLiteral("结算方式"), 99).text(),
        GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注"), 110).text(),
    };
    return spec;
}

// A label, a date edit and its ">>>" button in the query group.
void addDateFilter(QHBoxLayout* row, QWidget* owner, const QString& label, QLineEdit** edit, const char* editName,
                   QPushButton** button, const char* buttonName)
{
    row->addWidget(new QLabel(label, owner));
    *edit = FormKit::edit(owner, editName);
    *button = DateField::newButton(owner, QString::fromLatin1(buttonName));
    row->addWidget(*edit);
    row->addWidget(*button);
}

} // namespace

TFormDailyExpenseList::TFormDailyExpenseList(QWidget* parent)
    : FinanceListWindow(QStringLiteral("TFormrczcgl"), QStringLiteral("日常其它收支管理"), gridSpec(), parent)
{
    // The filter widgets are parented to the query group that holds filterRow, so they appear
    // inside that group.
    QWidget* group = filterRow->parentWidget();
    addDateFilter(filterRow, group, QStringLiteral("日期从"), &fromEdit, "Edit2", &fromButton, "BitBtn7");
    addDateFilter(filterRow, group, QStringLiteral("到"), &toEdit, "Edit3", &toButton, "BitBtn8");
    filterRow->addWidget(new QLabel(QStringLiteral("费用名称"), group));
    nameFilter = nameCombo(group, "cbzclx");
    nameFilter->setMinimumWidth(160);
    filterRow->addWidget(nameFilter);
    filterRow->addStretch();

    printButton = ownButton("BitBtn9", QStringLiteral("打印列表"));
    // The hint is inserted before the button row's last item rather than appended, so that item
    // stays last.
    buttonRow->insertWidget(buttonRow->count() - 1, new QLabel(QStringLiteral("提示：请先点击“新增”按钮！"), this));

    // From the start date the picker moves on to the end date.
    DateField::attach(fromEdit, fromButton, DateField::Variant::HiddenButton, toEdit);
    // The end date has no field after it, so its picker moves on to nothing.
    DateField::attach(toEdit, toButton, DateField::Variant::HiddenButton);
    connect(printButton, &QPushButton::clicked, this,
            [this] { PrintGrid(*grid(), this, QStringLiteral("日常收支报表"), QStringLiteral("s")); });
}

void TFormDailyExpenseList::prepareFilters()
{
    const QDate today = appClock().today();
    // The range runs from ninety days before today through today, both as date text.
    fromEdit->setText(DateFormat::text(today.addDays(-90)));
    toEdit->setText(DateFormat::text(today));
    // The "所有" choice comes first, followed by the stored names. offerNames leaves the text empty,
    // so index 0 must be selected explicitly to make the filter narrow nothing.
    offerNames(nameFilter, QStringList{allExpenseNames()} + expenseNames(dbhouse().business()));
    nameFilter->setCurrentIndex(0);
}

RowQuery TFormDailyExpenseList::filtered() const
{
    // The dates go in as typed; dailyExpenseList converts them, and a text that is no date throws
    // ConversionError from here.
    return dailyExpenseRows(dbhouse().business(), {fromEdit->text(), toEdit->text(), nameFilter->currentText()});
}

void TFormDailyExpenseList::addRows()
{
    guarded([this] {
        // The dialog's constructor throws DbError while it draws the number and reads the choices,
        // which is why it is built inside guarded.
        TFormDailyExpenseDialog d(dbhouse().business(), this);
        // Each stored expense shows in the list behind the open dialog.
        connect(&d, &TFormDailyExpenseDialog::stored, this, [this] {
            guarded([this] {
                refresh();
                // The list is in number order, so the cursor goes to the last row. An empty grid
                // has no row to stand on.
                if (!grid()->isEmpty())
                    grid()->setCurrent(grid()->rowCount() - 1);
            });
        });
        ui().runModal(&d);
    });
}

void TFormDailyExpenseList::modifyCurrent()
{
    // The expense is read from the current row before the dialog opens; its iid is needed
    // afterwards to find the row again.
    const DailyExpense expense = dailyExpenseFromRow([this](const QString& field) { return grid()->currentValue(field); });
    guarded([&] {
        TFormDailyExpenseDialog d(dbhouse().business(), expense, this);
        ui().runModal(&d);
    });
    // Whatever the dialog did, the list is read again and stands on the row.
    guarded([&] {
        query();
        grid()->locateIid(expense.iid);
    });
}

void TFormDailyExpenseList::deleteRow(qint64 iid)
{
    // The removal goes through deleteDailyExpense, which passes the affected row count to
    // requireRecord.
    deleteDailyExpense(dbhouse().business(), iid);
}
