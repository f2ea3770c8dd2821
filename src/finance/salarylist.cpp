#include "salarylist.h"
#include "clock.h"
#include "dailyexpensedialog.h"
#include "datamodule.h"
#include "formkit.h"
#include "gridexport.h"
#include "gridload.h"
#include "guarded.h"
#include "listgrid.h"
#include "mainwindow.h"
#include "salarydialog.h"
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
    spec.name = QStringLiteral("dbgrid1");
    spec.columns = {GridColumn(QStringLiteral("xm"), QStringLiteral("姓名"), 131).text()};
    const char* const amounts[][2] = {{"jbgz", "基本工资"}, {"fwje", "服务费"}, {"cqts", "出勤天数"},
                                      {"tcje", "提成金额"}, {"qtje", "其他金额"}, {"zje", "总工资"}};
    for (const auto& [field, title] : amounts)
        spec.columns << GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), 99).number();
    spec.columns << GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注"), 99).text()
                 << GridColumn(QStringLiteral("nf"), QStringLiteral("年份"), 99).text()
                 << GridColumn(QStringLiteral("yf"), QStringLiteral("月份"), 70);
    spec.clickedIid = &programValues().CurrentIid;
    return spec;
}

} // namespace

TFormyggzgl::TFormyggzgl(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TFormyggzgl"));
    setWindowTitle(QStringLiteral("员工工资管理"));

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->addWidget(new QLabel(QStringLiteral("员工姓名"), box));
    nameEdit = FormKit::edit(box, "Edit1");
    boxLayout->addWidget(nameEdit);
    boxLayout->addWidget(new QLabel(QStringLiteral("年份"), box));
    yearEdit = FormKit::edit(box, "Edit2");
    boxLayout->addWidget(yearEdit);
    boxLayout->addWidget(new QLabel(QStringLiteral("月份"), box));
    monthFilter = nameCombo(box, "cbyf");
    monthFilter->addItem(allMonths());
    for (int m = 1; m <= 12; ++m)
        monthFilter->addItem(QString::number(m));
    boxLayout->addWidget(monthFilter);
    boxLayout->addStretch();

    auto* buttons = new QHBoxLayout;
    queryButton = FormKit::button(this, "BitBtn1", QStringLiteral("查询"));
    addButton = FormKit::button(this, "BitBtn2", QStringLiteral("新增"));
    modifyButton = FormKit::button(this, "BitBtn3", QStringLiteral("修改"));
    deleteButton = FormKit::button(this, "BitBtn4", QStringLiteral("删除"));
    exportButton = FormKit::button(this, "BitBtn5", QStringLiteral("导出Excel"));
    backButton = FormKit::button(this, "BitBtn6", QStringLiteral("返回"));
    for (QPushButton* b : {queryButton, addButton, modifyButton, deleteButton, exportButton, backButton})
        buttons->addWidget(b);
    buttons->addStretch();

    m_grid = new ListGrid(gridSpec(), this);

    auto* root = new QVBoxLayout(this);
    root->addWidget(box);
    root->addLayout(buttons);
    root->addWidget(m_grid, 1);

    connect(queryButton, &QPushButton::clicked, this, [this] { guarded([this] { query(); }); });
    connect(addButton, &QPushButton::clicked, this, &TFormyggzgl::addClick);
    connect(modifyButton, &QPushButton::clicked, this, &TFormyggzgl::modifyClick);
    connect(deleteButton, &QPushButton::clicked, this, &TFormyggzgl::deleteClick);
    connect(exportButton, &QPushButton::clicked, this, [this] {
        if (!m_grid->isEmpty())
            ExportGridToFile(*m_grid, this);
    });
    connect(backButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
}

void TFormyggzgl::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    nameEdit->clear();
    yearEdit->setText(QString::number(appClock().today().year()));
    monthFilter->setCurrentIndex(0);
    guarded([this] { query(); });
}

void TFormyggzgl::query()
{
    m_grid->clear();
    m_last = salaryList(nameEdit->text(), yearEdit->text(), monthFilter->currentText());
    loadGrid(*m_grid, dbhouse().business(), m_last.sql, m_last.binds);
}

void TFormyggzgl::refresh()
{
    loadGrid(*m_grid, dbhouse().business(), m_last.sql, m_last.binds);
}

void TFormyggzgl::addClick()
{
    guarded([this] {
        TFormSalaryDialog d(dbhouse().business(), this);
        connect(&d, &TFormSalaryDialog::stored, this, [this] { guarded([this] { refresh(); }); });
        ui().runModal(&d);
    });
}

void TFormyggzgl::modifyClick()
{
    if (m_grid->isEmpty())
        return;
    const Salary salary = salaryFromRow([this](const QString& field) { return m_grid->currentValue(field); });
    guarded([&] {
        TFormSalaryDialog d(dbhouse().business(), salary,
                            [](const Salary& s) { updateSalary(dbhouse().business(), s); }, this);
        if (ui().runModal(&d) != QDialog::Accepted)
            return;
        refresh();
        m_grid->locateIid(salary.iid);
    });
}

void TFormyggzgl::deleteClick()
{
    if (m_grid->isEmpty())
        return;
    const qint64 iid = m_grid->currentIid();
    if (!ui().askDestructive(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    guarded([this, iid] {
        deleteSalary(dbhouse().business(), iid);
        query();
    });
}
