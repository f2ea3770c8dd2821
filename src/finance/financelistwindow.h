#pragma once
#include "platform/base/gridrowsource.h"
#include "platform/listgrid.h"
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QPushButton;

// What the daily-expense and salary lists share: a query group, a row of
// buttons and the list grid below them; "查询" on first show; the list read
// again as it last ran; delete after the question; export; "返回".
class FinanceListWindow : public QWidget {
    Q_OBJECT
public:
    ListGrid* grid() const { return m_grid; }
    // "查询": the list anew from the filters typed. Throws ConversionError
    // and DbError, leaving the list empty rather than showing rows it no
    // longer selects.
    void query();

    QPushButton* queryButton = nullptr;   // BitBtn1 查询
    QPushButton* addButton = nullptr;     // BitBtn2 新增
    QPushButton* modifyButton = nullptr;  // BitBtn3 修改
    QPushButton* deleteButton = nullptr;  // BitBtn4 删除
    QPushButton* exportButton = nullptr;  // BitBtn5 导出Excel
    QPushButton* backButton = nullptr;    // BitBtn6 返回

protected:
    FinanceListWindow(const QString& objectName, const QString& caption, ListGridSpec spec, QWidget* parent);
    // The rows the filters ask for; throws ConversionError.
    virtual RowQuery filtered() const = 0;
    // Fills the filters before the first "查询"; throws DbError.
    virtual void prepareFilters() = 0;
    // "新增" and "修改" (with a row at the cursor): the window's dialogs.
    virtual void addRows() = 0;
    virtual void modifyCurrent() = 0;
    // "删除" once the user said yes; throws DbError.
    virtual void deleteRow(qint64 iid) = 0;
    void showEvent(QShowEvent* e) override;

    // A button of the window's own, before "返回".
    QPushButton* ownButton(const char* objectName, const QString& caption);
    // The last query again, as it ran (filters typed since do not count);
    // throws DbError.
    void refresh();

    QHBoxLayout* filterRow = nullptr;   // inside the group "查询条件"
    QHBoxLayout* buttonRow = nullptr;

private:
    void deleteClick();

    ListGrid* m_grid = nullptr;
    RowQuery m_last;
    bool m_shown = false;
};

// "删除" of a finance list: with a row at the cursor and the user's yes, the
// row's iid goes to removeAndRequery, whose errors are shown.
void deleteCurrentRow(const ListGrid& grid, const std::function<void(qint64 iid)>& removeAndRequery);
