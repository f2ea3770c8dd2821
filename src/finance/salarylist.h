#pragma once
#include "salaries.h"
#include <QWidget>

class ListGrid;
class QComboBox;
class QLineEdit;
class QPushButton;

// The salary book "员工工资管理": salaries found by name, year and month;
// adds, changes, deletes and exports them.
class TFormyggzgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormyggzgl(QWidget* parent = nullptr);

    ListGrid* grid() const { return m_grid; }
    // "查询": the list anew from the filters typed. Throws ConversionError
    // (a month) and DbError, leaving the list empty.
    void query();

    QLineEdit* nameEdit = nullptr;        // Edit1 员工姓名
    QLineEdit* yearEdit = nullptr;        // Edit2 年份
    QComboBox* monthFilter = nullptr;     // cbyf 月份
    QPushButton* queryButton = nullptr;   // BitBtn1 查询
    QPushButton* addButton = nullptr;     // BitBtn2 新增
    QPushButton* modifyButton = nullptr;  // BitBtn3 修改
    QPushButton* deleteButton = nullptr;  // BitBtn4 删除
    QPushButton* exportButton = nullptr;  // BitBtn5 导出Excel
    QPushButton* backButton = nullptr;    // BitBtn6 返回

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The last query again, as it ran; throws DbError.
    void refresh();
    void addClick();
    void modifyClick();
    void deleteClick();

    ListGrid* m_grid = nullptr;
    SalaryListQuery m_last;
    bool m_shown = false;
};
