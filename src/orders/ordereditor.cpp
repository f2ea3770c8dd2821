/*
 * Builds and runs the modal order editor: a header panel laid out from the shared header field
 * table, and a tab for each line page the editor's description lists, each with a grid, buttons
 * and an optional popup menu. open() finds the stored order (except for a new order), constructs
 * the editor, runs reset() to clear and refill the header, then load() to show the stored order
 * and remember what it showed. Every amount field feeds runTotals, which applies the totals rule
 * and writes back only the fields it changed, with signals blocked. Each line operation goes
 * through a line dialog and ends in takeLineSum, which puts the stored lines' sum into the
 * matching total. Every way of closing passes through closeBy and prepareClose: an editor that
 * inserts on save asks before discarding an unsaved order, and the others must first store the
 * header, settling conflicts field by field.
 */
#include "orders/ordereditor.h"
#include "orders/data/ordertotals.h"
#include "platform/base/moneysum.h"
#include "platform/base/clock.h"
#include "data/datamodule.h"
#include "data/recordgone.h"
#include "data/typedvalue.h"
#include "common/datefield.h"
#include "platform/base/dateformat.h"
#include "platform/formkit.h"
#include "common/gridexport.h"
#include "shell/guarded.h"
#include "orders/linedialogs.h"
#include "platform/listgrid.h"
#include "platform/numerickeyfilter.h"
#include "orders/orderlineimportdialog.h"
#include "platform/uiservices.h"
#include <QAction>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>
#include <stdexcept>

namespace {

// What each kind of line shows and says, whichever editor shows it.
struct LineKindTexts {
    // Each text is a UTF-8 literal, turned into a QString with fromUtf8 where it is used; add,
    // modify and remove label the page's three buttons.
    const char* add;
    const char* modify;
    const char* remove;
    const char* import;
    const char* deleteAll;
    // Asked by removeAllLines before anything is deleted.
    const char* deleteAllQuestion;
};

// The three tables are built once, on first use; any kind that is neither Income nor Receipt gets
// the expense texts.
const LineKindTexts& textsOf(LineKind kind)
{
    static const LineKindTexts income{"新增收入", "修改收入", "删除收入明细", "导入收入明细", "删除本订单所有收入明细",
                                      "您确定要删除本订单所有的收入明细记录吗？"};
    static const LineKindTexts receipt{"新增收款", "修改收款", "删除收款明细", "导入收款明细", "删除本订单所有收款明细",
                                       "您确定要删除本订单所有的收款明细记录吗？"};
    static const LineKindTexts expense{"新增支出", "修改支出", "删除支出明细", "导入支出明细记录",
                                       "删除本订单所有支出明细记录", "您确定要删除本订单所有的支出明细记录吗？"};
    return kind == LineKind::Income ? income : kind == LineKind::Receipt ? receipt : expense;
}

// The list order is the grid's column order; each kind has one text column carrying the total
// caption in its footer and one je column marked as a sum.
QList<GridColumn> columnsOf(LineKind kind)
{
    const QString total = QStringLiteral("合计：");
    switch (kind) {
    case LineKind::Income:
        return {GridColumn(QStringLiteral("srmc"), QStringLiteral("项目名称")).text().footerLabel(total),
                GridColumn(QStringLiteral("sl"), QStringLiteral("数量")).number(),
                GridColumn(QStringLiteral("dj"), QStringLiteral("单价")).number(),
                GridColumn(QStringLiteral("je"), QStringLiteral("金额")).sum(),
                GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注")).text()};
    case LineKind::Receipt:
        return {GridColumn(QStringLiteral("skrq"), QStringLiteral("收款日期")).date(),
                GridColumn(QStringLiteral("xmmc"), QStringLiteral("收款项目")).text().footerLabel(total),
                GridColumn(QStringLiteral("je"), QStringLiteral("收款金额")).sum(),
                GridColumn(QStringLiteral("jsfs"), QStringLiteral("结算方式")).text(),
                GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注")).text()};
    case LineKind::Expense:
        return {GridColumn(QStringLiteral("zcgsbh"), QStringLiteral("支出公司编号")).text().footerLabel(total),
                GridColumn(QStringLiteral("zcgsmc"), QStringLiteral("支出公司名称")).text(),
                GridColumn(QStringLiteral("zcxmmc"), QStringLiteral("项目名称")).text(),
                GridColumn(QStringLiteral("sl"), QStringLiteral("数量")).number(),
                GridColumn(QStringLiteral("dj"), QStringLiteral("单价")).number(),
                GridColumn(QStringLiteral("je"), QStringLiteral("金额")).sum(),
                GridColumn(QStringLiteral("bzsm"), QStringLiteral("备注")).text()};
    }
    // Reached only for a value outside the three kinds, which gets a grid with no columns.
    return {};
}

// An editable drop-down whose typed text is read as the field's value but never added to the list
// (NoInsert); visibleRows caps how many entries the open list shows.
QComboBox* choiceBox(QWidget* parent, const char* name, int visibleRows)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setEditable(true);
    c->setInsertPolicy(QComboBox::NoInsert);
    c->setMaxVisibleItems(visibleRows);
    return c;
}

// Clearing first drops the previous choices; index -1 and empty edit text leave nothing
// preselected after a refill.
void fillChoices(QComboBox* box, const QStringList& choices)
{
    box->clear();
    box->addItems(choices);
    box->setCurrentIndex(-1);
    box->setEditText({});
}

// Shown, selectable, not typed into, and grey so it reads as computed.
void showOnly(QLineEdit* e)
{
    // Read-only still lets the text be selected and copied.
    e->setReadOnly(true);
    QPalette p = e->palette();
    // The base is painted with the window colour, so the field looks like the surrounding panel.
    p.setColor(QPalette::Base, p.color(QPalette::Window));
    e->setPalette(p);
}

// The line dialog of a kind, ready for use, handed to use.
template <typename Use>
void withLineDialog(LineKind kind, bool modify, const QSqlDatabase& db, const OrderHeader& h, QWidget* parent,
                    Use&& use)
{
    // Each dialog lives on the stack only while use runs. The income dialog resets itself in its
    // constructor; the receipt and expense dialogs need the explicit reset() here, which can throw
    // DbError before use is called.
    switch (kind) {
    case LineKind::Income: {
        TFormIncomeLine d(modify, db, h, parent); // resets itself
        use(d);
        return;
    }
    case LineKind::Receipt: {
        TFormReceiptLine d(modify, db, h, parent);
        d.reset();
        use(d);
        return;
    }
    case LineKind::Expense: {
        TFormExpenseLine d(modify, db, h, parent);
        d.reset();
        use(d);
        return;
    }
    }
}

// The dialog argument only picks the overload inside the generic lambdas below; the row alone
// makes the line.
IncomeLine lineFromRow(const TFormIncomeLine&, const QVariantMap& row) { return incomeLineFromRow(row); }
ReceiptLine lineFromRow(const TFormReceiptLine&, const QVariantMap& row) { return receiptLineFromRow(row); }
ExpenseLine lineFromRow(const TFormExpenseLine&, const QVariantMap& row) { return expenseLineFromRow(row); }

// Overloads chosen by line type, so modifyLine's generic lambda can write whichever line its
// dialog produced.
void writeLine(const QSqlDatabase& db, LineWrite w, const OrderHeader& h, const IncomeLine& l)
{
    writeIncomeLine(db, w, h, l);
}
void writeLine(const QSqlDatabase& db, LineWrite w, const OrderHeader& h, const ReceiptLine& l)
{
    writeReceiptLine(db, w, h, l);
}
void writeLine(const QSqlDatabase& db, LineWrite w, const OrderHeader& h, const ExpenseLine& l)
{
    writeExpenseLine(db, w, h, l);
}

// What a confirmed modify dialog still changes before its line is read.
void beforeRead(TFormIncomeLine&) {}
// Income and receipt lines are read as the dialog holds them.
void beforeRead(TFormReceiptLine&) {}
void beforeRead(TFormExpenseLine& d)
{
    // A line of no quantity is stored as one of the item, at the amount the
    // dialog showed: the partner's statement keeps what was agreed.
    const QString q = d.quantityEdit->text().trimmed();
    // Only an empty text or exactly "0" after trimming becomes "1"; "0.00" is left as typed. The
    // blocker keeps the dialog's own change handlers from reacting to this text.
    if (q.isEmpty() || q == QLatin1String("0")) {
        const QSignalBlocker quiet(d.quantityEdit);
        d.quantityEdit->setText(QStringLiteral("1"));
    }
}

} // namespace

// The editor exists only for the modal run; when open() returns null the user has already been
// told, and nothing else happens.
void runOrderEditor(OrderEditorKind kind, const QString& documentNo, QWidget* parent)
{
    guarded([&] {
        const std::unique_ptr<TFormOrderEditor> editor = TFormOrderEditor::open(kind, dbhouse().business(), documentNo, parent);
        if (!editor)
            return;
        ui().runModal(editor.get());
    });
}

// For every kind but NewOrder the stored order must be found first, or the user is told and no
// editor is made. The key is set before reset() and survives it, because reset() leaves key fields
// alone; load() then fills the rest.
std::unique_ptr<TFormOrderEditor> TFormOrderEditor::open(OrderEditorKind kind, const QSqlDatabase& db,
                                                         const QString& documentNo, QWidget* parent)
{
    std::optional<OpenedOrder> stored;
    if (kind != OrderEditorKind::NewOrder) {
        stored = openOrderForEditor(db, documentNo, orderEditorDescription(kind).expenseTotalAndState);
        if (!stored) {
            ui().message(QStringLiteral("请先选择一条订单记录！"));
            return nullptr;
        }
    }
    // Constructed for the shared business database, even when no stored order was read.
    auto editor = std::make_unique<TFormOrderEditor>(kind, db, parent);
    if (stored)
        editor->keyEdit->setText(stored->header.documentNo);
    editor->reset();
    if (stored)
        editor->load(*stored);
    return editor;
}

// importLines starts as importOrderLines; importClick and refreshImportItems treat an empty
// function as no import.
TFormOrderEditor::TFormOrderEditor(OrderEditorKind kind, const QSqlDatabase& db, QWidget* parent)
    : QDialog(parent), m_d(orderEditorDescription(kind)), m_db(db)
{
    importLines = importOrderLines;
    setObjectName(QString::fromLatin1(m_d.className));
    setWindowTitle(m_d.caption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    FormKit::resizeWithinScreen(this, m_d.size);

    // The header is built before the pages; the pages are added in the description's order, and
    // reset() shows the first.
    QWidget* header = buildHeader();
    pages = new QTabWidget(this);
    pages->setObjectName(QStringLiteral("pg1"));
    for (const LinePageDescription& pd : m_d.pages)
        buildPage(pd);

    auto* root = new QVBoxLayout(this);
    root->addWidget(header);
    root->addWidget(pages, 1);
}

QWidget* TFormOrderEditor::buildHeader()
{
    // The header's fields as label and field pairs, three to a row, made in
    // reading order so the tab order follows it. A date field carries its
    // ">>>"; a choice is a drop-down that takes typed text too.
    const std::vector<OrderHeaderField>& fields = orderHeaderFields();
    // Indices into the field table, sorted by place; the stable sort keeps table order among
    // fields of equal place.
    std::vector<size_t> reading;
    for (size_t i = 0; i < fields.size(); ++i)
        reading.push_back(i);
    std::stable_sort(reading.begin(), reading.end(),
                     [&](size_t a, size_t b) { return fields[a].place < fields[b].place; });

    auto* panel = new QWidget(this);
    auto* g = new QGridLayout(panel);
    // Both vectors are indexed like the field table; a field this editor skips stays null, and
    // every later loop over them tests for null.
    m_headerWidgets.assign(fields.size(), nullptr);
    m_dateButtons.assign(fields.size(), nullptr);
    for (const size_t i : reading) {
        const OrderHeaderField& f = fields[i];
        // Such fields exist only in the editor that keeps an expense total and a state.
        if (f.withExpensesOnly && !m_d.expenseTotalAndState)
            continue;
        // The key field is made, hidden and read-only, but takes no cell in the grid.
        if (f.kind == HeaderFieldKind::Key) {
            QLineEdit* e = FormKit::edit(panel, f.objectName);
            e->setReadOnly(true);
            e->hide();
            m_headerWidgets[i] = e;
            continue;
        }
        // Three fields to a row, each as a label column and a field column. For place 7: row 2,
        // col 2, so the label sits in column 2 and the field in column 3; a wide field there spans
        // 5 - 2 = 3 columns, 3 to 5.
        const int row = f.place / 3, col = f.place % 3 * 2;
        const int span = f.wide ? 5 - col : 1;
        g->addWidget(new QLabel(f.labelText(), panel), row, col);
        if (f.kind == HeaderFieldKind::Choice) {
            m_headerWidgets[i] = choiceBox(panel, f.objectName, f.choiceRows);
            g->addWidget(m_headerWidgets[i], row, col + 1, 1, span);
            continue;
        }
        // A fixed list of two states that cannot be typed into; reset() selects neither.
        if (f.kind == HeaderFieldKind::State) {
            auto* box = new QComboBox(panel);
            box->setObjectName(QString::fromLatin1(f.objectName));
            box->addItems({orderDoneState(), orderOpenState()});
            m_headerWidgets[i] = box;
            g->addWidget(box, row, col + 1, 1, span);
            continue;
        }
        QLineEdit* e = FormKit::edit(panel, f.objectName);
        if (f.maxLength > 0)
            e->setMaxLength(f.maxLength);
        m_headerWidgets[i] = e;
        // The editor with expenses changes no registration date.
        const bool withButton = f.dateButton && (qstrcmp(f.column, "drq") != 0 || m_d.registrationDateButton);
        if (!withButton) {
            g->addWidget(e, row, col + 1, 1, span);
            continue;
        }
        auto* box = new QHBoxLayout;
        box->addWidget(e, 1);
        // The button's text comes from the field's dateButton string.
        m_dateButtons[i] = DateField::newButton(panel, QString::fromLatin1(f.dateButton));
        box->addWidget(m_dateButtons[i]);
        g->addLayout(box, row, col + 1, 1, span);
    }

    // Each pointer is looked up by column through the field table; a field the editor skipped
    // gives null, which is why expenseTotalEdit is tested before use.
    keyEdit = lineEdit("djh");
    registrationDateEdit = lineEdit("drq");
    // Null when that field got no date button.
    registrationDateButton = m_dateButtons[orderHeaderFieldIndex("drq")];
    orderNoEdit = lineEdit("sgdh");
    categoryBox = comboBox("lb");
    customer1Edit = lineEdit("khmc1");
    phone1Edit = lineEdit("khdh1");
    address1Edit = lineEdit("khdz1");
    customer2Edit = lineEdit("khmc2");
    phone2Edit = lineEdit("khdh2");
    address2Edit = lineEdit("khdz2");
    serviceDateEdit = lineEdit("fwdrq");
    serviceDateButton = m_dateButtons[orderHeaderFieldIndex("fwdrq")];
    employeeBox = comboBox("ywy");
    venueEdit = lineEdit("qbaddr");
    incomeTotalEdit = lineEdit("srzje");
    songFeeEdit = lineEdit("dgje");
    discountEdit = lineEdit("zkje");
    orderTotalEdit = lineEdit("ddzje");
    receivedEdit = lineEdit("yskje");
    outstandingEdit = lineEdit("qkje");
    remarkEdit = lineEdit("bzsm");
    expenseTotalEdit = lineEdit("zcje");
    stateBox = comboBox("ddzt");

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    saveButton = FormKit::button(panel, "BitBtn1", QStringLiteral("保存订单"));
    backButton = FormKit::button(panel, "BitBtn2", QStringLiteral("返回"));
    buttons->addWidget(saveButton);
    buttons->addWidget(backButton);
    // Row 8, below the fields, across all six grid columns.
    g->addLayout(buttons, 8, 0, 1, 6);

    // Widgets are found by object name among the panel's children, as the description lists them.
    for (const QString& name : m_d.readOnly)
        showOnly(panel->findChild<QLineEdit*>(name));
    for (const QString& name : m_d.keyFiltered)
        NumericKeyFilter::install(panel->findChild<QLineEdit*>(name));

    // A chosen date moves on to the field after it.
    for (size_t r = 0; r < reading.size(); ++r)
        if (QPushButton* button = m_dateButtons[reading[r]])
            DateField::attach(static_cast<QLineEdit*>(m_headerWidgets[reading[r]]), button,
                              DateField::Variant::AlwaysVisible,
                              r + 1 < reading.size() ? m_headerWidgets[reading[r + 1]] : nullptr);

    // Every change of an amount that enters the totals runs the rule; the
    // outstanding amount has no handler.
    for (QLineEdit* e : {incomeTotalEdit, songFeeEdit, discountEdit, orderTotalEdit})
        connect(e, &QLineEdit::textChanged, this, [this] { runTotals(true); });
    // The received total runs the rule without filling an empty expense total; runTotals then runs
    // a full pass itself when the rule rewrote any other amount.
    connect(receivedEdit, &QLineEdit::textChanged, this, [this] { runTotals(false); });
    // Exists only in the editor with expenses.
    if (expenseTotalEdit)
        connect(expenseTotalEdit, &QLineEdit::textChanged, this, [this] { runTotals(true); });

    // Both buttons lead to closeBy in the end, except a save in the inserting editor, which stays
    // open for the next order.
    connect(saveButton, &QPushButton::clicked, this, &TFormOrderEditor::saveClick);
    connect(backButton, &QPushButton::clicked, this, &TFormOrderEditor::returnClick);
    return panel;
}

// Indexed through the field table by column; null for a field this editor skipped.
QWidget* TFormOrderEditor::headerWidget(const char* column) const
{
    return m_headerWidgets[orderHeaderFieldIndex(column)];
}

QLineEdit* TFormOrderEditor::lineEdit(const char* column) const
{
    // qobject_cast gives null when the widget is a drop-down or absent.
    return qobject_cast<QLineEdit*>(headerWidget(column));
}

QComboBox* TFormOrderEditor::comboBox(const char* column) const
{
    return qobject_cast<QComboBox*>(headerWidget(column));
}

// A page holds four buttons, an optional progress bar, the grid and an optional popup, and is kept
// in m_pages for page() to find by kind.
void TFormOrderEditor::buildPage(const LinePageDescription& pd)
{
    const LineKindTexts& t = textsOf(pd.kind);
    LinePage p;
    p.kind = pd.kind;
    p.description = &pd;
    p.tab = new QWidget(pages);
    p.tab->setObjectName(QString::fromLatin1(pd.tabName));
    p.addButton = FormKit::button(p.tab, pd.addName, QString::fromUtf8(t.add));
    p.modifyButton = FormKit::button(p.tab, pd.modifyName, QString::fromUtf8(t.modify));
    p.removeButton = FormKit::button(p.tab, pd.removeName, QString::fromUtf8(t.remove));
    p.exportButton = FormKit::button(p.tab, pd.exportName, QStringLiteral("导出Excel"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {p.addButton, p.modifyButton, p.removeButton, p.exportButton})
        buttons->addWidget(b);
    if (pd.progress) {
        p.progress = new QProgressBar(p.tab);
        p.progress->setObjectName(QStringLiteral("pgg1"));
        // The bar starts at 0 and fills the space the buttons leave.
        p.progress->setValue(0);
        buttons->addWidget(p.progress, 1);
    } else {
        buttons->addStretch();
    }

    ListGridSpec spec;
    spec.name = QString::fromLatin1(pd.gridName);
    spec.columns = columnsOf(pd.kind);
    // On such a page, clicking a row records its iid in programValues().CurrentIid.
    if (pd.recordsClicks)
        spec.clickedIid = &programValues().CurrentIid;
    p.grid = new ListGrid(spec, p.tab);

    auto* layout = new QVBoxLayout(p.tab);
    layout->addLayout(buttons);
    layout->addWidget(p.grid, 1);
    pages->addTab(p.tab, pd.title);

    // A popup only when the description names one; its import item starts disabled until
    // refreshImportItems enables it.
    if (pd.popupName) {
        p.popup = new QMenu(p.grid);
        p.popup->setObjectName(QString::fromLatin1(pd.popupName));
        if (pd.importName) {
            p.importAction = p.popup->addAction(QString::fromUtf8(t.import));
            p.importAction->setObjectName(QString::fromLatin1(pd.importName));
            p.importAction->setEnabled(false);
            p.popup->addSeparator();
            // The kind is captured by value; the page record itself is copied into m_pages below.
            connect(p.importAction, &QAction::triggered, this, [this, k = pd.kind] { importClick(k); });
        }
        if (pd.deleteAllName) {
            p.deleteAllAction = p.popup->addAction(QString::fromUtf8(t.deleteAll));
            p.deleteAllAction->setObjectName(QString::fromLatin1(pd.deleteAllName));
            connect(p.deleteAllAction, &QAction::triggered, this,
                    [this, k = pd.kind] { guarded([&] { removeAllLines(k); }); });
        }
        // Copies of the pointers for the lambda, since the LinePage goes into the vector.
        QMenu* popup = p.popup;
        QTableView* view = p.grid->view();
        view->setContextMenuPolicy(Qt::CustomContextMenu);
        connect(view, &QWidget::customContextMenuRequested, this, [this, popup, view](const QPoint& at) {
            // Import items are enabled afresh on every right-click, so the menu reflects whether
            // importLines is currently set.
            refreshImportItems();
            // The click position arrives in viewport coordinates and is mapped to the screen for
            // popup().
            popup->popup(view->viewport()->mapToGlobal(at));
        });
    }

    const LineKind k = pd.kind;
    // Add, modify and remove run inside guarded; export is called directly.
    connect(p.addButton, &QPushButton::clicked, this, [this, k] { guarded([&] { addLine(k); }); });
    connect(p.modifyButton, &QPushButton::clicked, this, [this, k] { guarded([&] { modifyLine(k); }); });
    connect(p.removeButton, &QPushButton::clicked, this, [this, k] { guarded([&] { removeLine(k); }); });
    connect(p.exportButton, &QPushButton::clicked, this, [this, k] { exportLines(k); });
    m_pages.push_back(p);
}

// Linear search over the pages; a kind the editor was built without throws std::logic_error.
TFormOrderEditor::LinePage& TFormOrderEditor::page(LineKind kind)
{
    for (LinePage& p : m_pages)
        if (p.kind == kind)
            return p;
    throw std::logic_error("the editor has no page of that kind");
}

// The order number is whatever the hidden key field holds.
QString TFormOrderEditor::orderNo() const
{
    return keyEdit->text();
}

// Collects the text of each field this editor shows into the texts record; fields[i].text returns
// where a field's text belongs, or null for amounts, which headerShown reads as Money instead.
OrderHeaderTexts TFormOrderEditor::headerTexts() const
{
    OrderHeaderTexts t;
    const std::vector<OrderHeaderField>& fields = orderHeaderFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const QWidget* w = m_headerWidgets[i];
        if (!w)
            continue;
        QString* text = fields[i].text(t, true);
        if (!text)
            continue; // an amount, read at its field
        // A drop-down gives its current text, typed or chosen; every other non-amount widget is a
        // line edit.
        const auto* box = qobject_cast<const QComboBox*>(w);
        *text = box ? box->currentText() : static_cast<const QLineEdit*>(w)->text();
    }
    // True for every editor except the one that inserts on save.
    t.headerRequired = m_d.save != HeaderSave::InsertOnSave;
    return t;
}

// Without a base, each amount goes through TypedValue::money with its caption. With a base, text
// that Money::fromText rejects leaves the base's amount in place, so an unreadable field keeps the
// stored value.
OrderHeader TFormOrderEditor::headerShown(const OrderHeader* base) const
{
    // The texts first: every date comes before the amounts in the table.
    OrderHeader h = base ? orderHeaderShown(headerTexts(), *base) : orderHeaderFromTexts(headerTexts());
    const std::vector<OrderHeaderField>& fields = orderHeaderFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        const auto* e = qobject_cast<const QLineEdit*>(m_headerWidgets[i]);
        if (!e || fields[i].kind != HeaderFieldKind::Amount)
            continue;
        // The amount field's value holds a pointer to its Money member of OrderHeader.
        Money& amount = h.*std::get<Money OrderHeader::*>(fields[i].value);
        if (!base)
            amount = TypedValue::money(e->text(), fields[i].captionText());
        else if (const std::optional<Money> typed = Money::fromText(e->text()))
            amount = *typed;
    }
    return h;
}

// Clears the header for a new or freshly opened order, refills the choices from the database, and
// reloads or clears the grids.
void TFormOrderEditor::reset()
{
    // Only the inserting editor reserves a new number, from the current time and the operator; it
    // is copied into orderNoEdit further down.
    if (m_d.save == HeaderSave::InsertOnSave)
        keyEdit->setText(reserveOrderNo(m_db, appClock().now(), programValues().OperatorId));
    const std::vector<OrderHeaderField>& fields = orderHeaderFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        QWidget* w = m_headerWidgets[i];
        if (!w)
            continue;
        switch (fields[i].kind) {
        case HeaderFieldKind::Key:
        // Key fields keep their text, which is how the key open() set survives; choices are
        // refilled at the end.
        case HeaderFieldKind::Choice: break; // filled below
        case HeaderFieldKind::Text:
        case HeaderFieldKind::Date: static_cast<QLineEdit*>(w)->clear(); break;
        case HeaderFieldKind::Amount: {
            // Cleared with signals blocked, so the rule does not run once for each amount; it runs
            // once below.
            const QSignalBlocker quiet(w);
            static_cast<QLineEdit*>(w)->clear();
            break;
        }
        case HeaderFieldKind::State: static_cast<QComboBox*>(w)->setCurrentIndex(-1); break;
        }
    }
    if (m_d.save == HeaderSave::InsertOnSave)
        orderNoEdit->setText(keyEdit->text());
    // The registration date restarts at today's date.
    registrationDateEdit->setText(DateFormat::text(appClock().today()));
    // Emptied one after the other, the amounts show 0 and the outstanding
    // amount stays empty until the next recalculation.
    recomputeTotals();
    {
        // The rule's pass just before filled the amounts; the outstanding amount is then emptied
        // silently.
        const QSignalBlocker b(outstandingEdit);
        outstandingEdit->clear();
    }
    // Each choice field gets its list from the database through its own choices function.
    for (size_t i = 0; i < fields.size(); ++i)
        if (fields[i].kind == HeaderFieldKind::Choice && m_headerWidgets[i])
            fillChoices(static_cast<QComboBox*>(m_headerWidgets[i]), fields[i].choices(m_db));
    // A modify editor shows lines once load() has the order.
    for (const LinePage& p : m_pages) {
        // The inserting editor shows the lines under its freshly reserved number; a modify editor
        // clears its grids until load() fills them.
        if (m_d.save == HeaderSave::InsertOnSave)
            loadLines(p.kind);
        else
            p.grid->clear();
    }
    // Back on the first tab, whichever tab was shown before.
    pages->setCurrentIndex(0);
}

void TFormOrderEditor::load(const OpenedOrder& opened)
{
    const std::vector<OrderHeaderField>& fields = orderHeaderFields();
    for (size_t i = 0; i < fields.size(); ++i) {
        QWidget* w = m_headerWidgets[i];
        if (!w)
            continue;
        const QString text = headerFieldText(opened.header, fields[i]);
        switch (fields[i].kind) {
        // An editable drop-down takes the stored text even when it is not one of the choices.
        case HeaderFieldKind::Choice: static_cast<QComboBox*>(w)->setEditText(text); break;
        case HeaderFieldKind::State: {
            auto* box = static_cast<QComboBox*>(w);
            // findText gives -1 for any other text, which selects nothing.
            box->setCurrentIndex(box->findText(text)); // none for any other text
            break;
        }
        case HeaderFieldKind::Amount: {
            // The rule runs once, after every amount is in.
            const QSignalBlocker quiet(w);
            static_cast<QLineEdit*>(w)->setText(text);
            break;
        }
        case HeaderFieldKind::Key:
        case HeaderFieldKind::Text:
        case HeaderFieldKind::Date: static_cast<QLineEdit*>(w)->setText(text); break;
        }
    }
    // The stored order total and outstanding amount give way to the rule's.
    recomputeTotals();
    // What the fields show (a remark cut to the field's length, an amount
    // to 15 digits), so only what the user changes counts as changed here.
    m_opened = headerShown(&opened.header);
    // A state the list cannot show counts as changed here: it is stored empty.
    m_opened.state = opened.header.state;
    // Where each total came from when opened, and the text it shows after the rule; edited()
    // compares the text at save time with this text to tell a typed-over figure from the recorded
    // source.
    m_receivedSource = opened.received;
    m_expenseSource = opened.expense;
    // Taken after recomputeTotals, so a value the rule wrote does not count as typed.
    m_receivedWritten = receivedEdit->text();
    if (expenseTotalEdit)
        m_expenseWritten = expenseTotalEdit->text();
    // Lines are loaded last, under the key that load() just set.
    for (const LinePage& p : m_pages)
        loadLines(p.kind);
}

// Totals ----------------------------------------------------------------------

void TFormOrderEditor::recomputeTotals()
{
    // A full pass: an empty expense total is filled too.
    runTotals(true);
}

// Reads every total, lets applyOrderTotals decide which fields change, and writes back only those.
void TFormOrderEditor::runTotals(bool fillEmptyExpense)
{
    // A text that is no number, or past what the books hold, stops the rule
    // there without a word: the user is still typing.
    const auto read = [](const QLineEdit* e) {
        // The parsed amount (empty when the text is no money) together with whether the text is
        // empty.
        return TotalsAmount{Money::fromText(e->text()), e->text().isEmpty()};
    };
    OrderTotalsFields fields{read(incomeTotalEdit), read(songFeeEdit), read(discountEdit),
                             read(orderTotalEdit), read(receivedEdit), read(outstandingEdit)};
    // Only the editor with expenses has this field.
    if (expenseTotalEdit)
        fields.expense = read(expenseTotalEdit);
    const OrderTotalsResult r = applyOrderTotals(fields, fillEmptyExpense);
    {
        // All seven fields are blocked while the results are written, so the writes do not
        // re-enter runTotals through their handlers.
        const QSignalBlocker b1(incomeTotalEdit), b2(songFeeEdit), b3(discountEdit), b4(orderTotalEdit),
            b5(receivedEdit), b6(outstandingEdit), b7(expenseTotalEdit);
        const auto write = [](QLineEdit* e, bool changed, const TotalsAmount& a) {
            if (changed)
                e->setText(a.value->text());
        };
        write(incomeTotalEdit, r.changed.income, r.fields.income);
        write(songFeeEdit, r.changed.songFee, r.fields.songFee);
        write(discountEdit, r.changed.discount, r.fields.discount);
        write(orderTotalEdit, r.changed.orderTotal, r.fields.orderTotal);
        write(receivedEdit, r.changed.received, r.fields.received);
        write(outstandingEdit, r.changed.outstanding, r.fields.outstanding);
        // The expense total is written only when it exists and the result carries it.
        if (expenseTotalEdit && r.fields.expense)
            write(expenseTotalEdit, r.changed.expense, *r.fields.expense);
    }
    // A field the rule rewrote runs its own change handler, and every one
    // of those but the received total's fills an empty expense total.
    if (!fillEmptyExpense && (r.changed.income || r.changed.songFee || r.changed.discount || r.changed.orderTotal))
        runTotals(true);
}

// Each empty amount field becomes "0" without blocking signals, so each change runs that field's
// handler and the totals rule.
void TFormOrderEditor::setAmountsOnEmpty()
{
    const std::vector<OrderHeaderField>& fields = orderHeaderFields();
    for (size_t i = 0; i < fields.size(); ++i)
        if (auto* e = qobject_cast<QLineEdit*>(m_headerWidgets[i]);
            e && fields[i].kind == HeaderFieldKind::Amount && e->text().isEmpty())
            e->setText(QStringLiteral("0"));
}

// The total a line kind feeds: income lines feed the income total, receipts the received total,
// expenses the expense total.
QLineEdit* TFormOrderEditor::totalField(LineKind kind) const
{
    switch (kind) {
    case LineKind::Income: return incomeTotalEdit;
    case LineKind::Receipt: return receivedEdit;
    case LineKind::Expense: break;
    }
    return expenseTotalEdit;
}

void TFormOrderEditor::takeLineSum(LineKind kind)
{
    // A sum past what the books hold shows whole, and the save refuses it.
    const MoneySum sum = orderLineSum(m_db, kind, orderNo());
    // The text change runs the field's own handler, then recomputeTotals runs a full pass filling
    // an empty expense total.
    totalField(kind)->setText(sum.text());
    recomputeTotals();
    // A line operation ends a figure typed over: the lines say it again.
    if (kind == LineKind::Receipt) {
        // Recording the source and the text now means edited() sees this figure as coming from the
        // lines, not as typed.
        m_receivedSource = TotalSource::Lines;
        m_receivedWritten = receivedEdit->text();
    } else if (kind == LineKind::Expense && expenseTotalEdit) {
        m_expenseSource = TotalSource::Lines;
        m_expenseWritten = expenseTotalEdit->text();
    }
}

// Checks, saving and closing --------------------------------------------------

bool TFormOrderEditor::requiredFilled(const std::vector<const char*>& columns)
{
    // Reports only the first empty field, in the order given, and puts the focus there; an empty
    // list passes, and a field holding only spaces counts as filled.
    for (const char* column : columns) {
        QLineEdit* e = lineEdit(column);
        if (!e->text().isEmpty())
            continue;
        ui().message(orderHeaderField(column).labelText() + QStringLiteral("不能为空！"));
        e->setFocus();
        return false;
    }
    return true;
}

// The inserting editor saves and starts the next order; every other editor closes, storing its
// header on the way.
void TFormOrderEditor::saveClick()
{
    if (m_d.save == HeaderSave::InsertOnSave)
        guarded([this] { saveNewOrder(); });
    else
        closeBy(false);
}

// Remembered so a later close of an unsaved new order may skip the question when no lines are
// stored.
void TFormOrderEditor::returnClick()
{
    m_returnPressed = true;
    closeBy(true);
}

// Escape and the window's close button take the same path as a save that closes, never closing
// directly.
void TFormOrderEditor::reject()
{
    closeBy(false);
}

// The dialog closes only when prepareClose returned true; if it threw, mayClose stays false and
// the editor stays open.
void TFormOrderEditor::closeBy(bool byReturn)
{
    bool mayClose = false;
    guarded([&] { mayClose = prepareClose(byReturn); });
    if (mayClose)
        QDialog::reject();
}

// Saves the header of a new order, then resets the editor under a new number.
void TFormOrderEditor::saveNewOrder()
{
    // A save clears the return flag, so the next close of an unsaved order asks again.
    m_returnPressed = false;
    if (!requiredFilled(m_d.saveChecks))
        return;
    // Empty amounts become 0 before headerShown converts every amount without a base.
    setAmountsOnEmpty();
    const OrderHeader h = headerShown();
    insertOrderHeader(m_db, h);
    // Signalled before reset(), while h still holds the stored number.
    Q_EMIT headerStored(h.documentNo);
    reset();
}

// Packs the header as opened, the header as shown now and where each total came from, for
// storeEditedOrderHeader.
EditedOrder TFormOrderEditor::edited() const
{
    EditedOrder e;
    e.opened = m_opened;
    // Every field converts, or nothing is tried.
    e.shown = headerShown();
    e.withExpenses = m_d.save == HeaderSave::UpdateWithExpensesOnClose;
    // Typed when the received text differs from what load() or the last line sum showed; otherwise
    // the recorded source.
    e.received = receivedEdit->text() != m_receivedWritten ? TotalSource::Typed : m_receivedSource;
    if (expenseTotalEdit)
        e.expense = expenseTotalEdit->text() != m_expenseWritten ? TotalSource::Typed : m_expenseSource;
    return e;
}

// Tries to store until it succeeds, passing the answers gathered so far back in each round; a
// later answer for the same column replaces an earlier one.
void TFormOrderEditor::storeHeader()
{
    setAmountsOnEmpty();
    std::map<QString, ConflictAnswer> answers;
    for (;;) {
        const EditedOrderSave saved = storeEditedOrderHeader(m_db, edited(), answers);
        if (saved.stored) {
            Q_EMIT headerStored(saved.header.documentNo);
            return;
        }
        // Changed here and at another workstation since this editor opened:
        // the user decides, field by field.
        for (const HeaderConflict& c : saved.conflicts) {
            const bool overwrite = ui().ask(
                QStringLiteral("“%1”已被其他工作站修改为“%2”，本窗口为“%3”。\n"
                               "选“是”用本窗口的内容覆盖，选“否”保留已存的内容。")
                    .arg(c.caption, c.stored, c.shown),
                UiServices::captionFor(UiServices::Box::Ask), UiServices::Box::Ask, UiServices::Default::No);
            // The stored value is kept with the answer alongside the user's choice.
            answers[c.column] = {overwrite ? ConflictChoice::Overwrite : ConflictChoice::KeepStored, c.stored};
        }
    }
}

// Decides whether the editor may close; may throw, which keeps it open.
bool TFormOrderEditor::prepareClose(bool byReturn)
{
    if (m_d.save != HeaderSave::InsertOnSave) {
        // No way out without the header stored; a field that does not
        // convert keeps the editor open.
        try {
            // Any error other than RecordGoneError propagates and keeps the editor open.
            storeHeader();
        } catch (const RecordGoneError&) {
            // Told once with what was typed still on screen; after that the
            // user may leave what cannot be stored any more.
            if (!m_orderGone) {
                // The first time, the error is passed on and the editor stays open with its fields
                // intact; from then on the user is asked instead.
                m_orderGone = true;
                throw;
            }
            return ui().askDestructive(QStringLiteral("这张订单已不存在，本窗口的内容无法保存。您确定要退出吗？"));
        }
        return true;
    }
    // From here on, the editor that inserts on save.
    const QString documentNo = orderNo();
    // A header already stored needs no question and nothing discarded.
    if (orderHeaderStored(m_db, documentNo))
        return true;
    // Lines stored under an order never saved would be left behind: ask
    // even after "返回" when there are any.
    const bool quiet = (byReturn || m_returnPressed) && !orderHasLines(m_db, documentNo);
    if (!quiet && !ui().askDestructive(QStringLiteral("数据没有保存您确定要退出吗？"))) {
        saveButton->setFocus();
        return false;
    }
    // Runs for every close of an unstored order, once the user agreed or no question was needed.
    discardUnstoredOrder(m_db, documentNo, appClock().now());
    return true;
}

// Lines -------------------------------------------------------------------------

void TFormOrderEditor::loadLines(LineKind kind)
{
    // Rows are read for the current order number, so a changed key shows that order's lines.
    page(kind).grid->load(orderLineRows(m_db, kind, orderNo()));
}

// Keys are the grid's field names in lower case, values from the current row.
QVariantMap TFormOrderEditor::currentLine(LineKind kind)
{
    const ListGrid& grid = *page(kind).grid;
    QVariantMap row;
    const int current = grid.currentRow();
    for (const QString& field : grid.model().loaded().fields)
        row.insert(field.toLower(), grid.model().value(current, field));
    return row;
}

void TFormOrderEditor::addLine(LineKind kind)
{
    // The page's own required header fields must be filled before any dialog opens.
    if (!requiredFilled(page(kind).description->checks))
        return;
    // The header as a line writes it: built from the shown texts for a new line.
    const OrderHeader h = orderHeaderForLine(headerTexts(), kind, LineWrite::New);
    // Each stored line shows at once, highlighted at the end of the grid.
    const auto showStored = [this, kind] {
        guarded([&] {
            loadLines(kind);
            ListGrid& grid = *page(kind).grid;
            if (!grid.isEmpty())
                grid.setCurrent(grid.rowCount() - 1);
        });
    };
    // Each line the dialog stores triggers showStored while the dialog stays open.
    withLineDialog(kind, false, m_db, h, this, [&](auto& d) {
        // The dialog's class is needed to name its lineStored signal in the generic lambda.
        connect(&d, &std::remove_reference_t<decltype(d)>::lineStored, this, showStored);
        ui().runModal(&d);
    });
    // Also when the dialog stored nothing.
    takeLineSum(kind);
}

// Edits the current row in a modify dialog and writes it only when the dialog is accepted.
void TFormOrderEditor::modifyLine(LineKind kind)
{
    LinePage& p = page(kind);
    if (p.grid->isEmpty())
        return;
    if (!requiredFilled(p.description->checks))
        return;
    const OrderHeader h = orderHeaderForLine(headerTexts(), kind, m_d.lineWrite);
    const QVariantMap row = currentLine(kind);
    // The iid is taken before the dialog runs, since line() hands back a line with iid 0.
    const qint64 iid = row.value(QStringLiteral("iid")).toLongLong();
    bool written = false;
    withLineDialog(kind, true, m_db, h, this, [&](auto& d) {
        // The fields start as the row stored them.
        d.setLine(lineFromRow(d, row));
        if (ui().runModal(&d) != QDialog::Accepted)
            return;
        // Runs only for an accepted dialog; if line() throws, nothing is written.
        beforeRead(d);
        auto line = d.line();
        // Restores the row's iid so the write changes that line.
        line.id = iid;
        // Written in the editor's own line-write mode, as the header h was built for.
        writeLine(m_db, m_d.lineWrite, h, line);
        written = true;
    });
    if (written) {
        loadLines(kind);
        // Back on the line just changed, not on a row another grid clicked last.
        p.grid->locateIid(iid);
    }
    // The sum is taken even when the dialog was cancelled, which also resets the total's source to
    // the lines.
    takeLineSum(kind);
}

// Deletes the current row after confirmation, then reloads and re-sums.
void TFormOrderEditor::removeLine(LineKind kind)
{
    LinePage& p = page(kind);
    if (p.grid->isEmpty())
        return;
    // The iid is read before the question, while the current row is certain.
    const qint64 iid = p.grid->currentIid();
    if (!ui().askDestructive(QStringLiteral("您确定要删除你选择的这条记录吗？")))
        return;
    deleteOrderLine(m_db, kind, iid);
    loadLines(kind);
    takeLineSum(kind);
}

// Removes every stored line of the kind under this order, even when the grid shows none.
void TFormOrderEditor::removeAllLines(LineKind kind)
{
    // Works on an empty grid too: what is stored decides.
    if (!ui().askDestructive(QString::fromUtf8(textsOf(kind).deleteAllQuestion)))
        return;
    // The last argument is true for every editor except the one that inserts on save.
    deleteOrderLines(m_db, kind, orderNo(), m_d.save != HeaderSave::InsertOnSave);
    takeLineSum(kind);
    loadLines(kind);
}

// An empty grid exports nothing, without a message.
void TFormOrderEditor::exportLines(LineKind kind)
{
    const ListGrid& grid = *page(kind).grid;
    if (!grid.isEmpty())
        ExportGridToFile(grid, this);
}

// Does nothing when no import function is set; after a successful import the grid and its total
// are refreshed.
void TFormOrderEditor::importClick(LineKind kind)
{
    if (!importLines)
        return;
    guarded([&] {
        // The texts as shown: the import checks them before it converts.
        if (!importLines(kind, headerTexts(), this))
            return;
        // Only reached when the import reported success.
        loadLines(kind);
        takeLineSum(kind);
    });
}

// Each page's import item is enabled exactly when an import function is set.
void TFormOrderEditor::refreshImportItems()
{
    for (const LinePage& p : m_pages)
        if (p.importAction)
            p.importAction->setEnabled(bool(importLines));
}

// Refreshed before every showing as well as before each popup.
void TFormOrderEditor::showEvent(QShowEvent* e)
{
    refreshImportItems();
    QDialog::showEvent(e);
}
