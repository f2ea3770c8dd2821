#pragma once
#include "cataloguedb.h"
#include <QDialog>
#include <functional>

class QComboBox;
class QLineEdit;
class QPushButton;
class TFormCatalogueList;

// Add dialogs store each row themselves and stay open, cleared, with the list
// behind them refreshed. Modify dialogs check and store before they close, so
// a refused value never loses the user's edits.

class TFormItemDialog : public QDialog {
    Q_OBJECT
public:
    // iid 0: the add dialog; otherwise modify that row.
    TFormItemDialog(ItemKind kind, TFormCatalogueList* list, qint64 iid = 0, QWidget* parent = nullptr);
    QLineEdit* Edit2 = nullptr; // 项目名称
    QLineEdit* Edit1 = nullptr; // 单价
    QLineEdit* Edit3 = nullptr; // 备注说明
    QPushButton* okButton = nullptr;
private:
    void save();
    ItemKind m_kind;
    TFormCatalogueList* m_list;
    qint64 m_iid;
};

class TFormEmployeeDialog : public QDialog {
    Q_OBJECT
public:
    TFormEmployeeDialog(TFormCatalogueList* list, qint64 iid = 0, QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;   // 姓名
    QComboBox* ComboBox1 = nullptr; // 性别
    QComboBox* ComboBox2 = nullptr; // 部门
    QLineEdit* Edit2 = nullptr;   // 联系电话
    QLineEdit* Edit3 = nullptr;   // 基本工资
    QLineEdit* Edit4 = nullptr;   // 备注说明
    QPushButton* okButton = nullptr;
    void ini();
private:
    void save();
    TFormCatalogueList* m_list;
    qint64 m_iid;
};

class TFormPartnerDialog : public QDialog {
    Q_OBJECT
public:
    TFormPartnerDialog(TFormCatalogueList* list, qint64 iid = 0, QWidget* parent = nullptr);
    QLineEdit* egsbh = nullptr;
    QLineEdit* ezdbh = nullptr; // hidden: the proposed number
    QPushButton* BitBtn3 = nullptr; // 自动编号
    QLineEdit* Edit1 = nullptr; // 名称
    QLineEdit* Edit3 = nullptr; // 联系人
    QLineEdit* Edit2 = nullptr; // 联系电话
    QLineEdit* Edit4 = nullptr; // 备注说明
    QPushButton* okButton = nullptr;
    void ini();
private:
    void autoNumber();
    void save();
    TFormCatalogueList* m_list;
    qint64 m_iid;
};

class TFormNameDialog : public QDialog {
    Q_OBJECT
public:
    TFormNameDialog(Catalogue which, TFormCatalogueList* list, QWidget* parent = nullptr);
    QLineEdit* Edit1 = nullptr;
    QPushButton* okButton = nullptr;
private:
    void save();
    Catalogue m_which;
    TFormCatalogueList* m_list;
};
