#pragma once
#include <QSqlDatabase>
#include <QWidget>

class QProgressBar;
class QPushButton;

// System initialisation: empties the business tables after a question.
class TFormInitialise : public QWidget {
    Q_OBJECT
public:
    explicit TFormInitialise(QSqlDatabase db, QWidget* parent = nullptr);

    QProgressBar* progressBar = nullptr; // pg1
    QPushButton* initialiseButton = nullptr;
    QPushButton* backButton = nullptr;

private:
    void initialiseClick();

    QSqlDatabase m_db;
};
