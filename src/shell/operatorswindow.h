#pragma once
#include "operators.h"
#include <QSqlDatabase>
#include <QWidget>

class QComboBox;
class QLineEdit;
class QPushButton;
class QStandardItemModel;
class QTableView;

// The operators window: the people who may log in, their ids and passwords.
class Tuserfm : public QWidget {
    Q_OBJECT
public:
    enum class Mode { Browse, Adding, Modifying };

    // Loads the operators and the warehouse list; throws DbError.
    explicit Tuserfm(QSqlDatabase db, QWidget* parent = nullptr);

    Mode mode() const { return m_mode; }
    // The code of the row last clicked in the grid, trimmed and in upper case.
    const QString& selectedCode() const { return m_selectedCode; }
    // Makes a row current as a click on it does.
    void clickRow(int row);

    QLineEdit* DBEdit1 = nullptr; // code
    QLineEdit* DBEdit2 = nullptr; // name
    QLineEdit* DBEdit3 = nullptr; // id
    QTableView* DBGrid1 = nullptr;
    QComboBox* ComboBox1 = nullptr; // scope, hidden
    QComboBox* ComboBox2 = nullptr; // warehouse, hidden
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

    void reload();
    void showCurrent();
    void gridClicked(int row);
    void setMode(Mode mode);
    void guardCode();
    int currentRow() const;
    Operators::Row typedRow() const;

    QSqlDatabase m_db;
    QStandardItemModel* m_model = nullptr;
    QList<Operators::Row> m_rows;
    Mode m_mode = Mode::Browse;
    QString m_selectedCode;
    int m_rowBeforeAdd = -1;
};
