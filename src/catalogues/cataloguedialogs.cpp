/*
 * Dialogs that add or modify catalogue records: income and expense items, employees, partner
 * companies and plain names. A record dialog built without a store works in add mode, with one in
 * modify mode; save then either passes the typed record to the store and closes on success, or
 * adds it to the business database, emits stored with the new iid and clears the form for the next
 * entry. report turns a refused SaveResult into a message and focus, and typedMoney converts
 * amount fields, putting the cursor back on a bad one. Database work runs inside guarded.
 */
#include "catalogues/cataloguedialogs.h"
#include "catalogues/cataloguewindowlook.h"
#include "data/datamodule.h"
#include "data/docnumbers.h"
#include "data/typedvalue.h"
#include "platform/base/clock.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "platform/uiservices.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The dialog's form above its buttons: "保存" in an add dialog, "确定" in a
// modify dialog, and "返回".
FormKit::ButtonRow finish(QDialog* d, QFormLayout* form, bool adding, QPushButton* extra = nullptr)
{
    return FormKit::formDialog(d, form, adding ? QStringLiteral("保存") : QStringLiteral("确定"),
                               QStringLiteral("返回"), extra);
}

// Shows a refused save; true when the caller goes on.
bool report(SaveResult r, const QString& emptyNameText, QLineEdit* nameField, const QString& emptyNumberText = {},
            QLineEdit* emptyNumberField = nullptr)
{
    // Saved is the only result on which the caller goes on; EmptyNumber moves focus only when a
    // number field is given.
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
    }
    // Reached only for a value outside the listed results.
    return false;
}

// The amount typed in a field; a record without a name has none, so that
// the store refuses the name before anything is said about the amount.
// A text that is no amount throws with the cursor back in its field.
Money typedMoney(const QLineEdit* nameField, QLineEdit* field, const QString& caption)
{
    // A default Money is returned, so a nameless record reaches the store without its amount being
    // parsed.
    if (nameField->text().isEmpty())
        return {};
    try {
        return TypedValue::money(field->text(), caption);
    } catch (const ConversionError&) {
        // Rethrown after refocusing, so the error still reaches the guarded block around save.
        field->setFocus();
        throw;
    }
}

} // namespace

// ---- income and expense items

TFormItemDialog::TFormItemDialog(ItemKind kind, QWidget* parent) : TFormItemDialog(kind, 0, {}, parent) {}

// Delegates to the mode constructor, then fills the fields; the price is shown through Money's
// text.
TFormItemDialog::TFormItemDialog(ItemKind kind, const ItemRecord& record, Store store, QWidget* parent)
    : TFormItemDialog(kind, record.iid, std::move(store), parent)
{
    nameEdit->setText(record.name);
    priceEdit->setText(record.price.text());
    remarkEdit->setText(record.remark);
}

TFormItemDialog::TFormItemDialog(ItemKind kind, qint64 iid, Store store, QWidget* parent)
    : QDialog(parent), m_kind(kind), m_iid(iid), m_store(std::move(store))
{
    const bool income = kind == ItemKind::Income;
    // An empty store means add mode; object name and caption follow both mode and kind.
    const bool adding = !m_store;
    setObjectName(adding ? (income ? QStringLiteral("TFormxzsrxm") : QStringLiteral("TFormxzzcxm"))
                         : (income ? QStringLiteral("TFormxgsrxm") : QStringLiteral("TFormxgzcxm2")));
    setWindowTitle(adding ? (income ? QStringLiteral("新增收入项目名称") : QStringLiteral("新增支出项目名称"))
                          : (income ? QStringLiteral("修改收入项目名称") : QStringLiteral("修改支出项目名称")));
    auto* form = new QFormLayout;
    nameEdit = FormKit::labelledEdit(this, form, QStringLiteral("项目名称"), "Edit2");
    priceEdit = FormKit::labelledEdit(this, form, QStringLiteral("单    价"), "Edit1");
    remarkEdit = FormKit::labelledEdit(this, form, QStringLiteral("备注说明"), "Edit3");
    okButton = finish(this, form, adding).ok;
    connect(okButton, &QPushButton::clicked, this, &TFormItemDialog::save);
}

ItemRecord TFormItemDialog::record() const
{
    return {nameEdit->text(), typedMoney(nameEdit, priceEdit, QStringLiteral("单价")), remarkEdit->text(), m_iid};
}

void TFormItemDialog::save()
{
    const bool adding = !m_store;
    // Only add mode checks the name here; in modify mode the store's EmptyName result is reported
    // instead.
    if (adding && nameEdit->text().isEmpty()) {
        ui().message(QStringLiteral("项目名称不能为空！"));
        nameEdit->setFocus();
        return;
    }
    // An empty price becomes "0" before conversion, so it is saved as zero.
    if (priceEdit->text().isEmpty())
        priceEdit->setText(QStringLiteral("0"));
    // record() can throw from the amount conversion, so it runs inside guarded as well.
    guarded([this, adding] {
        const ItemRecord in = record();
        if (!adding) {
            if (report(m_store(in), QStringLiteral("项目名称不能为空！"), nameEdit))
                accept();
            return;
        }
        // In add mode the item is stored directly and the dialog stays open for the next one.
        const Stored s = addItem(dbhouse().business(), m_kind, in);
        if (!report(s.result, QStringLiteral("项目名称不能为空！"), nameEdit))
            return;
        Q_EMIT stored(s.iid);
        nameEdit->clear();
        priceEdit->clear();
        remarkEdit->clear();
        nameEdit->setFocus();
    });
}

// ---- employees

TFormEmployeeDialog::TFormEmployeeDialog(QWidget* parent) : TFormEmployeeDialog(0, {}, parent) {}

TFormEmployeeDialog::TFormEmployeeDialog(const EmployeeRecord& record, Store store, QWidget* parent)
    : TFormEmployeeDialog(record.iid, std::move(store), parent)
{
    nameEdit->setText(record.name);
    // Editable combos accept the stored text even when it is not one of their items.
    sexCombo->setEditText(record.sex);
    departmentCombo->setEditText(record.department);
    phoneEdit->setText(record.phone);
    salaryEdit->setText(record.salary.text());
    remarkEdit->setText(record.remark);
}

TFormEmployeeDialog::TFormEmployeeDialog(qint64 iid, Store store, QWidget* parent)
    : QDialog(parent), m_iid(iid), m_store(std::move(store))
{
    const bool adding = !m_store;
    setObjectName(adding ? QStringLiteral("TFormxzygxx") : QStringLiteral("TFormxgygxx"));
    setWindowTitle(adding ? QStringLiteral("新增员工") : QStringLiteral("修改员工信息"));
    auto* form = new QFormLayout;
    nameEdit = FormKit::labelledEdit(this, form, QStringLiteral("姓名"), "Edit1");
    sexCombo = new QComboBox(this);
    sexCombo->setObjectName(QStringLiteral("ComboBox1"));
    sexCombo->setEditable(true);
    sexCombo->addItems({QStringLiteral("男"), QStringLiteral("女")});
    form->addRow(QStringLiteral("性别"), sexCombo);
    departmentCombo = new QComboBox(this);
    departmentCombo->setObjectName(QStringLiteral("ComboBox2"));
    departmentCombo->setEditable(true);
    departmentCombo->setMaxVisibleItems(22);
    form->addRow(QStringLiteral("部门"), departmentCombo);
    phoneEdit = FormKit::labelledEdit(this, form, QStringLiteral("联系电话"), "Edit2");
    salaryEdit = FormKit::labelledEdit(this, form, QStringLiteral("基本工资"), "Edit3");
    remarkEdit = FormKit::labelledEdit(this, form, QStringLiteral("备注说明"), "Edit4");
    okButton = finish(this, form, adding).ok;
    connect(okButton, &QPushButton::clicked, this, &TFormEmployeeDialog::save);
    // Both dialogs offer the departments as they stand.
    resetFields();
}

EmployeeRecord TFormEmployeeDialog::record() const
{
    return {nameEdit->text(), sexCombo->currentText(), departmentCombo->currentText(), phoneEdit->text(),
            typedMoney(nameEdit, salaryEdit, QStringLiteral("基本工资")), remarkEdit->text(), m_iid};
}

void TFormEmployeeDialog::resetFields()
{
    nameEdit->clear();
    sexCombo->setEditText(QString());
    phoneEdit->clear();
    salaryEdit->clear();
    remarkEdit->clear();
    // The department list is read afresh from the business database on every reset.
    const QStringList depts = departments(dbhouse().business());
    departmentCombo->clear();
    departmentCombo->addItems(depts);
    departmentCombo->setEditText(QString());
}

void TFormEmployeeDialog::save()
{
    // The name is not checked here; an empty one comes back from the store or addEmployee as
    // EmptyName.
    if (salaryEdit->text().isEmpty())
        salaryEdit->setText(QStringLiteral("0"));
    guarded([this] {
        const EmployeeRecord in = record();
        if (m_store) {
            if (report(m_store(in), QStringLiteral("姓名不能为空！"), nameEdit))
                accept();
            return;
        }
        const Stored s = addEmployee(dbhouse().business(), in);
        if (!report(s.result, QStringLiteral("姓名不能为空！"), nameEdit))
            return;
        Q_EMIT stored(s.iid);
        // After an add the whole form is reset, department list included, rather than cleared
        // field by field.
        resetFields();
        nameEdit->setFocus();
    });
}

// ---- partner companies

TFormPartnerDialog::TFormPartnerDialog(QWidget* parent) : TFormPartnerDialog(0, {}, parent)
{
    // Only the add constructor resets, which also fills a fresh automatic number; the modify
    // constructor shows the record's own numbers.
    resetFields();
}

TFormPartnerDialog::TFormPartnerDialog(const PartnerRecord& record, Store store, QWidget* parent)
    : TFormPartnerDialog(record.iid, std::move(store), parent)
{
    numberEdit->setText(record.number);
    autoNumberEdit->setText(record.autoNumber);
    nameEdit->setText(record.name);
    contactEdit->setText(record.contact);
    phoneEdit->setText(record.phone);
    remarkEdit->setText(record.remark);
}

TFormPartnerDialog::TFormPartnerDialog(qint64 iid, Store store, QWidget* parent)
    : QDialog(parent), m_iid(iid), m_store(std::move(store))
{
    const bool adding = !m_store;
    setObjectName(adding ? QStringLiteral("TFormxzhzgs") : QStringLiteral("TFormxghzgs"));
    setWindowTitle(adding ? QStringLiteral("新增合作公司资料") : QStringLiteral("修改合作公司资料"));
    auto* form = new QFormLayout;
    numberEdit = FormKit::labelledEdit(this, form, QStringLiteral("合作公司编号"), "egsbh");
    autoNumberEdit = FormKit::edit(this, "ezdbh");
    // Holds the generated number unseen beside the editable one, so the record carries both.
    autoNumberEdit->setReadOnly(true);
    autoNumberEdit->hide();
    nameEdit = FormKit::labelledEdit(this, form, QStringLiteral("合作公司名称"), "Edit1");
    contactEdit = FormKit::labelledEdit(this, form, QStringLiteral("联系人"), "Edit3");
    phoneEdit = FormKit::labelledEdit(this, form, QStringLiteral("联系电话"), "Edit2");
    remarkEdit = FormKit::labelledEdit(this, form, QStringLiteral("备注说明"), "Edit4");
    autoNumberButton = FormKit::button(this, "BitBtn3", QStringLiteral("自动编号"));
    const FormKit::ButtonRow row = finish(this, form, adding, autoNumberButton);
    okButton = row.ok;
    if (adding) {
        // Only the add dialog wires the automatic number button.
        connect(autoNumberButton, &QPushButton::clicked, this, &TFormPartnerDialog::autoNumber);
    } else {
        // A new number would part the company from its lines and payments.
        autoNumberButton->setEnabled(false);
        row.back->setText(QStringLiteral("取消"));
    }
    connect(okButton, &QPushButton::clicked, this, &TFormPartnerDialog::save);
}

PartnerRecord TFormPartnerDialog::record() const
{
    return {numberEdit->text(), autoNumberEdit->text(), nameEdit->text(), contactEdit->text(),
            phoneEdit->text(), remarkEdit->text(), m_iid};
}

void TFormPartnerDialog::resetFields()
{
    // A failure to get a number is reported by guarded, and the other fields are still cleared.
    guarded([this] { autoNumber(); });
    nameEdit->clear();
    phoneEdit->clear();
    contactEdit->clear();
    remarkEdit->clear();
}

void TFormPartnerDialog::autoNumber()
{
    guarded([this] {
        // Built from the business database, today's date and the operator's id, and written to
        // both the visible and the hidden field.
        const QString no = newPartnerNo(dbhouse().business(), appClock().today(), programValues().OperatorId);
        numberEdit->setText(no);
        autoNumberEdit->setText(no);
    });
}

void TFormPartnerDialog::save()
{
    guarded([this] {
        const PartnerRecord in = record();
        const QString emptyName = QStringLiteral("合作公司名称不能为空！");
        const QString emptyNumber = QStringLiteral("合作公司编号不能为空！");
        if (m_store) {
            // Empty-name and empty-number refusals each focus their own field.
            if (report(m_store(in), emptyName, nameEdit, emptyNumber, numberEdit))
                accept();
            return;
        }
        const Stored s = addPartner(dbhouse().business(), in);
        if (!report(s.result, emptyName, nameEdit, emptyNumber, numberEdit))
            return;
        Q_EMIT stored(s.iid);
        // The numbers are cleared too, so the next company gets no automatic number until the
        // button is pressed.
        for (QLineEdit* e : {numberEdit, autoNumberEdit, nameEdit, phoneEdit, contactEdit, remarkEdit})
            e->clear();
        numberEdit->setFocus();
    });
}

// ---- order categories, settlement methods, receipt items

TFormNameDialog::TFormNameDialog(Catalogue which, QWidget* parent) : QDialog(parent), m_which(which)
{
    static const struct {
        Catalogue c;
        const char* name;
        const char* caption;
    } kinds[] = {{Catalogue::OrderCategories, "TFormxzddlb", "新增订单类别"},
                 {Catalogue::SettlementMethods, "TFormxzjsfs", "新增结算方式名称"},
                 {Catalogue::ReceiptItems, "TFormxzskxm", "新增收款项目名称"}};
    // A catalogue missing from this table keeps an empty object name and title.
    for (const auto& k : kinds)
        if (k.c == which) {
            setObjectName(QString::fromLatin1(k.name));
            setWindowTitle(QString::fromUtf8(k.caption));
        }
    auto* form = new QFormLayout;
    // The label is the catalogue's search label, which also heads the empty-name message.
    nameEdit = FormKit::labelledEdit(this, form, QString::fromUtf8(catalogueWindowLook(which).searchLabel), "Edit1");
    okButton = finish(this, form, true).ok;
    connect(okButton, &QPushButton::clicked, this, &TFormNameDialog::save);
}

void TFormNameDialog::save()
{
    if (nameEdit->text().isEmpty()) {
        ui().message(QString::fromUtf8(catalogueWindowLook(m_which).searchLabel) + QStringLiteral("不能为空！"));
        nameEdit->setFocus();
        return;
    }
    guarded([this] {
        // addName returns only the new iid, so no refusal is reported here; the field is cleared
        // before stored is emitted.
        const qint64 iid = addName(dbhouse().business(), m_which, nameEdit->text());
        nameEdit->clear();
        Q_EMIT stored(iid);
    });
}
