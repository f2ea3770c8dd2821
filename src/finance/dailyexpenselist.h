#pragma once
#include "finance/financelistwindow.h"

class QComboBox;
class QLineEdit;
class QPushButton;

// The daily other expenses "日常其它收支管理": the expenses of a date range
// with their sum; adds, changes, deletes, exports and prints them.
class TFormDailyExpenseList : public FinanceListWindow {
    Q_OBJECT
public:
    explicit TFormDailyExpenseList(QWidget* parent = nullptr);

    QLineEdit* fromEdit = nullptr;        // Edit2 日期从
    QPushButton* fromButton = nullptr;    // BitBtn7 >>>
    QLineEdit* toEdit = nullptr;          // Edit3 到
    QPushButton* toButton = nullptr;      // BitBtn8 >>>
    QComboBox* nameFilter = nullptr;      // cbzclx 费用名称
    QPushButton* printButton = nullptr;   // BitBtn9 打印列表

protected:
    // The last 90 days, every expense name.
    void prepareFilters() override;
    // Throws ConversionError for a date.
    RowQuery filtered() const override;
    void addRows() override;
    void modifyCurrent() override;
    void deleteRow(qint64 iid) override;
};
