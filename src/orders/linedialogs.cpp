/*
 * Builds the income, receipt and expense line dialogs on a shared OrderLineDialog base, each in a
 * new-line mode and a modify mode. In new mode the OK button runs store. store calls the
 * subclass's storeNew to check the form and write the line, emits lineStored, and clears the form
 * for the next line. In modify mode OK only accepts, and the caller reads line(). The income and
 * expense dialogs wire quantity and price to LineAmounts::afterChange, so editing either one
 * rewrites the amount. setLine fills the fields with those signals blocked, so a stored amount is
 * shown as it was saved.
 */
#include "orders/linedialogs.h"
#include "catalogues/data/cataloguedb.h"
#include "platform/base/clock.h"
#include "platform/base/dateformat.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "platform/numerickeyfilter.h"
#include "data/typedvalue.h"
#include "common/pickdate.h"
#include "orders/pickdialog.h"
#include "platform/uiservices.h"
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalBlocker>

namespace {

using LineAmounts::Changed;

// Emptiness and value are read separately. The text "abc" is neither empty nor a number, which
// makes afterChange stop before the amount.
LineAmounts::Field amountField(const QLineEdit* e)
{
    return {e->text().isEmpty(), Money::fromText(e->text())};
}

void showAmount(QLineEdit* e, const QString& text)
{
    // Skipping an equal text leaves the cursor and the undo history alone and emits no
    // textChanged.
    if (e->text() != text)
        e->setText(text);
}

// The amount step writes all three fields at once, so it does not re-enter itself.
void applyAmounts(QLineEdit* quantity, QLineEdit* price, QLineEdit* amount, LineAmounts::Dialog dialog,
                  Changed changed)
{
    const LineAmounts::Written w =
        LineAmounts::afterChange(dialog, changed, {amountField(quantity), amountField(price), amountField(amount)});
    // Blocking quantity and price keeps the writes below from re-entering applyAmounts through the
    // textChanged connections made by wireAmounts.
    const QSignalBlocker b1(quantity), b2(price);
    if (w.quantity)
        showAmount(quantity, w.quantity->text());
    if (w.price)
        showAmount(price, w.price->text());
    // When the amount is none and no past-range text came back, the amount field keeps its current
    // text.
    if (w.amount)
        showAmount(amount, w.amount->text());
    else if (!w.amountPastRange.isEmpty())
        showAmount(amount, w.amountPastRange);
}

void wireAmounts(QLineEdit* quantity, QLineEdit* price, QLineEdit* amount, LineAmounts::Dialog dialog)
{
    // Each connection uses its own edit as context, so it is dropped with that edit. The Changed
    // value tells afterChange which default an empty expense quantity gets.
    QObject::connect(quantity, &QLineEdit::textChanged, quantity,
                     [=] { applyAmounts(quantity, price, amount, dialog, Changed::Quantity); });
    QObject::connect(price, &QLineEdit::textChanged, price,
                     [=] { applyAmounts(quantity, price, amount, dialog, Changed::Price); });
}

// The reset's end state: quantity and price at their defaults, amount empty.
void resetAmounts(QLineEdit* quantity, QLineEdit* price, QLineEdit* amount, LineAmounts::Dialog dialog)
{
    // Blocked so that clearing quantity and price does not run the step twice. The call below then
    // fills the defaults once, as after a quantity change.
    const QSignalBlocker b1(quantity), b2(price);
    quantity->clear();
    price->clear();
    applyAmounts(quantity, price, amount, dialog, Changed::Quantity);
    // The step may have written 0 or a product into the amount. Clearing it afterwards leaves the
    // amount empty: a new income line ends with quantity 1, price 0 and an empty amount.
    amount->clear();
}

// A field left empty is stored as its default; caption names it in a refusal.
Money moneyOr(const QString& text, const char* empty, const QString& caption)
{
    return TypedValue::money(text.isEmpty() ? QString::fromLatin1(empty) : text, caption);
}

QLineEdit* withPick(QWidget* owner, QFormLayout* form, const QString& label, const char* editName,
                    const char* buttonName, QPushButton** button)
{
    auto* row = new QHBoxLayout;
    QLineEdit* e = FormKit::edit(owner, editName);
    *button = FormKit::button(owner, buttonName, QStringLiteral(">>>"));
    row->addWidget(e, 1);
    row->addWidget(*button);
    form->addRow(label, row);
    return e;
}

QComboBox* combo(QWidget* owner, const char* name)
{
    auto* c = new QComboBox(owner);
    c->setObjectName(QString::fromLatin1(name));
    // Editable, so the user can type a name that is not among the choices.
    c->setEditable(true);
    return c;
}

void fillCombo(QComboBox* box, const QStringList& choices)
{
    box->clear();
    box->setEditText({});
    // addItems on an empty box selects the first item. The index reset and the edit-text clear
    // after it leave no item chosen and a blank text.
    box->addItems(choices);
    box->setCurrentIndex(-1);
    box->setEditText({});
}

// Returns true for a filled field. Otherwise it shows the message, moves focus to the field and
// returns false, so storeNew stops before writing.
bool required(QWidget* field, bool empty, const QString& message)
{
    if (!empty)
        return true;
    ui().show(UiServices::Box::Plain, message);
    field->setFocus();
    return false;
}

} // namespace

OrderLineDialog::OrderLineDialog(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent)
    : QDialog(parent), m_modify(modify), m_db(db), m_header(header)
{
}

void OrderLineDialog::finishForm(QFormLayout* form, const QString& okText)
{
    const FormKit::ButtonRow buttons = FormKit::formDialog(this, form, okText, QStringLiteral("返回"));
    okButton = buttons.ok;
    backButton = buttons.back;
    okButton->setObjectName(QStringLiteral("BitBtn1"));
    backButton->setObjectName(QStringLiteral("BitBtn2"));
    // In modify mode OK only closes the dialog with accept. In new mode OK runs store inside
    // guarded, and the dialog stays open for further lines.
    if (m_modify)
        connect(okButton, &QPushButton::clicked, this, &QDialog::accept);
    else
        connect(okButton, &QPushButton::clicked, this, [this] { guarded([this] { store(); }); });
}

void OrderLineDialog::store()
{
    // A refused line keeps the form as typed, so the user can correct it.
    if (!storeNew())
        return;
    Q_EMIT lineStored();
    // Reset comes after the signal. For receipts and expenses it also reloads the combo choices
    // from the database.
    reset();
}

// Income --------------------------------------------------------------------

TFormIncomeLine::TFormIncomeLine(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent)
    : OrderLineDialog(modify, db, header, parent)
{
    setObjectName(modify ? QStringLiteral("TFormxgsrmx") : QStringLiteral("TFormxzsrmx"));
    setWindowTitle(modify ? QStringLiteral("修改收入明细") : QStringLiteral("新增收入明细"));
    auto* form = new QFormLayout;
    // Only a new income line gets a pick button. pickButton is set only here, which is why its
    // connection below is also limited to new mode.
    if (modify)
        itemEdit = FormKit::labelledEdit(this, form, QStringLiteral("项目名称"), "Edit1");
    else
        itemEdit = withPick(this, form, QStringLiteral("项目名称"), "Edit1", "BitBtn3", &pickButton);
    quantityEdit = FormKit::labelledEdit(this, form, QStringLiteral("数量"), "Edit2");
    priceEdit = FormKit::labelledEdit(this, form, QStringLiteral("单价"), "Edit3");
    amountEdit = FormKit::labelledEdit(this, form, QStringLiteral("金额"), "Edit4");
    remarkEdit = FormKit::labelledEdit(this, form, QStringLiteral("备注说明"), "Edit5");
    // Every income dialog installs the numeric key filter on all three amount fields. The expense
    // dialog does so only for new lines.
    for (QLineEdit* e : {quantityEdit, priceEdit, amountEdit})
        NumericKeyFilter::install(e);
    finishForm(form, modify ? QStringLiteral("确定") : QStringLiteral("保存"));
    wireAmounts(quantityEdit, priceEdit, amountEdit,
                modify ? LineAmounts::Dialog::ModifyIncome : LineAmounts::Dialog::NewIncome);
    if (!modify)
        connect(pickButton, &QPushButton::clicked, this, [this] { guarded([this] { pickItem(); }); });
    // Runs the amount step once. The quantity opens at 1 for a new line and at 0 for a modify line
    // until setLine overwrites it, and the price opens at 0.
    reset();
}

void TFormIncomeLine::reset()
{
    itemEdit->clear();
    resetAmounts(quantityEdit, priceEdit, amountEdit,
                 m_modify ? LineAmounts::Dialog::ModifyIncome : LineAmounts::Dialog::NewIncome);
    remarkEdit->clear();
}

void TFormIncomeLine::setLine(const IncomeLine& line)
{
    // With quantity and price blocked, the saved amount is shown as it is instead of being
    // recomputed from the product.
    const QSignalBlocker b1(quantityEdit), b2(priceEdit);
    itemEdit->setText(line.item);
    quantityEdit->setText(line.quantity.text());
    priceEdit->setText(line.price.text());
    amountEdit->setText(line.amount.text());
    remarkEdit->setText(line.remark);
}

IncomeLine TFormIncomeLine::line() const
{
    IncomeLine l;
    l.item = itemEdit->text();
    // Empty amount fields are stored as 0, the same zero an empty price gets in the amount step.
    l.quantity = moneyOr(quantityEdit->text(), "0", QStringLiteral("数量"));
    l.price = moneyOr(priceEdit->text(), "0", QStringLiteral("单价"));
    l.amount = moneyOr(amountEdit->text(), "0", QStringLiteral("金额"));
    l.remark = remarkEdit->text();
    return l;
}

bool TFormIncomeLine::storeNew()
{
    // Only the item name is required; the amounts fall back to 0 in line().
    if (!required(itemEdit, itemEdit->text().isEmpty(), QStringLiteral("项目名称不能为空！")))
        return false;
    // If writeIncomeLine throws, the exception leaves store before lineStored and reset, so the
    // form keeps the typed line.
    writeIncomeLine(m_db, LineWrite::New, m_header, line());
    return true;
}

void TFormIncomeLine::pickItem()
{
    // Opens the income item pick from the typed name. The pick fills the item from xmmc and the
    // price from dj.
    pickInto(this, m_db, Picks::incomeItem(), itemEdit->text(), {{"xmmc", itemEdit}, {"dj", priceEdit, true}});
}

// Receipts -------------------------------------------------------------------

TFormReceiptLine::TFormReceiptLine(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent)
    : OrderLineDialog(modify, db, header, parent)
{
    setObjectName(modify ? QStringLiteral("TFormxgskmx") : QStringLiteral("TFormxzskmx"));
    setWindowTitle(modify ? QStringLiteral("修改收款明细") : QStringLiteral("新增收款"));
    auto* form = new QFormLayout;
    itemBox = combo(this, "ComboBox3");
    form->addRow(QStringLiteral("收款项目"), itemBox);
    amountEdit = FormKit::labelledEdit(this, form, QStringLiteral("金额"), "Edit4");
    methodBox = combo(this, "ComboBox4");
    form->addRow(QStringLiteral("收款方式"), methodBox);
    remarkEdit = FormKit::labelledEdit(this, form, QStringLiteral("备注说明"), "Edit5");
    dateEdit = withPick(this, form, QStringLiteral("收款日期"), "Edit2", "BitBtn3", &dateButton);
    finishForm(form, QStringLiteral("保存"));
    connect(dateButton, &QPushButton::clicked, this, [this] {
        // The picker starts from the current text. Only a Chosen result overwrites the date, so
        // cancelling keeps what was typed.
        TFormDatePicker picker(this);
        picker.startFrom(dateEdit->text());
        if (ui().runModal(&picker) == TFormDatePicker::Chosen)
            dateEdit->setText(DateFormat::text(picker.GetDate()));
    });
}

void TFormReceiptLine::reset()
{
    amountEdit->clear();
    remarkEdit->clear();
    // Each reset sets the date to today and reloads both lists from the database, so names added
    // elsewhere appear after each stored line.
    dateEdit->setText(DateFormat::text(appClock().today()));
    fillCombo(itemBox, receiptItemNames(m_db));
    fillCombo(methodBox, settlementMethodNames(m_db));
}

void TFormReceiptLine::setLine(const ReceiptLine& line)
{
    itemBox->setEditText(line.item);
    methodBox->setEditText(line.settlement);
    amountEdit->setText(line.amount.text());
    remarkEdit->setText(line.remark);
    // With its time of day, so a save without a change keeps it.
    dateEdit->setText(DateFormat::text(line.date));
}

ReceiptLine TFormReceiptLine::line() const
{
    ReceiptLine l;
    // For an editable box, currentText is the edit text, so a name typed outside the list is
    // stored as typed.
    l.item = itemBox->currentText();
    l.amount = moneyOr(amountEdit->text(), "0", QStringLiteral("金额"));
    l.settlement = methodBox->currentText();
    l.remark = remarkEdit->text();
    // The date has no default. storeNew refuses an empty one before line() runs.
    l.date = TypedValue::dateTime(dateEdit->text(), QStringLiteral("收款日期"));
    return l;
}

bool TFormReceiptLine::storeNew()
{
    // The item is checked before the date, so a form missing both puts focus on the item first.
    if (!required(itemBox, itemBox->currentText().isEmpty(), QStringLiteral("收款项目不能为空！")))
        return false;
    if (!required(dateEdit, dateEdit->text().isEmpty(), QStringLiteral("收款日期不能为空！")))
        return false;
    writeReceiptLine(m_db, LineWrite::New, m_header, line());
    return true;
}

// Expenses -------------------------------------------------------------------

TFormExpenseLine::TFormExpenseLine(bool modify, const QSqlDatabase& db, const OrderHeader& header, QWidget* parent)
    : OrderLineDialog(modify, db, header, parent)
{
    setObjectName(modify ? QStringLiteral("TFormxgddzc") : QStringLiteral("TFormxzddzc2"));
    setWindowTitle(modify ? QStringLiteral("修改订单支出") : QStringLiteral("新增订单支出"));
    auto* form = new QFormLayout;
    companyNoEdit = withPick(this, form, QStringLiteral("支出公司编号"), "Edit8", "BitBtn4", &companyButton);
    companyEdit = FormKit::labelledEdit(this, form, QStringLiteral("支出公司"), "Edit6");
    itemEdit = withPick(this, form, QStringLiteral("项目名称"), "Edit1", "BitBtn5", &itemButton);
    quantityEdit = FormKit::labelledEdit(this, form, QStringLiteral("数量"), "Edit2");
    priceEdit = FormKit::labelledEdit(this, form, QStringLiteral("单价"), "Edit3");
    amountEdit = FormKit::labelledEdit(this, form, QStringLiteral("金额"), "Edit4");
    remarkEdit = FormKit::labelledEdit(this, form, QStringLiteral("备注说明"), "Edit5");
    methodBox = combo(this, "ComboBox1");
    // The settlement method row appears only when modifying. A new expense line stores an empty
    // method.
    if (modify)
        form->addRow(QStringLiteral("结算方式"), methodBox);
    else
        methodBox->hide();
    if (!modify)
        for (QLineEdit* e : {quantityEdit, priceEdit, amountEdit})
            NumericKeyFilter::install(e);
    finishForm(form, QStringLiteral("保存"));
    // One amount rule serves both modes. line() still stores an empty quantity as 0 when modifying
    // and as 1 for a new line.
    wireAmounts(quantityEdit, priceEdit, amountEdit, LineAmounts::Dialog::Expense);
    connect(companyButton, &QPushButton::clicked, this, [this] {
        guarded([this] {
            pickInto(this, m_db, Picks::partner(), companyNoEdit->text(),
                     {{"gsbh", companyNoEdit}, {"hzgsmc", companyEdit}});
        });
    });
    connect(itemButton, &QPushButton::clicked, this, [this] {
        guarded([this] {
            pickInto(this, m_db, Picks::expenseItem(), itemEdit->text(), {{"zcmc", itemEdit}, {"dj", priceEdit, true}});
        });
    });
    // Focus starts on the item name, which is the field storeNew requires.
    itemEdit->setFocus();
}

void TFormExpenseLine::reset()
{
    for (QLineEdit* e : {itemEdit, remarkEdit, companyEdit, companyNoEdit})
        e->clear();
    // Runs as a quantity change, so the quantity resets to 1 and the price to 0, and the amount is
    // then cleared.
    resetAmounts(quantityEdit, priceEdit, amountEdit, LineAmounts::Dialog::Expense);
    fillCombo(methodBox, settlementMethodNames(m_db));
}

void TFormExpenseLine::setLine(const ExpenseLine& line)
{
    // As stored: the amount the partner's statement shows, whatever the
    // product, until the user changes the quantity or the price.
    const QSignalBlocker b1(quantityEdit), b2(priceEdit);
    companyNoEdit->setText(line.partnerNo);
    companyEdit->setText(line.partnerName);
    itemEdit->setText(line.item);
    quantityEdit->setText(line.quantity.text());
    priceEdit->setText(line.price.text());
    amountEdit->setText(line.amount.text());
    remarkEdit->setText(line.remark);
    methodBox->setEditText(line.settlement);
}

ExpenseLine TFormExpenseLine::line() const
{
    ExpenseLine l;
    l.partnerNo = companyNoEdit->text();
    l.partnerName = companyEdit->text();
    l.item = itemEdit->text();
    // A new line with an empty quantity and a price of 20 stores quantity 1 at price 20. In modify
    // mode the same form stores quantity 0.
    l.quantity = moneyOr(quantityEdit->text(), m_modify ? "0" : "1", QStringLiteral("数量"));
    l.price = moneyOr(priceEdit->text(), "0", QStringLiteral("单价"));
    l.amount = moneyOr(amountEdit->text(), "0", QStringLiteral("金额"));
    l.remark = remarkEdit->text();
    // The method box of a new line is hidden, so the line always stores an empty settlement.
    l.settlement = m_modify ? methodBox->currentText() : QString();
    return l;
}

bool TFormExpenseLine::storeNew()
{
    if (!required(itemEdit, itemEdit->text().isEmpty(), QStringLiteral("项目名称不能为空！")))
        return false;
    // As with income, a throwing write skips lineStored and reset, leaving the typed line in
    // place.
    writeExpenseLine(m_db, LineWrite::New, m_header, line());
    return true;
}
