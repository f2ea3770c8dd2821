#pragma once
#include "grants.h"
#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The grants window: which menu items each operator may use from the next
// login on.
class Tyhsqglfm : public QWidget {
    Q_OBJECT
public:
    // The list entered last; its label is red and it decides what "授权" does.
    enum class Active { None, Main, Sub, Granted };

    // Loads the catalogue and the operator codes; throws DbError.
    explicit Tyhsqglfm(QSqlDatabase db, QWidget* parent = nullptr);

    Active active() const { return m_active; }
    QString chosenCode() const;

    QComboBox* ComboBox1 = nullptr; // operator code
    QLineEdit* Edit1 = nullptr;     // operator name
    QListWidget* Look1 = nullptr;   // main functions
    QListWidget* look3 = nullptr;   // sub-functions of the current main function
    QListWidget* Look2 = nullptr;   // the chosen operator's grants
    QLabel* look1Label = nullptr;
    QLabel* look3Label = nullptr;
    QLabel* look2Label = nullptr;
    QPushButton* SB1 = nullptr;     // grant
    QPushButton* SB3 = nullptr;     // revoke one
    QPushButton* SB4 = nullptr;     // revoke all
    QPushButton* sb2 = nullptr;     // grant all
    QPushButton* BitBtn1 = nullptr; // close

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void chooseOperator(const QString& code);
    void enterList(QListWidget* list);
    void showSubFunctions();
    void showGrants();
    bool requireOperator();
    bool canGrant() const;
    Grants::Function current(QListWidget* list) const;

    void SB1Click();
    void SB3Click();
    void SB4Click();
    void sb2Click();
    void Look1DblClick();
    void look3DblClick();
    void grantCurrentMain();
    void grantCurrentSub();

    QSqlDatabase m_db;
    Active m_active = Active::None;
};
