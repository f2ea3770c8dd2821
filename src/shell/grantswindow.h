#pragma once
#include "data/grants.h"
#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The grants window: which menu items each operator may use from the next
// login on.
class TFormGrants : public QWidget {
    Q_OBJECT
public:
    // The list entered last; its label is red and it decides what "授权" does.
    enum class Active { None, Main, Sub, Granted };

    // Loads the catalogue and the operator codes; throws DbError.
    explicit TFormGrants(QSqlDatabase db, QWidget* parent = nullptr);

    Active active() const { return m_active; }
    QString chosenCode() const;

    // Object names as the documents name the controls.
    QComboBox* operatorCombo = nullptr;      // ComboBox1: operator code
    QLineEdit* operatorNameEdit = nullptr;   // Edit1: operator name
    QListWidget* mainList = nullptr;         // Look1: main functions
    QListWidget* subList = nullptr;          // look3: sub-functions of the current main function
    QListWidget* grantedList = nullptr;      // Look2: the chosen operator's grants
    QLabel* mainListLabel = nullptr;         // look1Label
    QLabel* subListLabel = nullptr;          // look3Label
    QLabel* grantedListLabel = nullptr;      // look2Label
    QPushButton* grantButton = nullptr;      // SB1
    QPushButton* revokeButton = nullptr;     // SB3: revoke one
    QPushButton* revokeAllButton = nullptr;  // SB4
    QPushButton* grantAllButton = nullptr;   // sb2
    QPushButton* closeButton = nullptr;      // BitBtn1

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

    void grantClick();
    void revokeClick();
    void revokeAllClick();
    void grantAllClick();
    void mainListDoubleClick();
    void subListDoubleClick();
    void grantCurrentMain();
    void grantCurrentSub();

    QSqlDatabase m_db;
    Active m_active = Active::None;
};
