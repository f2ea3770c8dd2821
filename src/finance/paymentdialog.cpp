/*
 * Builds the payment entry dialog and the phrase-pick dialog it opens for the remark. The payment
 * dialog reads its fields into a PaymentForm and passes it to savePayment with the operator and
 * today's date. On success it emits stored with the new number and resets itself, so one opening
 * can store several payments. The remark's 选择 looks up phrases containing the typed text: one
 * match is taken directly, and several open TFormPhrasePick. That dialog lists them, can search by
 * prefix, deletes the highlighted phrase and returns the chosen one. Every button handler runs its
 * work through guarded.
 */
#include "finance/paymentdialog.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "platform/base/dateformat.h"
#include "common/datefield.h"
#include "data/docnumbers.h"
#include "data/typedvalue.h"
#include "platform/formkit.h"
#include "shell/guarded.h"
#include "orders/pickdialog.h"
#include "platform/uiservices.h"
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// CustomizeWindowHint with only the title hint keeps the title bar but leaves off the minimize,
// maximize and close buttons of both dialogs.
constexpr Qt::WindowFlags kNoBorderIcons = Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint;

// An edit with its button on the right, as one form row.
QHBoxLayout* withButton(QLineEdit* edit, QPushButton* button)
{
    auto* row = new QHBoxLayout;
    // Stretch factor 1 gives the edit all spare width, while the button keeps its own size.
    row->addWidget(edit, 1);
    row->addWidget(button);
    return row;
}

} // namespace

// The payment dialog ------------------------------------------------------------

TFormPaymentDialog::TFormPaymentDialog(const QSqlDatabase& db, QWidget* parent) : QDialog(parent, kNoBorderIcons), m_db(db)
{
    setObjectName(QStringLiteral("TFormxzzc_fk"));
    setWindowTitle(QStringLiteral("新增付款金额"));

    // Read-only and hidden: it only carries the number resetFields predicts, and the number the
    // save really used comes back through stored.
    numberEdit = FormKit::edit(this, "edjh");
    numberEdit->setReadOnly(true);
    numberEdit->hide();

    auto* form = new QFormLayout;
    remarkEdit = FormKit::edit(this, "Edit1");
    phraseButton = FormKit::button(this, "BitBtn4", QStringLiteral("选择"));
    form->addRow(QStringLiteral("备注"), withButton(remarkEdit, phraseButton));
    amountEdit = FormKit::labelledEdit(this, form, QStringLiteral("付款金额"), "Edit2");
    methodBox = new QComboBox(this);
    methodBox->setObjectName(QStringLiteral("ComboBox5"));
    // Editable, so a method outside the offered list can be typed and saved.
    methodBox->setEditable(true);
    form->addRow(QStringLiteral("结算方式"), methodBox);
    dateEdit = FormKit::edit(this, "Edit3");
    dateButton = DateField::newButton(this, QStringLiteral("BitBtn3"));
    form->addRow(QStringLiteral("日期"), withButton(dateEdit, dateButton));
    DateField::attach(dateEdit, dateButton, DateField::Variant::AlwaysVisible);

    // The group caption marks the company as required; the save refuses an empty company number,
    // as the comment in form() states.
    auto* partnerBox = new QGroupBox(QStringLiteral("合作公司名称填写（必填）"), this);
    auto* partnerForm = new QFormLayout(partnerBox);
    partnerNoEdit = FormKit::edit(partnerBox, "Edit4");
    partnerButton = FormKit::button(partnerBox, "BitBtn5", QStringLiteral(">>>"));
    partnerForm->addRow(QStringLiteral("合作公司编号"), withButton(partnerNoEdit, partnerButton));
    partnerNameEdit = FormKit::labelledEdit(partnerBox, partnerForm, QStringLiteral("公司名称"), "Edit5");

    const FormKit::ButtonRow buttons = FormKit::buttonRow(this, QStringLiteral("保存"), QStringLiteral("返回"));
    saveButton = buttons.ok;
    backButton = buttons.back;
    saveButton->setObjectName(QStringLiteral("BitBtn1"));
    backButton->setObjectName(QStringLiteral("BitBtn2"));

    auto* root = new QVBoxLayout(this);
    root->addLayout(form);
    root->addWidget(partnerBox);
    root->addLayout(buttons.layout);
    setMinimumWidth(460);

    // The back button is not connected here; buttonRow hands it over with the rest of its row.
    connect(saveButton, &QPushButton::clicked, this, [this] { guarded([this] { save(); }); });
    connect(phraseButton, &QPushButton::clicked, this, [this] { guarded([this] { pickPhrase(); }); });
    connect(partnerButton, &QPushButton::clicked, this, [this] { guarded([this] { pickPartner(); }); });
}

void TFormPaymentDialog::resetFields()
{
    // The next number depends on today and the operator id, so it is read again on each reset
    // rather than kept from construction.
    numberEdit->setText(newPaymentNo(m_db, appClock().today(), programValues().OperatorId));
    remarkEdit->clear();
    amountEdit->clear();
    dateEdit->setText(DateFormat::text(appClock().today()));
    partnerNoEdit->clear();
    partnerNameEdit->clear();
    // Methods are read from the database on every reset, so a method typed into an earlier payment
    // can show up in the list for the next.
    const QStringList methods = paymentMethods(m_db);
    methodBox->clear();
    methodBox->addItems(methods);
    // addItems on the emptied editable box makes its first item current and puts that item's text
    // in the edit; setting the edit text afterwards makes the default win.
    methodBox->setEditText(defaultPaymentMethod());
}

PaymentForm TFormPaymentDialog::form() const
{
    // The amount starts as nullopt. With an empty remark and the amount "abc", no ConversionError
    // is thrown, and the refusal about the remark is what the user sees.
    PaymentForm f{remarkEdit->text(), std::nullopt, methodBox->currentText(),
                  dateEdit->text(),   partnerNoEdit->text(), partnerNameEdit->text()};
    // The save refuses an empty remark, date or company number before the
    // amount: a typed amount is judged only once they are there.
    if (!amountEdit->text().isEmpty() && fieldsBeforeAmountFilled(f))
        f.amount = TypedValue::money(amountEdit->text(), QStringLiteral("付款金额"));
    return f;
}

void TFormPaymentDialog::save()
{
    const PaymentSave s = savePayment(m_db, form(), programValues().OperatorCode, programValues().OperatorId,
                                      appClock().today());
    // On a refusal the fields are kept as typed so the user can correct them.
    if (!s.stored()) {
        ui().message(s.refusal);
        return;
    }
    // Emitted before the reset: if resetFields then throws, the payment is already stored and
    // announced, and the success message is skipped.
    Q_EMIT stored(s.number);
    resetFields();
    ui().message(QStringLiteral("数据保存成功！"));
}

void TFormPaymentDialog::pickPhrase()
{
    // The typed text is kept because the pick dialog's re-query after a delete has to run the same
    // containing search.
    const QString typed = remarkEdit->text();
    std::vector<Phrase> rows = phrasesContaining(m_db, typed);
    if (rows.empty())
        return;
    // A single match fills the remark without opening the pick dialog.
    if (rows.size() == 1) {
        remarkEdit->setText(rows.front().zymc);
        return;
    }
    // The query lambda holds its own copies of the database handle and the text, so it stays
    // usable for as long as the dialog keeps it.
    TFormPhrasePick dialog(m_db, std::move(rows), [db = m_db, typed] { return phrasesContaining(db, typed); }, this);
    if (ui().runModal(&dialog) == QDialog::Accepted)
        remarkEdit->setText(dialog.chosen());
}

void TFormPaymentDialog::pickPartner()
{
    // Starts the partner pick from the typed company number and fills both company fields from the
    // picked row's gsbh and hzgsmc columns.
    pickInto(this, m_db, Picks::partner(), partnerNoEdit->text(),
             {{QStringLiteral("gsbh"), partnerNoEdit}, {QStringLiteral("hzgsmc"), partnerNameEdit}});
}

// The remark-phrase pick -----------------------------------------------------

TFormPhrasePick::TFormPhrasePick(const QSqlDatabase& db, std::vector<Phrase> rows, Query query, QWidget* parent)
    : QDialog(parent, kNoBorderIcons), m_db(db), m_rows(std::move(rows)), m_query(std::move(query))
{
    setObjectName(QStringLiteral("TFormdczyxx"));
    setWindowTitle(QStringLiteral("摘要信息查询"));

    auto* box = new QGroupBox(QStringLiteral("查询条件"), this);
    auto* row = new QHBoxLayout(box);
    row->addWidget(new QLabel(QStringLiteral("摘要名称"), box));
    searchEdit = FormKit::edit(box, "Edit1");
    // The buttons beside it would squeeze it to a character or two.
    searchEdit->setMinimumWidth(searchEdit->fontMetrics().horizontalAdvance(QStringLiteral("摘要名称")) * 3);
    row->addWidget(searchEdit, 1);
    row->addWidget(new QLabel(QStringLiteral("(支持模糊查询)"), box));
    searchButton = FormKit::button(box, "spSkinButton1", QStringLiteral("查询"));
    chooseButton = FormKit::button(box, "BitBtn1", QStringLiteral("选择"));
    backButton = FormKit::button(box, "BitBtn2", QStringLiteral("返回"));
    deleteButton = FormKit::button(box, "BitBtn3", QStringLiteral("删除"));
    for (QPushButton* b : {searchButton, chooseButton, backButton, deleteButton})
        row->addWidget(b);

    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    // Whole-row, single, read-only selection. The model rows are kept in the same order as m_rows,
    // so a grid row number indexes m_rows directly.
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);
    m_model = new QStandardItemModel(this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("摘要名称")});
    grid->setModel(m_model);
    // The filter catches Enter on the grid; see eventFilter.
    grid->installEventFilter(this);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(box);
    layout->addWidget(grid, 1);
    FormKit::resizeWithinScreen(this, QSize(560, 400));

    // 选择 accepts at once, while double-click and Enter go through chooseIfAny, which does not
    // accept an empty list.
    connect(chooseButton, &QPushButton::clicked, this, &QDialog::accept);
    connect(backButton, &QPushButton::clicked, this, &QDialog::reject);
    connect(searchButton, &QPushButton::clicked, this, [this] { guarded([this] { search(); }); });
    connect(deleteButton, &QPushButton::clicked, this, [this] { guarded([this] { deleteCurrent(); }); });
    connect(grid, &QTableView::doubleClicked, this, &TFormPhrasePick::chooseIfAny);
    // Shows the rows the opener found before any search of the dialog's own.
    showRows();
}

QString TFormPhrasePick::chosen() const
{
    // Without a current index, row 0 is taken. With an empty list r is 0, the range test fails and
    // the result is empty.
    const int r = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    return r >= 0 && r < int(m_rows.size()) ? m_rows[size_t(r)].zymc : QString();
}

void TFormPhrasePick::search()
{
    // Replaces the opener's containing query with this prefix search, so a later delete re-runs
    // the search typed here.
    m_query = [db = m_db, text = searchEdit->text()] { return phrasesStartingWith(db, text); };
    m_rows = m_query();
    showRows();
}

void TFormPhrasePick::deleteCurrent()
{
    // Needed because of the row-0 fallback below, which would index past the end of an empty list.
    if (m_rows.empty())
        return;
    const int r = grid->currentIndex().isValid() ? grid->currentIndex().row() : 0;
    // Deletes without asking, then queries again rather than erasing locally, so the list shows
    // what the database now holds.
    deletePhrase(m_db, m_rows[size_t(r)].iid);
    m_rows = m_query();
    showRows();
}

void TFormPhrasePick::chooseIfAny()
{
    if (!m_rows.empty())
        accept();
}

void TFormPhrasePick::showRows()
{
    // Clears the old rows first; appending alone would leave the previous rows above the new ones.
    m_model->setRowCount(0);
    for (const Phrase& p : m_rows)
        m_model->appendRow(new QStandardItem(p.zymc));
    // Selecting row 0 gives chosen() and Enter a row without the user clicking first.
    if (!m_rows.empty())
        grid->selectRow(0);
}

bool TFormPhrasePick::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == grid && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            chooseIfAny();
            // Returning true consumes the key, so Enter on the grid does no more than chooseIfAny.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFormPhrasePick::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Focus goes to the grid so Enter and the arrow keys act on the list at once.
    grid->setFocus();
}
