#pragma once
#include <QString>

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
