/*
 * Builds the salary dialog in two kinds, add and modify, on one form; modifying() picks the kind
 * once in the shared constructor. The add constructor delegates with iid 0 and no store, the
 * modify one with the salary's iid and a store, then fills in the stored values. While amounts are
 * typed, updateTotal sums base, service fee, commission and other amount through salaryTotal and
 * writes the result into the total without reacting to its own change. Choosing a name proposes a
 * base salary from the database. On save an added salary goes to addSalary and the form resets for
 * the next; a modified one goes to the store callback and the dialog closes.
 */
#include "finance/salarydialog.h"
#include "data/typedvalue.h"
#include "platform/base/clock.h"
#include "finance/dailyexpensedialog.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "platform/numerickeyfilter.h"
#include "platform/uiservices.h"
#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

// What sets the two dialogs apart.
struct DialogKind {
    const char* objectName;
    const char* caption;
    const char* okCaption;
    // Only the add kind installs NumericKeyFilter; the modify kind accepts any key in these edits.
    bool numericKeys;      // the amount edits take only numeric keys
    // In the modify kind a total typed by hand is replaced by the computed sum as soon as the
    // components convert. In the add kind it stays until a component changes.
    bool totalRecomputed;  // the total shows the computed sum even while it is typed in
};
constexpr DialogKind kAdd{"TFormxzyggz", "新增员工工资", "保存", true, false};
constexpr DialogKind kModify{"TFormxgyggz", "修改员工工资", "确定", false, true};

// An amount field as the save reads it: empty is 0.
Money amountOf(const QLineEdit* field, const QString& caption)
{
    // Empty gives Money(), and "12.5" is converted. Text that does not convert throws
    // ConversionError naming the field by its caption.
    return field->text().isEmpty() ? Money() : TypedValue::money(field->text(), caption);
}

// An amount field while it is typed: empty is 0, a text that is no amount
// (yet) is none.
std::optional<Money> typedAmount(const QLineEdit* field)
{
    // A component that is no amount yet can leave the sum empty, and updateTotal then leaves the
    // total as it is.
    return field->text().isEmpty() ? Money() : Money::fromText(field->text());
}

// Returns false after showing the message and focusing the field. In save's chain of ||, the first
// empty field stops the checks, so only one message appears.
bool required(QWidget* field, bool empty, const QString& message)
{
    if (!empty)
        return true;
    ui().message(message);
    field->setFocus();
    return false;
}

} // namespace

TFormSalaryDialog::TFormSalaryDialog(const QSqlDatabase& db, QWidget* parent) : TFormSalaryDialog(db, 0, {}, parent) {}

TFormSalaryDialog::TFormSalaryDialog(const QSqlDatabase& db, const Salary& salary, Store store, QWidget* parent)
    : TFormSalaryDialog(db, salary.iid, std::move(store), parent)
{
    // The name first: it proposes the catalogue's base salary, which the
    // stored one then replaces.
    nameBox->setEditText(salary.employeeName);
    // Set after the name, so it overwrites the base salary that nameChanged proposed.
    baseEdit->setText(salary.baseSalary.text());
    serviceEdit->setText(salary.serviceFee.text());
    daysEdit->setText(salary.attendanceDays.text());
    commissionEdit->setText(salary.commission.text());
    otherEdit->setText(salary.otherAmount.text());
    // In the modify kind this textChanged triggers updateTotal, so the stored total survives only
    // when it matches the sum or the components do not convert. The explicit call below covers the
    // case where the text did not change.
    totalEdit->setText(salary.total.text());
    yearEdit->setText(salary.year);
    // A salary without a month leaves the month text empty.
    monthBox->setEditText(salary.month ? QString::number(*salary.month) : QString());
    remarkEdit->setText(salary.remark);
    updateTotal();
}

TFormSalaryDialog::TFormSalaryDialog(const QSqlDatabase& db, qint64 iid, Store store, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint), m_db(db), m_iid(iid),
      m_store(std::move(store))
{
    const DialogKind& kind = modifying() ? kModify : kAdd;
    setObjectName(QString::fromLatin1(kind.objectName));
    // The caption is stored as UTF-8 bytes in the char array, hence fromUtf8, while the ASCII
    // object name uses fromLatin1.
    setWindowTitle(QString::fromUtf8(kind.caption));
    auto* form = new QFormLayout;
    nameBox = nameCombo(this, "ComboBox2");
    form->addRow(QStringLiteral("姓名"), nameBox);
    baseEdit = FormKit::labelledEdit(this, form, QStringLiteral("基本工资"), "Edit2");
    serviceEdit = FormKit::labelledEdit(this, form, QStringLiteral("服务费"), "Edit3");
    daysEdit = FormKit::labelledEdit(this, form, QStringLiteral("出勤天数"), "Edit4");
    commissionEdit = FormKit::labelledEdit(this, form, QStringLiteral("提成金额"), "Edit5");
    otherEdit = FormKit::labelledEdit(this, form, QStringLiteral("其他金额"), "Edit6");
    totalEdit = FormKit::labelledEdit(this, form, QStringLiteral("总工资"), "Edit7");
    yearEdit = FormKit::labelledEdit(this, form, QStringLiteral("年份"), "Edit8");
    monthBox = nameCombo(this, "ComboBox1");
    for (int m = 1; m <= 12; ++m)
        monthBox->addItem(QString::number(m));
    form->addRow(QStringLiteral("月份"), monthBox);
    remarkEdit = FormKit::labelledEdit(this, form, QStringLiteral("备注"), "Edit9");
    const FormKit::ButtonRow buttons =
        FormKit::formDialog(this, form, QString::fromUtf8(kind.okCaption), QStringLiteral("返回"));
    okButton = buttons.ok;
    backButton = buttons.back;
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    backButton->setObjectName(QStringLiteral("BitBtn2"));

    if (kind.numericKeys)
        for (QLineEdit* e : {baseEdit, serviceEdit, daysEdit, commissionEdit, otherEdit, totalEdit})
            NumericKeyFilter::install(e);
    for (QLineEdit* e : {baseEdit, serviceEdit, daysEdit, commissionEdit, otherEdit})
        connect(e, &QLineEdit::textChanged, this, &TFormSalaryDialog::updateTotal);
    if (kind.totalRecomputed)
        connect(totalEdit, &QLineEdit::textChanged, this, &TFormSalaryDialog::updateTotal);
    connect(nameBox, &QComboBox::editTextChanged, this, &TFormSalaryDialog::nameChanged);
    connect(okButton, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
    // Runs for both kinds: the modify constructor overwrites these defaults after this constructor
    // returns.
    resetFields();
}

SalaryComponents TFormSalaryDialog::components() const
{
    // Attendance days are not a component, so they never count toward the total.
    return {typedAmount(baseEdit), typedAmount(serviceEdit), typedAmount(commissionEdit), typedAmount(otherEdit)};
}

Salary TFormSalaryDialog::record() const
{
    Salary s;
    s.iid = m_iid;
    s.employeeName = nameBox->currentText();
    s.baseSalary = amountOf(baseEdit, QStringLiteral("基本工资"));
    s.serviceFee = amountOf(serviceEdit, QStringLiteral("服务费"));
    s.attendanceDays = amountOf(daysEdit, QStringLiteral("出勤天数"));
    s.commission = amountOf(commissionEdit, QStringLiteral("提成金额"));
    s.otherAmount = amountOf(otherEdit, QStringLiteral("其他金额"));
    s.total = amountOf(totalEdit, QStringLiteral("总工资"));
    s.remark = remarkEdit->text();
    s.year = yearEdit->text();
    // The month text goes through monthNumber, which gives the optional month the Salary stores.
    s.month = monthNumber(monthBox->currentText());
    return s;
}

void TFormSalaryDialog::resetFields()
{
    for (QLineEdit* e : {baseEdit, serviceEdit, daysEdit, commissionEdit, otherEdit, totalEdit})
        e->clear();
    const QDate today = appClock().today();
    yearEdit->setText(QString::number(today.year()));
    monthBox->setEditText(QString::number(today.month()));
    remarkEdit->clear();
    offerNames(nameBox, employeeNames(m_db));
}

void TFormSalaryDialog::updateTotal()
{
    const std::optional<MoneySum> sum = salaryTotal(components());
    if (!sum)
        return;
    const QString total = sum->text();
    // Skips an unchanged text, so the total is not rewritten on every keystroke that leaves the
    // sum alone.
    if (totalEdit->text() == total)
        return;
    // Blocks totalEdit's own textChanged, which the modify kind connects back to this method, so
    // the write does not start the method again.
    const QSignalBlocker quiet(totalEdit);
    totalEdit->setText(total);
}

void TFormSalaryDialog::nameChanged(const QString& name)
{
    // An empty name, as after the name box is cleared, proposes nothing.
    if (name.isEmpty())
        return;
    // Runs through guarded because this slot is called by a signal, outside any button handler.
    // The proposal replaces the typed base salary, which then re-runs updateTotal.
    guarded([&] { baseEdit->setText(proposedBaseSalary(m_db, name).text()); });
}

void TFormSalaryDialog::save()
{
    if (!required(nameBox, nameBox->currentText().isEmpty(), QStringLiteral("姓名不能为空！"))
        || !required(yearEdit, yearEdit->text().isEmpty(), QStringLiteral("年份不能为空！"))
        || !required(monthBox, monthBox->currentText().isEmpty(), QStringLiteral("月份不能为空！")))
        return;
    // An empty component becomes 0 and the total follows it.
    for (QLineEdit* e : {baseEdit, serviceEdit, daysEdit, commissionEdit, otherEdit, totalEdit})
        if (e->text().isEmpty())
            e->setText(QStringLiteral("0"));
    // Converting the amounts can throw ConversionError here, before anything is stored.
    const Salary s = record();
    if (modifying()) {
        // If the store throws, accept is not reached and the dialog stays open with the values as
        // typed.
        m_store(s);
        accept();
        return;
    }
    // The add kind stays open and is reset for the next salary after announcing the stored one.
    Q_EMIT stored(addSalary(m_db, s));
    resetFields();
}
