#pragma once
#include <QDate>
#include <QDialog>
#include <optional>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

// The modal date picker behind every ">>>" date button. Opens on today, or
// on the date its field holds (startFrom);
// result 1 when a date was chosen (OK, Enter, a double-click on a day),
// 2 when closed without one ("关闭", Escape, closing the window).
class TFormDatePicker : public QDialog {
    Q_OBJECT
public:
    enum Result { Chosen = 1, Closed = 2 };

    explicit TFormDatePicker(QWidget* parent = nullptr);

    // The calendar's date; read after the modal run returned Chosen.
    QDate GetDate() const;
    // Starts on the date a field's text holds ("yyyy-MM-dd", with or without
    // a time); any other text leaves it on today.
    void startFrom(const QString& fieldText);

    QCalendarWidget* Calendar = nullptr;
    QToolButton* prioryear = nullptr;
    QToolButton* nextyear = nullptr;
    QToolButton* PrevMonthBtn = nullptr;
    QToolButton* NextMonthBtn = nullptr;
    QPushButton* OKBtn = nullptr;
    QPushButton* cancelBtn = nullptr;
    QLabel* yearLabel = nullptr;
    QLabel* monthLabel = nullptr;
    QLabel* dayLabel = nullptr;

    // Same day of the month `months` away, clipped to that month's last day.
    static QDate stepMonths(const QDate& d, int months);
    // Same month and day `years` away; none when that day does not exist
    // (29 February into a common year).
    static std::optional<QDate> stepYears(const QDate& d, int years);

public Q_SLOTS:
    void reject() override;

protected:
    void showEvent(QShowEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void stepMonth(int months);
    void stepYear(int years);
    void showDateLabels();
};
