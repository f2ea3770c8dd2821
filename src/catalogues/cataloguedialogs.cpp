#include "cataloguedialogs.h"
#include "cataloguelist.h"
#include "db.h"
#include "datamodule.h"
#include "docnumbers.h"
#include "clock.h"
#include "guarded.h"
#include "uiservices.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    return e;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The dialog's form above a row of buttons: ok ("保存" or "确定") and back.
QPushButton* finish(QDialog* d, QFormLayout* form, bool adding, QPushButton* extra = nullptr)
{
    auto* ok = button(d, "okButton", adding ? QStringLiteral("保存") : QStringLiteral("确定"));
    auto* back = button(d, "backButton", QStringLiteral("返回"));
    auto* row = new QHBoxLayout;
    row->addStretch();
    if (extra)
        row->addWidget(extra);
    row->addWidget(ok);
    row->addWidget(back);
    auto* root = new QVBoxLayout(d);
    root->addLayout(form);
    root->addLayout(row);
    d->setMinimumWidth(420);
    QObject::connect(back, &QPushButton::clicked, d, &QDialog::reject);
    return ok;
}

// Shows a refused save; true when the caller goes on.
bool report(SaveResult r, const QString& emptyNameText, QLineEdit* nameField, const QString& numberText = {},
            QLineEdit* numberField = nullptr, const QString& emptyNumberText = {}, QLineEdit* emptyNumberField = nullptr)
{
    switch (r) {
    case SaveResult::Saved: return true;
    case SaveResult::EmptyName:
        ui().message(emptyNameText);
        nameField->setFocus();
        return false;
    case SaveResult::EmptyNumber:
        ui().message(emptyNumberText);
        if (emptyNumberField)
            emptyNumberField->setFocus();
        return false;
    case SaveResult::Duplicate:
        ui().message(QStringLiteral("存在相同记录！"));
        return false;
    case SaveResult::BadNumber:
        ui().errorBox(conversionError(numberText));
        if (numberField)
            numberField->setFocus();
        return false;
    }
    return false;
}

} // namespace

// ---- income and expense items

TFormItemDialog::TFormItemDialog(ItemKind kind, TFormCatalogueList* list, qint64 iid, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_list(list), m_iid(iid)
{
    const bool income = kind == ItemKind::Income;
    const bool adding = iid == 0;
    setObjectName(adding ? (income ? QStringLiteral("TFormxzsrxm") : QStringLiteral("TFormxzzcxm"))
                         : (income ? QStringLiteral("TFormxgsrxm") : QStringLiteral("TFormxgzcxm2")));
    setWindowTitle(adding ? (income ? QStringLiteral("新增收入项目名称") : QStringLiteral("新增支出项目名称"))
                          : (income ? QStringLiteral("修改收入项目名称") : QStringLiteral("修改支出项目名称")));
    Edit2 = edit(this, "Edit2");
    Edit1 = edit(this, "Edit1");
    Edit3 = edit(this, "Edit3");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("项目名称"), Edit2);
    form->addRow(QStringLiteral("单    价"), Edit1);
    form->addRow(QStringLiteral("备注说明"), Edit3);
    okButton = finish(this, form, adding);
    connect(okButton, &QPushButton::clicked, this, &TFormItemDialog::save);
}

void TFormItemDialog::save()
{
    if (m_iid == 0 && Edit2->text().isEmpty()) {
        ui().message(QStringLiteral("项目名称不能为空！"));
        Edit2->setFocus();
        return;
    }
    if (Edit1->text().isEmpty())
        Edit1->setText(QStringLiteral("0"));
    guarded([this] {
        const ItemInput in{Edit2->text(), Edit1->text(), Edit3->text()};
        const QSqlDatabase db = dbhouse().business();
        const SaveResult r = m_iid == 0 ? addItem(db, m_kind, in) : updateItem(db, m_kind, m_iid, in);
        if (!report(r, QStringLiteral("项目名称不能为空！"), Edit2, Edit1->text(), Edit1))
            return;
        if (m_iid != 0) {
            accept();
            return;
        }
        m_list->search();
        Edit2->clear();
        Edit1->clear();
        Edit3->clear();
        Edit2->setFocus();
    });
}

// ---- employees

TFormEmployeeDialog::TFormEmployeeDialog(TFormCatalogueList* list, qint64 iid, QWidget* parent)
    : QDialog(parent), m_list(list), m_iid(iid)
{
    const bool adding = iid == 0;
    setObjectName(adding ? QStringLiteral("TFormxzygxx") : QStringLiteral("TFormxgygxx"));
    setWindowTitle(adding ? QStringLiteral("新增员工") : QStringLiteral("修改员工信息"));
    Edit1 = edit(this, "Edit1");
    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->addItems({QStringLiteral("男"), QStringLiteral("女")});
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->setEditable(true);
    ComboBox2->setMaxVisibleItems(22);
    Edit2 = edit(this, "Edit2");
    Edit3 = edit(this, "Edit3");
    Edit4 = edit(this, "Edit4");
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("姓名"), Edit1);
    form->addRow(QStringLiteral("性别"), ComboBox1);
    form->addRow(QStringLiteral("部门"), ComboBox2);
    form->addRow(QStringLiteral("联系电话"), Edit2);
    form->addRow(QStringLiteral("基本工资"), Edit3);
    form->addRow(QStringLiteral("备注说明"), Edit4);
    okButton = finish(this, form, adding);
    connect(okButton, &QPushButton::clicked, this, &TFormEmployeeDialog::save);
}

void TFormEmployeeDialog::ini()
{
    Edit1->clear();
    ComboBox1->setEditText(QString());
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
    const QStringList depts = departments(dbhouse().business());
    ComboBox2->clear();
    ComboBox2->addItems(depts);
    ComboBox2->setEditText(QString());
}

void TFormEmployeeDialog::save()
{
    if (Edit3->text().isEmpty())
        Edit3->setText(QStringLiteral("0"));
    guarded([this] {
        const EmployeeInput in{Edit1->text(), ComboBox1->currentText(), ComboBox2->currentText(),
                               Edit2->text(), Edit3->text(), Edit4->text()};
        const QSqlDatabase db = dbhouse().business();
        const SaveResult r = m_iid == 0 ? addEmployee(db, in) : updateEmployee(db, m_iid, in);
        if (!report(r, QStringLiteral("姓名不能为空！"), Edit1, Edit3->text(), Edit3))
            return;
        if (m_iid != 0) {
            accept();
            return;
        }
        m_list->search();
        ini();
        Edit1->setFocus();
    });
}

// ---- partner companies

TFormPartnerDialog::TFormPartnerDialog(TFormCatalogueList* list, qint64 iid, QWidget* parent)
    : QDialog(parent), m_list(list), m_iid(iid)
{
    const bool adding = iid == 0;
    setObjectName(adding ? QStringLiteral("TFormxzhzgs") : QStringLiteral("TFormxghzgs"));
    setWindowTitle(adding ? QStringLiteral("新增合作公司资料") : QStringLiteral("修改合作公司资料"));
    egsbh = edit(this, "egsbh");
    ezdbh = edit(this, "ezdbh");
    ezdbh->setReadOnly(true);
    ezdbh->hide();
    Edit1 = edit(this, "Edit1");
    Edit3 = edit(this, "Edit3");
    Edit2 = edit(this, "Edit2");
    Edit4 = edit(this, "Edit4");
    BitBtn3 = button(this, "BitBtn3", QStringLiteral("自动编号"));
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("合作公司编号"), egsbh);
    form->addRow(QStringLiteral("合作公司名称"), Edit1);
    form->addRow(QStringLiteral("联系人"), Edit3);
    form->addRow(QStringLiteral("联系电话"), Edit2);
    form->addRow(QStringLiteral("备注说明"), Edit4);
    okButton = finish(this, form, adding, BitBtn3);
    if (adding) {
        connect(BitBtn3, &QPushButton::clicked, this, &TFormPartnerDialog::autoNumber);
    } else {
        // A new number would part the company from its lines and payments.
        BitBtn3->setEnabled(false);
        findChild<QPushButton*>(QStringLiteral("backButton"))->setText(QStringLiteral("取消"));
    }
    connect(okButton, &QPushButton::clicked, this, &TFormPartnerDialog::save);
}

void TFormPartnerDialog::ini()
{
    guarded([this] { autoNumber(); });
    Edit1->clear();
    Edit2->clear();
    Edit3->clear();
    Edit4->clear();
}

void TFormPartnerDialog::autoNumber()
{
    guarded([this] {
        const QString no = NewPartnerNo(dbhouse().business(), appClock().today(), programValues().OperatorId);
        egsbh->setText(no);
        ezdbh->setText(no);
    });
}

void TFormPartnerDialog::save()
{
    guarded([this] {
        const PartnerInput in{egsbh->text(), ezdbh->text(), Edit1->text(), Edit3->text(), Edit2->text(), Edit4->text()};
        const QSqlDatabase db = dbhouse().business();
        const SaveResult r = m_iid == 0 ? addPartner(db, in) : updatePartner(db, m_iid, in);
        if (!report(r, QStringLiteral("合作公司名称不能为空！"), Edit1, {}, nullptr,
                    QStringLiteral("合作公司编号不能为空！"), egsbh))
            return;
        if (m_iid != 0) {
            accept();
            return;
        }
        m_list->searchToLast();
        for (QLineEdit* e : {egsbh, ezdbh, Edit1, Edit2, Edit3, Edit4})
            e->clear();
        egsbh->setFocus();
    });
}

// ---- order categories, settlement methods, receipt items

TFormNameDialog::TFormNameDialog(Catalogue which, TFormCatalogueList* list, QWidget* parent)
    : QDialog(parent), m_which(which), m_list(list)
{
    static const struct {
        Catalogue c;
        const char* name;
        const char* caption;
    } kinds[] = {{Catalogue::OrderCategories, "TFormxzddlb", "新增订单类别"},
                 {Catalogue::SettlementMethods, "TFormxzjsfs", "新增结算方式名称"},
                 {Catalogue::ReceiptItems, "TFormxzskxm", "新增收款项目名称"}};
    for (const auto& k : kinds)
        if (k.c == which) {
            setObjectName(QString::fromLatin1(k.name));
            setWindowTitle(QString::fromUtf8(k.caption));
        }
    Edit1 = edit(this, "Edit1");
    auto* form = new QFormLayout;
    form->addRow(QString::fromUtf8(catalogueMember(which).searchLabel), Edit1);
    okButton = finish(this, form, true);
    connect(okButton, &QPushButton::clicked, this, &TFormNameDialog::save);
}

void TFormNameDialog::save()
{
    if (Edit1->text().isEmpty()) {
        ui().message(QString::fromUtf8(catalogueMember(m_which).searchLabel) + QStringLiteral("不能为空！"));
        Edit1->setFocus();
        return;
    }
    guarded([this] {
        addName(dbhouse().business(), m_which, Edit1->text());
        Edit1->clear();
        m_list->searchToLast();
    });
}
