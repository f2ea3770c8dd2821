#pragma once
#include "dailyexpenses.h"
#include <QWidget>

class ListGrid;
class QComboBox;
class QLineEdit;
class QPushButton;

// The daily other expenses "日常其它收支管理": the expenses of a date range
// with their sum; adds, changes, deletes, exports and prints them.
class TFormrczcgl : public QWidget {
    Q_OBJECT
public:
    explicit TFormrczcgl(QWidget* parent = nullptr);

    ListGrid* grid() const { return m_grid; }
    // "查询": the list anew from the date range and name typed. Throws
    // ConversionError (a date) and DbError, leaving the list empty.
    void query();

    QLineEdit* fromEdit = nullptr;        // Edit2 日期从
    QPushButton* fromButton = nullptr;    // BitBtn7 >>>
    QLineEdit* toEdit = nullptr;          // Edit3 到
    QPushButton* toButton = nullptr;      // BitBtn8 >>>
    QComboBox* nameFilter = nullptr;      // cbzclx 费用名称
    QPushButton* queryButton = nullptr;   // BitBtn1 查询
    QPushButton* addButton = nullptr;     // BitBtn2 新增
    QPushButton* modifyButton = nullptr;  // BitBtn3 修改
    QPushButton* deleteButton = nullptr;  // BitBtn4 删除
    QPushButton* exportButton = nullptr;  // BitBtn5 导出Excel
    QPushButton* printButton = nullptr;   // BitBtn9 打印列表
    QPushButton* backButton = nullptr;    // BitBtn6 返回

protected:
    void showEvent(QShowEvent* e) override;

private:
    void firstShow();
    // The last query again, as it ran; throws DbError.
    void refresh();
    void addClick();
    void modifyClick();
    void deleteClick();

    ListGrid* m_grid = nullptr;
    ExpenseListQuery m_last;
    bool m_shown = false;
};
