#pragma once
#include <QWidget>
#include <functional>

class ListGrid;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
enum class StatementFilter;
enum class StatementLineOrder;

// The statement of account window: one partner company's statement on the
// first page, every company's on the second. Both pages show the
// workstation's working tables, which the last build of either page filled.
class TFormStatement : public QWidget {
    Q_OBJECT
public:
    explicit TFormStatement(QWidget* parent = nullptr);

    // Printing and the report designer, set by whoever provides them; the
    // window calls them only when its page has a statement to print.
    std::function<void(QWidget*)> printSingle;
    std::function<void(const QString& khbh, QWidget*)> printBatch; // the highlighted company
    std::function<void(QWidget*)> designTemplate;

    QTabWidget* pages = nullptr;              // pgc
    QWidget* singlePage = nullptr;            // TabSheet1
    QWidget* batchPage = nullptr;             // TabSheet3

    // The single-company page.
    QLineEdit* nameEdit = nullptr;            // Edit1 合作公司名称
    QPushButton* companyButton = nullptr;     // BitBtn9 >>>
    QLineEdit* numberEdit = nullptr;          // Edit4 合作公司编号
    QLineEdit* startEdit = nullptr;           // Edit2 账期开始日期
    QPushButton* startButton = nullptr;       // BitBtn7 >>>
    QLineEdit* endEdit = nullptr;             // Edit3 截止日期
    QPushButton* endButton = nullptr;         // BitBtn8 >>>
    QPushButton* buildButton = nullptr;       // BitBtn1 查询统计
    QPushButton* exportButton = nullptr;      // BitBtn5 导出Excel
    QPushButton* printButton = nullptr;       // BitBtn17 打印
    QPushButton* backButton = nullptr;        // BitBtn6 返回
    QPushButton* designButton = nullptr;      // BitBtn2 报表设计
    QPushButton* deleteButton = nullptr;      // BitBtn4 删除当前对账数据
    QProgressBar* progress = nullptr;         // pgg1
    ListGrid* lineGrid = nullptr;             // DBGridEh2

    // The batch page.
    QLineEdit* batchStartEdit = nullptr;      // Edit8 账期开始日期
    QPushButton* batchStartButton = nullptr;  // BitBtn23 >>>
    QLineEdit* batchEndEdit = nullptr;        // Edit9 截止日期
    QPushButton* batchEndButton = nullptr;    // BitBtn24 >>>
    QRadioButton* allRadio = nullptr;         // rbb1 所有
    QRadioButton* owingRadio = nullptr;       // rbb2 欠款记录
    QRadioButton* settledRadio = nullptr;     // rbb3 结清款记录
    QPushButton* batchBuildButton = nullptr;  // BitBtn18 查询统计
    QPushButton* batchPrintButton = nullptr;  // BitBtn22 打印
    QPushButton* summaryExportButton = nullptr; // BitBtn25 导出对账汇总Excel
    QPushButton* linesExportButton = nullptr; // BitBtn19 导出对账明细Excel
    QPushButton* batchDesignButton = nullptr; // BitBtn26 报表设计
    QPushButton* batchDeleteButton = nullptr; // BitBtn29 删除当前对账数据
    QPushButton* batchBackButton = nullptr;   // BitBtn20 返回
    QProgressBar* batchProgress = nullptr;    // pgg2
    ListGrid* summaryGrid = nullptr;          // DBGridEh4
    ListGrid* companyLineGrid = nullptr;      // DBGridEh5

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    // What the single page's grid shows now: a print reloads it the same way.
    StatementLineOrder m_lineOrder;
    QWidget* buildSinglePage();
    QWidget* buildBatchPage();
    void resetFields();
    void pageChanged();
    void pickCompany();
    void buildClick();
    void exportClick();
    void printClick();
    void showLines(StatementLineOrder order);
    void deleteClick();
    void batchBuildClick();
    void batchPrintClick();
    void batchDeleteClick();
    // Both pages' delete: asks, empties the working tables, shows the page again.
    void deleteStatements(const ListGrid* shown, const std::function<void()>& reload);
    void filterClick(StatementFilter filter);

    // The summary with a filter, then the lines of its first company.
    void loadSummary(StatementFilter filter);
    // The lines of the summary's current company, by its number.
    void loadCompanyLines();
    StatementFilter checkedFilter() const;
    // Reads what the grids still miss before the working tables change
    // under them.
    void settleGrids();

    bool m_shown = false;
    bool m_building = false;
    bool m_loadingSummary = false;
};

// The window the main window's item N35 and its navigation button open.
QWidget* createStatementWindow();
