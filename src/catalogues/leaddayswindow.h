#pragma once
#include <QWidget>

class QLineEdit;
class QPushButton;

// How many days ahead the due-order reminder looks.
class TFormtqts : public QWidget {
    Q_OBJECT
public:
    explicit TFormtqts(QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;
    QPushButton* BitBtn1 = nullptr; // 保存
    QPushButton* BitBtn2 = nullptr; // 返回
protected:
    void showEvent(QShowEvent* e) override;
private:
    void BitBtn1Click();
};

// The lead days as the reminder reads them: a whole number, else 3.
bool isWholeNumber(const QString& text);
