#pragma once
#include <QWidget>

class QPushButton;

// The support window: the product's title and how to reach us.
class TFormSupport : public QWidget {
    Q_OBJECT
public:
    explicit TFormSupport(QWidget* parent = nullptr);

    static QString versionText();

    QPushButton* upgradeButton = nullptr;
    QPushButton* backButton = nullptr;

private:
    void upgradeClick();
};
