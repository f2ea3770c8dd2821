#pragma once
#include <QWidget>

class QPushButton;

// The support window: the product's title and how to reach us.
class TFormzxbz : public QWidget {
    Q_OBJECT
public:
    explicit TFormzxbz(QWidget* parent = nullptr);

    static QString versionText();

    QPushButton* upgradeButton = nullptr;
    QPushButton* backButton = nullptr;

private:
    void upgradeClick();
};
