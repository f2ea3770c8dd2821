#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;

// How many days ahead the due-order reminder looks.
class TFormLeadDays : public QWidget {
    Q_OBJECT
public:
    explicit TFormLeadDays(QWidget* parent = nullptr);
    QLineEdit* daysEdit = nullptr;      // Edit1
    QPushButton* saveButton = nullptr;  // BitBtn1 保存
    QPushButton* backButton = nullptr;  // BitBtn2 返回
protected:
    void showEvent(QShowEvent* e) override;
private:
    void saveClick();
};

// The lead days as the reminder reads them: a whole number, else 3.
bool isWholeNumber(const QString& text);
