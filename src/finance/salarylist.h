#pragma once
#include "finance/financelistwindow.h"

class QComboBox;
class QLineEdit;

// The salary book "员工工资管理": salaries found by name, year and month;
// adds, changes, deletes and exports them.
class TFormSalaryList : public FinanceListWindow {
    Q_OBJECT
public:
    explicit TFormSalaryList(QWidget* parent = nullptr);

    QLineEdit* nameEdit = nullptr;        // Edit1 员工姓名
    QLineEdit* yearEdit = nullptr;        // Edit2 年份
    QComboBox* monthFilter = nullptr;     // cbyf 月份

protected:
    // Every name, this year, every month.
    void prepareFilters() override;
    // Throws ConversionError for a month.
    RowQuery filtered() const override;
    void addRows() override;
    void modifyCurrent() override;
    void deleteRow(qint64 iid) override;
};
