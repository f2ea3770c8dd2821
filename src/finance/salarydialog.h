#pragma once
#include "finance/data/salaries.h"
#include <QDialog>
#include <QSqlDatabase>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

// The salary dialogs, one layout: the add dialog "新增员工工资" stores each
// salary itself, announces it with stored() and stays open reset for the
// next one; the modify dialog "修改员工工资" opens on a stored salary and
// hands it to the caller's store before it closes, so a refused save keeps
// the user's edits. Both refuse an empty name, year or month, and report a
// component that is not a number once, at save.
class TFormSalaryDialog : public QDialog {
    Q_OBJECT
public:
    using Store = std::function<void(const Salary&)>;
    // The add dialog (TFormxzyggz), reset. Throws DbError (the names).
    explicit TFormSalaryDialog(const QSqlDatabase& db, QWidget* parent = nullptr);
    // The modify dialog (TFormxgyggz) of a stored salary. Throws DbError.
    TFormSalaryDialog(const QSqlDatabase& db, const Salary& salary, Store store, QWidget* parent = nullptr);

    bool modifying() const { return bool(m_store); }
    // The fields as a salary under the modified row's iid (0 when adding):
    // an empty amount is 0. Throws ConversionError at the first field that
    // does not convert, the amounts in the dialog's order before the month.
    Salary record() const;
    // Components and total empty, this year and month, the names read anew.
    // Throws DbError.
    void resetFields();
    // The total of the components typed; left as it is while one of them is
    // not a number.
    void updateTotal();

    QComboBox* nameBox = nullptr;         // ComboBox2 姓名
    QLineEdit* baseEdit = nullptr;        // Edit2 基本工资
    QLineEdit* serviceEdit = nullptr;     // Edit3 服务费
    QLineEdit* daysEdit = nullptr;        // Edit4 出勤天数
    QLineEdit* commissionEdit = nullptr;  // Edit5 提成金额
    QLineEdit* otherEdit = nullptr;       // Edit6 其他金额
    QLineEdit* totalEdit = nullptr;       // Edit7 总工资
    QLineEdit* yearEdit = nullptr;        // Edit8 年份
    QComboBox* monthBox = nullptr;        // ComboBox1 月份
    QLineEdit* remarkEdit = nullptr;      // Edit9 备注
    QPushButton* okButton = nullptr;      // BitBtn1 保存 / 确定
    QPushButton* backButton = nullptr;    // BitBtn2 返回

Q_SIGNALS:
    // A new salary was stored under iid.
    void stored(qint64 iid);

private:
    TFormSalaryDialog(const QSqlDatabase& db, qint64 iid, Store store, QWidget* parent);
    // The components as the total reads them while they are typed.
    SalaryComponents components() const;
    void nameChanged(const QString& name);
    void save();

    QSqlDatabase m_db;
    qint64 m_iid;
    Store m_store; // empty in the add dialog
};
