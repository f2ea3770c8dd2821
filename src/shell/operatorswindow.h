#pragma once
#include "data/operators.h"
#include <QSqlDatabase>
#include <QWidget>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The operators window: the people who may log in, their ids and passwords.
// What the signed-in operator may change is decided by the operators' data
// functions; the window asks them first and shows their refusal.
class TFormOperators : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Browse, Adding, Modifying };

    // Loads the operators and the warehouse list; throws DbError.
    TFormOperators(QSqlDatabase db, QString signedInOperator, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // The code of the row last clicked in the grid, trimmed and in upper case.
    const QString& selectedCode() const { return m_selectedCode; }
    // Makes a row current as a click on it does.
    void clickRow(int row);

    QLineEdit* codeEdit = nullptr;   // "DBEdit1"
    QLineEdit* nameEdit = nullptr;   // "DBEdit2"
    QLineEdit* idEdit = nullptr;     // "DBEdit3"
    QTableView* grid = nullptr;      // "DBGrid1"
    QComboBox* scopeList = nullptr;     // "ComboBox1", hidden
    QComboBox* warehouseList = nullptr; // "ComboBox2", hidden
    QPushButton* addButton = nullptr;
    QPushButton* modifyButton = nullptr;
    QPushButton* deleteButton = nullptr;
    QPushButton* cancelButton = nullptr;
    QPushButton* saveButton = nullptr;
    QPushButton* passwordButton = nullptr;
    QPushButton* backButton = nullptr;
    QPushButton* renameButton = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void addClick();
    void modifyClick();
    void cancelClick();
    void saveClick();
    void deleteClick();
    void passwordClick();
    void renameClick();

    // Runs a data call on an operator as guarded() does. When another
    // workstation deleted that operator meanwhile, the error box says so and
    // the window shows the operators stored now, in browse mode.
    bool onOperator(const std::function<void()>& action);
    void reload();
    void showCurrent();
    void gridClicked(int row);
    void setMode(Mode mode);
    void guardCode();
    int currentRow() const;
    Operators::Row typedRow() const;

    QSqlDatabase m_db;
    QString m_signedIn;
    QStandardItemModel* m_model = nullptr;
    QList<Operators::Row> m_rows;
    Mode m_mode = Mode::Browse;
    QString m_selectedCode;
    int m_rowBeforeAdd = -1;
};
