/*
 * A dialog to add or edit one daily expense. Both public constructors delegate to the private one,
 * which builds the widgets and fills in defaults through resetFields; the editing form then
 * overwrites them with the record's values. save checks the required fields and converts them
 * through record(), which throws ConversionError on a bad date or amount. Editing updates the row
 * and closes the dialog; adding stores the row, emits stored with its new iid and clears the form
 * for the next entry.
 */
#include "finance/dailyexpensedialog.h"
#include "catalogues/data/cataloguedb.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "platform/base/dateformat.h"
#include "common/datefield.h"
#include "data/docnumbers.h"
#include "data/typedvalue.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "platform/uiservices.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

void offerNames(QComboBox* box, const QStringList& names)
{
    // The box's signals stay quiet while its list is replaced, so nothing reacts to the clearing
    // and refilling.
    const QSignalBlocker quiet(box);
    box->clear();
    box->addItems(names);
    // No name is preselected: the box starts empty even though it has a list.
    box->setCurrentIndex(-1);
    box->setEditText(QString());
}

QComboBox* nameCombo(QWidget* owner, const char* objectName)
{
    auto* box = new QComboBox(owner);
    box->setObjectName(QString::fromLatin1(objectName));
    box->setEditable(true);
    // A typed name is not added to the box's list; it is read through currentText.
    box->setInsertPolicy(QComboBox::NoInsert);
    return box;
}

// A new expense starts with iid 0.
TFormDailyExpenseDialog::TFormDailyExpenseDialog(const QSqlDatabase& db, QWidget* parent) : TFormDailyExpenseDialog(db, 0, parent) {}

TFormDailyExpenseDialog::TFormDailyExpenseDialog(const QSqlDatabase& db, const DailyExpense& expense, QWidget* parent)
    : TFormDailyExpenseDialog(db, expense.iid, parent)
{
    dateEdit->setText(DateFormat::text(expense.date));
    numberEdit->setText(expense.documentNo);
    nameBox->setEditText(expense.expenseName);
    amountEdit->setText(expense.amount.text());
    remarkEdit->setText(expense.remark);
    methodBox->setEditText(expense.settlementMethod);
}

TFormDailyExpenseDialog::TFormDailyExpenseDialog(const QSqlDatabase& db, qint64 iid, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_db(db), m_iid(iid)
{
    setObjectName(QStringLiteral("TFormxzrczc"));
    setWindowTitle(QStringLiteral("编辑收支管理"));
    auto* form = new QFormLayout;
    dateEdit = FormKit::edit(this, "Edit1");
    dateButton = DateField::newButton(this, QStringLiteral("BitBtn3"));
    auto* dateRow = new QHBoxLayout;
    dateRow->addWidget(dateEdit, 1);
    dateRow->addWidget(dateButton);
    form->addRow(QStringLiteral("日期"), dateRow);
    numberEdit = FormKit::labelledEdit(this, form, QStringLiteral("自动编号"), "Edit2");
    numberEdit->setReadOnly(true);
    numberEdit->setStyleSheet(QStringLiteral("background-color: #e8e8e8;"));
    nameBox = nameCombo(this, "cbfymc");
    form->addRow(QStringLiteral("费用名称"), nameBox);
    methodBox = nameCombo(this, "ComboBox5");
    form->addRow(QStringLiteral("结算方式"), methodBox);
    amountEdit = FormKit::labelledEdit(this, form, QStringLiteral("金额"), "Edit4");
    remarkEdit = FormKit::labelledEdit(this, form, QStringLiteral("备注说明"), "Edit5");
    const FormKit::ButtonRow buttons = FormKit::formDialog(this, form, QStringLiteral("保存"), QStringLiteral("返回"));
    saveButton = buttons.ok;
    backButton = buttons.back;
    saveButton->setObjectName(QStringLiteral("BitBtn1"));
    backButton->setObjectName(QStringLiteral("BitBtn2"));
    DateField::attach(dateEdit, dateButton, DateField::Variant::HiddenButton, nameBox);
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
    resetFields();
}

void TFormDailyExpenseDialog::resetFields()
{
    dateEdit->setText(DateFormat::text(appClock().today()));
    // Shown only: the number is drawn again when the expense is stored.
    numberEdit->setText(newExpenseNo(m_db, appClock().today(), programValues().OperatorId));
    // Both lists are fetched from the database again at each reset.
    offerNames(nameBox, expenseNames(m_db));
    amountEdit->clear();
    remarkEdit->clear();
    offerNames(methodBox, settlementMethodNames(m_db));
}

DailyExpense TFormDailyExpenseDialog::record() const
{
    DailyExpense e;
    e.iid = m_iid;
    e.documentNo = numberEdit->text();
    // Throws ConversionError before anything is stored; the empty case is stopped earlier by save.
    e.date = TypedValue::dateTime(dateEdit->text(), QStringLiteral("日期"));
    e.expenseName = nameBox->currentText();
    const QString amount = amountEdit->text();
    // An empty amount is zero money rather than a conversion error.
    e.amount = amount.isEmpty() ? Money() : TypedValue::money(amount, QStringLiteral("金额"));
    e.settlementMethod = methodBox->currentText();
    e.remark = remarkEdit->text();
    return e;
}

void TFormDailyExpenseDialog::save()
{
    if (dateEdit->text().isEmpty()) {
        ui().message(QStringLiteral("日期不能为空！"));
        dateEdit->setFocus();
        return;
    }
    if (nameBox->currentText().isEmpty()) {
        ui().message(QStringLiteral("费用名称不能为空！"));
        return;
    }
    if (amountEdit->text().isEmpty())
        amountEdit->setText(QStringLiteral("0"));
    // A ConversionError thrown here leaves the dialog open with everything the user entered.
    const DailyExpense e = record();
    if (modifying()) {
        updateDailyExpense(m_db, e);
        ui().message(QStringLiteral("修改成功！"));
        accept();
        return;
    }
    // The expense is stored under a newly drawn number, and its new iid is what stored()
    // announces; the dialog stays open for another entry.
    const DailyExpense added = addDailyExpense(m_db, e, appClock().today(), programValues().OperatorId);
    Q_EMIT stored(added.iid);
    resetFields();
    ui().message(QStringLiteral("新增成功！"));
}
