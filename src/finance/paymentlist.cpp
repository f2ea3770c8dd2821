/*
 * Builds the payments window: a filter group of company name and date range, a row of buttons, and
 * a ListGrid whose columns gridSpec fixes, with the payment amount summed in the footer. On first
 * show the range is set to the current month and a search runs. After that, searches run on 查询统计,
 * after each stored payment, after the add dialog closes and after a delete. Each search clears
 * the grid and then loads paymentRows for the three filter texts as they stand. The month and year
 * radios only rewrite the date edits.
 */
#include "finance/paymentlist.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "platform/base/dateformat.h"
#include "common/datefield.h"
#include "finance/financelistwindow.h"
#include "platform/formkit.h"
#include "common/gridexport.h"
#include "shell/guarded.h"
#include "platform/listgrid.h"
#include "finance/paymentdialog.h"
#include "finance/data/payments.h"
#include "common/printgrid.h"
#include "platform/uiservices.h"
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <exception>

namespace {

// Of the seven columns only hkje is summed, and the footer label "合计：" sits under the first
// column.
ListGridSpec gridSpec()
{
    ListGridSpec spec;
    spec.name = QStringLiteral("DBGridEh1");
    spec.rowSelect = true;
    spec.columns = {
        GridColumn(QStringLiteral("zddh"), QStringLiteral("自动编号"), 147).text().footerLabel(QStringLiteral("合计：")),
        GridColumn(QStringLiteral("khbh"), QStringLiteral("合作公司编号"), 117).text(),
        GridColumn(QStringLiteral("khmc"), QStringLiteral("合作公司名称"), 197).text(),
        GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注"), 190).text(),
        GridColumn(QStringLiteral("hkje"), QStringLiteral("付款金额"), 138).sum(),
        GridColumn(QStringLiteral("skfs"), QStringLiteral("结算方式"), 90).text(),
        GridColumn(QStringLiteral("djrq"), QStringLiteral("日期"), 102).date(),
    };
    return spec;
}

} // namespace

TFormPaymentList::TFormPaymentList(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFormcwszgl_fk"));
    setWindowTitle(QStringLiteral("财务付款管理"));

    auto* tabs = new QTabWidget(this);
    auto* page = new QWidget(tabs);
    tabs->addTab(page, QStringLiteral("财务付款管理"));

    auto* filterBox = new QGroupBox(QStringLiteral("查询条件"), page);
    auto* filterRow = new QHBoxLayout(filterBox);
    filterRow->addWidget(new QLabel(QStringLiteral("合作公司名称"), filterBox));
    companyEdit = FormKit::edit(filterBox, "Edit4");
    filterRow->addWidget(companyEdit, 1);

    auto* rangeBox = new QGroupBox(QStringLiteral("日期段选择"), filterBox);
    auto* rangeRow = new QHBoxLayout(rangeBox);
    monthRadio = new QRadioButton(QStringLiteral("按月"), rangeBox);
    monthRadio->setObjectName(QStringLiteral("rbzc1"));
    monthRadio->setChecked(true);
    yearRadio = new QRadioButton(QStringLiteral("按年"), rangeBox);
    yearRadio->setObjectName(QStringLiteral("rbzc2"));
    fromEdit = FormKit::edit(rangeBox, "Edit5");
    fromButton = DateField::newButton(rangeBox, QStringLiteral("BitBtn9"));
    toEdit = FormKit::edit(rangeBox, "Edit6");
    toButton = DateField::newButton(rangeBox, QStringLiteral("BitBtn10"));
    rangeRow->addWidget(monthRadio);
    rangeRow->addWidget(yearRadio);
    rangeRow->addWidget(new QLabel(QStringLiteral("日期从"), rangeBox));
    rangeRow->addWidget(fromEdit);
    rangeRow->addWidget(fromButton);
    rangeRow->addWidget(new QLabel(QStringLiteral("到"), rangeBox));
    rangeRow->addWidget(toEdit);
    rangeRow->addWidget(toButton);
    filterRow->addWidget(rangeBox);
    DateField::attach(fromEdit, fromButton, DateField::Variant::HiddenButton, toEdit);
    DateField::attach(toEdit, toButton, DateField::Variant::HiddenButton);

    auto* buttons = new QHBoxLayout;
    searchButton = FormKit::button(page, "BitBtn11", QStringLiteral("查询统计"));
    addButton = FormKit::button(page, "BitBtn12", QStringLiteral("新增支出"));
    deleteButton = FormKit::button(page, "BitBtn14", QStringLiteral("删除支出"));
    exportButton = FormKit::button(page, "BitBtn15", QStringLiteral("导出Excel"));
    printButton = FormKit::button(page, "BitBtn23", QStringLiteral("打印列表"));
    backButton = FormKit::button(page, "BitBtn16", QStringLiteral("返回"));
    for (QPushButton* b : {searchButton, addButton, deleteButton, exportButton, printButton, backButton})
        buttons->addWidget(b);
    // The stretch keeps the buttons packed to the left.
    buttons->addStretch();

    m_grid = new ListGrid(gridSpec(), page);

    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(filterBox);
    pageLayout->addLayout(buttons);
    pageLayout->addWidget(m_grid, 1);
    auto* root = new QVBoxLayout(this);
    // Zero margins let the tab widget fill the whole window.
    root->setContentsMargins(0, 0, 0, 0);
    root->addWidget(tabs);

    // The shortcuts only set the range; the next "查询统计" applies it.
    connect(monthRadio, &QRadioButton::clicked, this, [this] {
        const auto [from, to] = monthRange(appClock().today());
        setRange(from, to);
    });
    connect(yearRadio, &QRadioButton::clicked, this, [this] {
        const auto [from, to] = yearRange(appClock().today());
        setRange(from, to);
    });
    connect(searchButton, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    connect(addButton, &QPushButton::clicked, this, &TFormPaymentList::addClick);
    connect(deleteButton, &QPushButton::clicked, this, &TFormPaymentList::deleteClick);
    connect(printButton, &QPushButton::clicked, this,
            [this] { PrintGrid(*m_grid, this, QStringLiteral("付款明细报表"), QStringLiteral("s")); });
    // Export and back are wired by the shared helper, not by handlers of this window.
    wireExportAndBack(this, m_grid, exportButton, backButton);
}

void TFormPaymentList::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    // Only the first show resets the filters and searches; a later show keeps the filters and rows
    // as they were.
    if (m_shown)
        return;
    m_shown = true;
    companyEdit->clear();
    const auto [from, to] = monthRange(appClock().today());
    setRange(from, to);
    // Runs through guarded like the button, so a failing first query is handled the same way as a
    // failing click.
    guarded([this] { search(); });
}

void TFormPaymentList::setRange(const QDate& from, const QDate& to)
{
    fromEdit->setText(DateFormat::text(from));
    toEdit->setText(DateFormat::text(to));
}

void TFormPaymentList::search()
{
    // A failed query leaves the list empty, not showing the previous filter's rows.
    m_grid->clear();
    // The filter texts go in unconverted; the header lists ConversionError among what this may
    // throw.
    m_grid->load(paymentRows(dbhouse().business(), {companyEdit->text(), fromEdit->text(), toEdit->text()}));
}

void TFormPaymentList::addClick()
{
    // Holds an error thrown while building, resetting or running the dialog. If resetFields
    // throws, the dialog is never shown.
    std::exception_ptr failure;
    try {
        TFormPaymentDialog dialog(dbhouse().business(), this);
        // Each stored payment refreshes the list while the dialog is still open.
        connect(&dialog, &TFormPaymentDialog::stored, this, [this] { guarded([this] { search(); }); });
        dialog.resetFields();
        ui().runModal(&dialog);
    } catch (...) {
        failure = std::current_exception();
    }
    // The list is queried again before a failure of the dialog is told.
    guarded([this] { search(); });
    if (failure)
        guarded([&] { std::rethrow_exception(failure); });
}

void TFormPaymentList::deleteClick()
{
    deleteCurrentRow(*m_grid, [this](qint64 iid) {
        deletePayment(dbhouse().business(), iid);
        // search reads the filter edits as they are now, so text typed since the last 查询统计 applies
        // to the list after a delete.
        search();
    });
}

QWidget* createPaymentsWindow()
{
    // The window has no parent; the caller that opens it takes ownership.
    return new TFormPaymentList;
}
