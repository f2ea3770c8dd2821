#pragma once
#include "platform/listgrid.h"
#include "orders/ordereditor.h"
#include "orders/data/orderdb.h"
#include "orders/orderlistparts.h"
#include <QWidget>
#include <functional>
#include <optional>

class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QTabWidget;


// Runs an order editor modally on the order documentNo (empty for a new order) and
// returns when it is closed.
using OrderEditorOpener = std::function<void(OrderEditorKind kind, const QString& documentNo, QWidget* parent)>;

// One page of line grids below the order grid, with its popup export.
struct OrderLinePage {
    QString title;
    LineKind kind;
    ListGridSpec grid;
    QString exportItem;      // objectName of the popup item
    QString exportCaption;
    LineKind exports;        // whose lines the popup item exports
};

// The windows of this shape.
enum class OrderListKind {
    Orders,         // TFormddgl 订单管理
    OrderExpenses,  // TFormddglto2 订单支出管理, with the due-order list
    OrderQuery,     // TFormywjddcx: read-only, one state
};

// Everything that differs between the order list windows.
struct OrderListConfig {
    QString className;
    QString caption;
    QString customerLabel;
    bool stateChoice = false;     // ComboBox1 "订单状态"
    bool fixedState = false;      // the state OrderStateFilter held when the window was made
    bool hint = false;            // the hint to start with "新增订单"
    QList<GridColumn> orderColumns;
    QList<OrderLinePage> pages;
    bool newOrder = false;        // BitBtn2 "新增订单"
    // "修改": the button's objectName and the editor it opens.
    struct Modify {
        QString button;
        OrderEditorKind editor;
        QString emptyListMessage; // said on an empty list; none: nothing happens
        bool relocate;            // stand on the modified order afterwards (else the first)
    };
    std::optional<Modify> modify;
    bool dueList = false;         // bbj; shown at start when ReminderFlag is set
    bool remembersCurrent = false; // the current order goes to CurrentOrderNo
    OrderEditorOpener opener;
};

OrderListConfig orderListConfig(OrderListKind kind, OrderEditorOpener opener = {});

// The order lists: filter group, order grid with footer sums, the lines of
// the current order on their pages, exports, and the editors opened from
// them. The line grids always show the lines of the order the order grid
// stands on, however it got there.
class TFormOrderList : public QWidget {
    Q_OBJECT
public:
    explicit TFormOrderList(OrderListConfig config, QWidget* parent = nullptr);
    ~TFormOrderList() override;

    const OrderListConfig& config() const { return m_config; }
    ListGrid* orderGrid() const { return m_orderGrid; }
    // The line grid of a kind; null when the window has no such page.
    ListGrid* lineGrid(LineKind kind) const;
    // The order whose lines the line grids show; empty for none.
    const QString& linesOrder() const { return m_linesOrder; }
    // The state the window is fixed to; empty when it has none.
    const QString& fixedState() const { return m_fixedState; }

    // "查询": the orders of the filter. Throws ConversionError (a date that
    // does not convert: the order grid is left empty) or DbError.
    void query();
    // The due-order list; the filter fields play no part. Throws DbError.
    void dueList();

    QLineEdit* customerEdit = nullptr;   // Edit1
    QLineEdit* fromEdit = nullptr;       // Edit2
    QLineEdit* toEdit = nullptr;         // Edit3
    QPushButton* fromButton = nullptr;   // BitBtn7 >>>
    QPushButton* toButton = nullptr;     // BitBtn8 >>>
    QComboBox* stateBox = nullptr;       // ComboBox1
    QPushButton* queryButton = nullptr;  // BitBtn1 查询
    QPushButton* newButton = nullptr;    // BitBtn2 新增订单
    QPushButton* modifyButton = nullptr; // BitBtn3 修改 (订单支出管理: BitBtn2)
    QPushButton* exportButton = nullptr; // BitBtn5 导出Excel
    QPushButton* backButton = nullptr;   // BitBtn6 返回
    QPushButton* dueButton = nullptr;    // bbj, hidden
    QTabWidget* pages = nullptr;         // pg1

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void loadLines(const QString& documentNo);
    // The line grids follow the current order; with afterListPaint a list
    // on screen reads them once it is painted (loadDueLines).
    void currentOrderChanged(bool afterListPaint = false);
    void loadDueLines();
    // Loads the order grid from source and stands on the first order.
    void showList(const std::function<std::unique_ptr<GridRowSource>()>& source);
    void newOrderClick();
    void modifyClick();
    void exportLines(LineKind kind);
    void openEditor(OrderEditorKind kind, const QString& documentNo);
    QString currentOrder() const;

    OrderListConfig m_config;
    QString m_fixedState;
    DateRangeFields m_dates;
    ListGrid* m_orderGrid = nullptr;
    std::vector<std::pair<LineKind, ListGrid*>> m_lineGrids;
    QString m_linesOrder;
    bool m_open = false;     // the order grid holds a query's result
    bool m_listLoading = false;
    bool m_linesDue = false; // the current order's lines wait for the list's paint
    int m_listSerial = 0;    // counts the lists shown
    bool m_shown = false;
};

QWidget* createOrderList(OrderListKind kind, OrderEditorOpener opener = {});

// The due-order reminder's count: the orders the due list shows today.
int dueOrderCountForReminder();
