#pragma once
#include <QWidget>

class ListGrid;
class QLineEdit;
class QPushButton;
class QRadioButton;

// The payments list: payments to partner companies of a date range,
// narrowed by company name, with their sum in the footer.
class TFormPaymentList : public QWidget {
    Q_OBJECT
public:
    explicit TFormPaymentList(QWidget* parent = nullptr);

    ListGrid* grid() const { return m_grid; }

    // "查询统计": the list for the filter as typed. The list stays empty when
    // it fails. Throws DbError, ConversionError.
    void search();

    QLineEdit* companyEdit;     // Edit4 合作公司名称
    QRadioButton* monthRadio;   // rbzc1 按月
    QRadioButton* yearRadio;    // rbzc2 按年
    QLineEdit* fromEdit;        // Edit5 日期从
    QPushButton* fromButton;    // BitBtn9 >>>
    QLineEdit* toEdit;          // Edit6 到
    QPushButton* toButton;      // BitBtn10 >>>
    QPushButton* searchButton;  // BitBtn11 查询统计
    QPushButton* addButton;     // BitBtn12 新增支出
    QPushButton* deleteButton;  // BitBtn14 删除支出
    QPushButton* exportButton;  // BitBtn15 导出Excel
    QPushButton* backButton;    // BitBtn16 返回
    QPushButton* printButton;   // BitBtn23 打印列表

protected:
    void showEvent(QShowEvent* e) override;

private:
    void setRange(const QDate& from, const QDate& to);
    void addClick();
    void deleteClick();

    ListGrid* m_grid = nullptr;
    bool m_shown = false;
};

// The window the main window opens for "财务付款管理(付款给合作公司)".
QWidget* createPaymentsWindow();
