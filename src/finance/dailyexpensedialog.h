#pragma once
#include "finance/data/dailyexpenses.h"
#include <QDialog>
#include <QSqlDatabase>

class QComboBox;
class QLineEdit;
class QPushButton;

// A free-text combo box offering names: its choices replaced, its text
// empty. Changes no text on the way, so no change handler runs for a name
// the user did not choose.
void offerNames(QComboBox* box, const QStringList& names);
// An editable combo box of a form.
QComboBox* nameCombo(QWidget* owner, const char* objectName);

// The daily-expense edit dialog "编辑收支管理". Opened to add, it stores each
// expense under a number drawn as it is stored, announces it with stored()
// and stays open reset for the next one. Opened on a stored expense, it
// writes that row (same iid, same number) and closes.
class TFormDailyExpenseDialog : public QDialog {
    Q_OBJECT
public:
    // The add dialog, reset. Throws DbError (the number, the choices).
    explicit TFormDailyExpenseDialog(const QSqlDatabase& db, QWidget* parent = nullptr);
    // The modify dialog of a stored expense. Throws DbError.
    TFormDailyExpenseDialog(const QSqlDatabase& db, const DailyExpense& expense, QWidget* parent = nullptr);

    bool modifying() const { return m_iid != 0; }
    // The fields as an expense under the modified row's iid (0 when adding):
    // an empty amount is 0. Throws ConversionError for the date, then the
    // amount.
    DailyExpense record() const;
    // Today's date, a proposed number, the choices read anew, the rest
    // empty. Throws DbError.
    void resetFields();

    QLineEdit* dateEdit = nullptr;       // Edit1 日期
    QPushButton* dateButton = nullptr;   // BitBtn3 >>>
    QLineEdit* numberEdit = nullptr;     // Edit2 自动编号
    QComboBox* nameBox = nullptr;        // cbfymc 费用名称
    QComboBox* methodBox = nullptr;      // ComboBox5 结算方式
    QLineEdit* amountEdit = nullptr;     // Edit4 金额
    QLineEdit* remarkEdit = nullptr;     // Edit5 备注说明
    QPushButton* saveButton = nullptr;   // BitBtn1 保存
    QPushButton* backButton = nullptr;   // BitBtn2 返回

Q_SIGNALS:
    // A new expense was stored under iid.
    void stored(qint64 iid);

private:
    TFormDailyExpenseDialog(const QSqlDatabase& db, qint64 iid, QWidget* parent);
    void save();

    QSqlDatabase m_db;
    qint64 m_iid; // the modified expense; 0 in the add dialog
};
