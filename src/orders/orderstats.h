#pragma once
#include "platform/base/gridrowsource.h"
#include "platform/listgridmodel.h"
#include "orders/orderlistparts.h"
#include <QSqlDatabase>
#include <QWidget>
#include <functional>

class ListGrid;
class QLineEdit;
class QPushButton;

// The statistics windows of this shape.
enum class OrderStatsKind {
    StaffMeals, // TFormgzctj 工作餐统计
    Receipts,   // TFormskmxtj 收款明细统计
    Profit,     // TFormddllcx 订单利润查询
};

// Everything that differs between the statistics windows.
struct OrderStatsConfig {
    QString className;
    QString caption;
    QString fromLabel;
    enum class DateButtons { Both, StartOnly, None } dateButtons = DateButtons::None;
    QList<GridColumn> columns;
    // The statement of a typed date range; throws ConversionError.
    std::function<std::unique_ptr<GridRowSource>(const QSqlDatabase& db, const QString& from, const QString& to)> query;
};

OrderStatsConfig orderStatsConfig(OrderStatsKind kind);

// A statistics window: a date range, one grid with its footer sums, export.
class TFormOrderStats : public QWidget {
    Q_OBJECT
public:
    explicit TFormOrderStats(OrderStatsConfig config, QWidget* parent = nullptr);

    ListGrid* grid() const { return m_grid; }
    // "查询". Throws ConversionError (the grid is left empty) or DbError.
    void query();

    QLineEdit* fromEdit = nullptr;       // Edit2
    QLineEdit* toEdit = nullptr;         // Edit3
    QPushButton* fromButton = nullptr;   // BitBtn7 >>>, where the window has it
    QPushButton* toButton = nullptr;     // BitBtn8 >>>, likewise
    QPushButton* queryButton = nullptr;  // BitBtn1 查询
    QPushButton* exportButton = nullptr; // BitBtn5 导出Excel
    QPushButton* backButton = nullptr;   // BitBtn6 返回

protected:
    void showEvent(QShowEvent* e) override;

private:
    OrderStatsConfig m_config;
    DateRangeFields m_dates;
    ListGrid* m_grid = nullptr;
    bool m_shown = false;
};

QWidget* createOrderStats(OrderStatsKind kind);
