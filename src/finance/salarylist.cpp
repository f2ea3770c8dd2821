/*
 * Lists stored salaries filtered by employee name, year and month, and answers the list window's
 * add, modify and delete hooks with the salary dialogs and the salary data calls.
 * FinanceListWindow supplies the grid, the filter row and the refresh; this class adds three
 * filters and prepareFilters sets them before filtered() turns them into a row query. The add
 * dialog refreshes the list after each salary it stores. The modify dialog saves through the store
 * it is given, and the list is refreshed and the row found again only after that dialog is
 * accepted.
 */
#include "finance/salarylist.h"
#include "platform/base/clock.h"
#include "finance/dailyexpensedialog.h"
#include "data/datamodule.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "finance/salarydialog.h"
#include "platform/uiservices.h"
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The name column, then six amount columns 99 wide shown as numbers, then remark, year and a
// 70-wide month column that is given no text or number kind.
ListGridSpec gridSpec()
{
    ListGridSpec spec;
    spec.name = QStringLiteral("dbgrid1");
    spec.columns = {GridColumn(QStringLiteral("xm"), QStringLiteral("姓名"), 131).text()};
    const char* const amounts[][2] = {{"jbgz", "基本工资"}, {"fwje", "服务费"}, {"cqts", "出勤天数"},
                                      {"tcje", "提成金额"}, {"qtje", "其他金额"}, {"zje", "总工资"}};
    // Field names are plain ASCII and go through fromLatin1; the Chinese titles are UTF-8 in the
    // source and need fromUtf8.
    for (const auto& [field, title] : amounts)
        spec.columns << GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), 99).number();
    spec.columns << GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注"), 99).text()
                 << GridColumn(QStringLiteral("nf"), QStringLiteral("年份"), 99).text()
                 << GridColumn(QStringLiteral("yf"), QStringLiteral("月份"), 70);
    return spec;
}

} // namespace

TFormSalaryList::TFormSalaryList(QWidget* parent)
    : FinanceListWindow(QStringLiteral("TFormyggzgl"), QStringLiteral("员工工资管理"), gridSpec(), parent)
{
    // filterRow is a layout, so the labels and edits are parented to the widget that holds it.
    QWidget* group = filterRow->parentWidget();
    filterRow->addWidget(new QLabel(QStringLiteral("员工姓名"), group));
    nameEdit = FormKit::edit(group, "Edit1");
    filterRow->addWidget(nameEdit);
    filterRow->addWidget(new QLabel(QStringLiteral("年份"), group));
    yearEdit = FormKit::edit(group, "Edit2");
    filterRow->addWidget(yearEdit);
    filterRow->addWidget(new QLabel(QStringLiteral("月份"), group));
    monthFilter = nameCombo(group, "cbyf");
    // Index 0 is the every-month entry and 1 to 12 follow it, so prepareFilters'
    // setCurrentIndex(0) filters on no month.
    monthFilter->addItem(allMonths());
    for (int m = 1; m <= 12; ++m)
        monthFilter->addItem(QString::number(m));
    filterRow->addWidget(monthFilter);
    filterRow->addStretch();
}

void TFormSalaryList::prepareFilters()
{
    nameEdit->clear();
    // The year filter starts at the application clock's current year, not at an empty text.
    yearEdit->setText(QString::number(appClock().today().year()));
    monthFilter->setCurrentIndex(0);
}

RowQuery TFormSalaryList::filtered() const
{
    // The filter texts go in as typed; turning the year and month into numbers is left to
    // salaryRows.
    return salaryRows(dbhouse().business(), nameEdit->text(), yearEdit->text(), monthFilter->currentText());
}

void TFormSalaryList::addRows()
{
    guarded([this] {
        TFormSalaryDialog d(dbhouse().business(), this);
        // Each stored salary shows in the list behind the open dialog.
        connect(&d, &TFormSalaryDialog::stored, this, [this] { guarded([this] { refresh(); }); });
        ui().runModal(&d);
    });
}

void TFormSalaryList::modifyCurrent()
{
    // Read from the current grid row before the dialog opens, so salary.iid still names the row
    // after the refresh below.
    const Salary salary = salaryFromRow([this](const QString& field) { return grid()->currentValue(field); });
    guarded([&] {
        // The dialog calls this store before it closes; a failed update leaves it open with the
        // user's edits.
        TFormSalaryDialog d(dbhouse().business(), salary,
                            [](const Salary& s) { updateSalary(dbhouse().business(), s); }, this);
        // A cancelled dialog leaves the list untouched.
        if (ui().runModal(&d) != QDialog::Accepted)
            return;
        refresh();
        // The refresh reloads the rows, so the modified salary is found again by its iid.
        grid()->locateIid(salary.iid);
    });
}

void TFormSalaryList::deleteRow(qint64 iid)
{
    deleteSalary(dbhouse().business(), iid);
}
