#pragma once
#include "catalogues/data/cataloguedb.h"
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;

// Add dialogs store each row through the catalogue data functions, stay open
// cleared for the next one and announce each stored row's key with stored().
// Modify dialogs edit the record they are given and store it through the
// caller's function before they close, so a refused value shows its message
// and keeps the user's edits; after an accepted run record() is what was
// stored. No dialog knows the list that opened it.

class TFormItemDialog : public QDialog {
    Q_OBJECT
public:
    using Store = std::function<SaveResult(const ItemRecord&)>;
    // The add dialog.
    explicit TFormItemDialog(ItemKind kind, QWidget* parent = nullptr);
    // The modify dialog of record.
    TFormItemDialog(ItemKind kind, const ItemRecord& record, Store store, QWidget* parent = nullptr);

    // The fields as they stand, under the edited row's key (0 in the add
    // dialog). Throws ConversionError when the price is no amount; a record
    // without a name carries none.
    ItemRecord record() const;

    QLineEdit* nameEdit = nullptr;   // Edit2 项目名称
    QLineEdit* priceEdit = nullptr;  // Edit1 单价
    QLineEdit* remarkEdit = nullptr; // Edit3 备注说明
    QPushButton* okButton = nullptr;

Q_SIGNALS:
    void stored(qint64 iid);

private:
    TFormItemDialog(ItemKind kind, qint64 iid, Store store, QWidget* parent);
    void save();
    ItemKind m_kind;
    qint64 m_iid;
    Store m_store; // empty in the add dialog
};

class TFormEmployeeDialog : public QDialog {
    Q_OBJECT
public:
    using Store = std::function<SaveResult(const EmployeeRecord&)>;
    // The add dialog; both read the department choices, so both throw DbError.
    explicit TFormEmployeeDialog(QWidget* parent = nullptr);
    TFormEmployeeDialog(const EmployeeRecord& record, Store store, QWidget* parent = nullptr);

    // As the item dialog's record(), with the salary.
    EmployeeRecord record() const;

    QLineEdit* nameEdit = nullptr;         // Edit1 姓名
    QComboBox* sexCombo = nullptr;         // ComboBox1 性别
    QComboBox* departmentCombo = nullptr;  // ComboBox2 部门
    QLineEdit* phoneEdit = nullptr;        // Edit2 联系电话
    QLineEdit* salaryEdit = nullptr;       // Edit3 基本工资
    QLineEdit* remarkEdit = nullptr;       // Edit4 备注说明
    QPushButton* okButton = nullptr;
    // Empties the fields and offers the departments anew; throws DbError.
    void resetFields();

Q_SIGNALS:
    void stored(qint64 iid);

private:
    TFormEmployeeDialog(qint64 iid, Store store, QWidget* parent);
    void save();
    qint64 m_iid;
    Store m_store;
};

class TFormPartnerDialog : public QDialog {
    Q_OBJECT
public:
    using Store = std::function<SaveResult(const PartnerRecord&)>;
    // The add dialog, opening with a proposed number.
    explicit TFormPartnerDialog(QWidget* parent = nullptr);
    TFormPartnerDialog(const PartnerRecord& record, Store store, QWidget* parent = nullptr);

    PartnerRecord record() const;

    QLineEdit* numberEdit = nullptr;       // egsbh 合作公司编号
    QLineEdit* autoNumberEdit = nullptr;   // ezdbh, hidden: the proposed number
    QPushButton* autoNumberButton = nullptr; // BitBtn3 自动编号
    QLineEdit* nameEdit = nullptr;         // Edit1 合作公司名称
    QLineEdit* contactEdit = nullptr;      // Edit3 联系人
    QLineEdit* phoneEdit = nullptr;        // Edit2 联系电话
    QLineEdit* remarkEdit = nullptr;       // Edit4 备注说明
    QPushButton* okButton = nullptr;
    // A new proposed number; the other fields emptied.
    void resetFields();

Q_SIGNALS:
    void stored(qint64 iid);

private:
    TFormPartnerDialog(qint64 iid, Store store, QWidget* parent);
    void autoNumber();
    void save();
    qint64 m_iid;
    Store m_store;
};

// Order categories, settlement methods, receipt items: add only.
class TFormNameDialog : public QDialog {
    Q_OBJECT
public:
    explicit TFormNameDialog(Catalogue which, QWidget* parent = nullptr);
    QLineEdit* nameEdit = nullptr; // Edit1
    QPushButton* okButton = nullptr;

Q_SIGNALS:
    void stored(qint64 iid);

private:
    void save();
    Catalogue m_which;
};
