#include "dailyexpenselist.h"
#include "clock.h"
#include "dailyexpensedialog.h"
#include "datamodule.h"
#include "dateformat.h"
#include "datefield.h"
#include "formkit.h"
#include "gridexport.h"
#include "gridload.h"
#include "guarded.h"
#include "listgrid.h"
#include "mainwindow.h"
#include "printgrid.h"
#include "uiservices.h"
#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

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
    spec.clickedIid = &programValues().CurrentIid;
    return spec;
}

QHBoxLayout* dateRow(QWidget* owner, const QString& label, QLineEdit** edit, const char* editName,
                     QPushButton** button, const char* buttonName)
{
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(label, owner));
    *edit = FormKit::edit(owner, editName);
    *button = DateField::newButton(owner, QString::fromLatin1(buttonName));
    row->addWidget(*edit);
    row->addWidget(*button);
    return row;
}

} // namespace

TFormrczcgl::TFormrczcgl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFormrczcgl"));
    setWindowTitle(QStringLiteral("日常其它收支管理"));

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addLayout(dateRow(box, QStringLiteral("日期从"), &fromEdit, "Edit2", &fromButton, "BitBtn7"));
    boxLayout->addLayout(dateRow(box, QStringLiteral("到"), &toEdit, "Edit3", &toButton, "BitBtn8"));
    boxLayout->addWidget(new QLabel(QStringLiteral("费用名称"), box));
    nameFilter = nameCombo(box, "cbzclx");
    nameFilter->setMinimumWidth(160);
    boxLayout->addWidget(nameFilter);
    boxLayout->addStretch();

    auto* buttons = new QHBoxLayout;
    queryButton = FormKit::button(this, "BitBtn1", QStringLiteral("查询"));
    addButton = FormKit::button(this, "BitBtn2", QStringLiteral("新增"));
    modifyButton = FormKit::button(this, "BitBtn3", QStringLiteral("修改"));
    deleteButton = FormKit::button(this, "BitBtn4", QStringLiteral("删除"));
    exportButton = FormKit::button(this, "BitBtn5", QStringLiteral("导出Excel"));
    printButton = FormKit::button(this, "BitBtn9", QStringLiteral("打印列表"));
    backButton = FormKit::button(this, "BitBtn6", QStringLiteral("返回"));
    for (QPushButton* b : {queryButton, addButton, modifyButton, deleteButton, exportButton, printButton, backButton})
        buttons->addWidget(b);
    buttons->addSpacing(16);
    buttons->addWidget(new QLabel(QStringLiteral("提示：请先点击“新增”按钮！"), this));
    buttons->addStretch();

    m_grid = new ListGrid(gridSpec(), this);

    auto* root = new QVBoxLayout(this);
    root->addWidget(box);
    root->addLayout(buttons);
    root->addWidget(m_grid, 1);

    // From the start date the picker moves on to the end date.
    DateField::attach(fromEdit, fromButton, DateField::Variant::HiddenButton, toEdit);
    DateField::attach(toEdit, toButton, DateField::Variant::HiddenButton);
    connect(queryButton, &QPushButton::clicked, this, [this] { guarded([this] { query(); }); });
    connect(addButton, &QPushButton::clicked, this, &TFormrczcgl::addClick);
    connect(modifyButton, &QPushButton::clicked, this, &TFormrczcgl::modifyClick);
    connect(deleteButton, &QPushButton::clicked, this, &TFormrczcgl::deleteClick);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (!m_grid->isEmpty())
            ExportGridToFile(*m_grid, this);
    });
    connect(printButton, &QPushButton::clicked, this,
            [this] { PrintGrid(*m_grid, this, QStringLiteral("日常收支报表"), QStringLiteral("s")); });
    connect(backButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
}

void TFormrczcgl::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    firstShow();
}

void TFormrczcgl::firstShow()
{
    const QDate today = appClock().today();
    fromEdit->setText(DateFormat::text(today.addDays(-90)));
    toEdit->setText(DateFormat::text(today));
    guarded([this] {
        offerNames(nameFilter, QStringList{allExpenseNames()} + expenseNames(dbhouse().business()));
        nameFilter->setCurrentIndex(0);
        query();
    });
}

void TFormrczcgl::query()
{
    // A failed query leaves the list empty, not showing rows it no longer selects.
    m_grid->clear();
    m_last = dailyExpenseList({fromEdit->text(), toEdit->text(), nameFilter->currentText()});
    loadGrid(*m_grid, dbhouse().business(), m_last.sql, m_last.binds);
}

void TFormrczcgl::refresh()
{
    loadGrid(*m_grid, dbhouse().business(), m_last.sql, m_last.binds);
}

void TFormrczcgl::addClick()
{
    guarded([this] {
        TFormxzrczc d(dbhouse().business(), this);
        // Each stored expense shows in the list behind the open dialog.
        connect(&d, &TFormxzrczc::stored, this, [this] {
            guarded([this] {
                refresh();
                if (!m_grid->isEmpty())
                    m_grid->setCurrent(m_grid->rowCount() - 1);
            });
        });
        ui().runModal(&d);
    });
}

void TFormrczcgl::modifyClick()
{
    if (m_grid->isEmpty())
        return;
    const DailyExpense expense = dailyExpenseFromRow(
        [this](const QString& field) { return m_grid->currentValue(field); });
    guarded([&] {
        TFormxzrczc d(dbhouse().business(), expense, this);
        ui().runModal(&d);
    });
    // Whatever the dialog did, the list is read again and stands on the row.
    guarded([&] {
        query();
        m_grid->locateIid(expense.iid);
    });
}

void TFormrczcgl::deleteClick()
{
    if (m_grid->isEmpty())
        return;
    const qint64 iid = m_grid->currentIid();
    if (!ui().askDestructive(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    guarded([this, iid] {
        deleteDailyExpense(dbhouse().business(), iid);
        query();
    });
}
