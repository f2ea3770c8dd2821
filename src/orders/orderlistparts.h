#pragma once
#include <QString>
#include <functional>

class ListGrid;
class QHBoxLayout;
class QLineEdit;
class QPushButton;
class QWidget;

// The registration or service date range of the order lists and statistics:
// "from" Edit2, "to" Edit3, each with its hidden ">>>" button where the
// window has one (BitBtn7, BitBtn8); picking the start moves on to the end.
struct DateRangeFields {
    QLineEdit* from = nullptr;
    QPushButton* fromButton = nullptr;
    QLineEdit* to = nullptr;
    QPushButton* toButton = nullptr;

    // Adds the labels, edits and buttons to row, in box.
    static DateRangeFields add(QWidget* box, QHBoxLayout* row, const QString& fromLabel, bool fromPicker,
                               bool toPicker);
    // The range a window opens on: the last 30 days up to today.
    void setLastThirtyDays();
};

// The button row the order lists and statistics share: BitBtn1 "查询", the
// window's own buttons, BitBtn5 "导出Excel", BitBtn6 "返回".
struct OrderButtonRow {
    QHBoxLayout* row = nullptr;
    QPushButton* query = nullptr;
    QPushButton* exportButton = nullptr;
    QPushButton* back = nullptr;

    // own adds the window's buttons between "查询" and "导出Excel".
    static OrderButtonRow add(QWidget* window, const std::function<void(QHBoxLayout* row)>& own = {});
    // "查询" runs query through guarded(); "导出Excel" exports grid when it
    // holds rows and exportable (where given) agrees; "返回" closes window.
    void wire(QWidget* window, std::function<void()> query, const ListGrid* grid,
              std::function<bool()> exportable = {}) const;
};
