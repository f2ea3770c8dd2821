/*
 * Lets the signed-in operator browse, add, modify, delete, rename and re-password the stored
 * operators through one grid and three edit fields. reload() fills m_rows and the model in the
 * same order, and the grid's selected row is used as an index into m_rows. The mode decides
 * whether the name field is editable and whether the grid can be used. guardCode keeps the code
 * field read-only in browse mode and for an admin code. Data calls run inside guarded or
 * onOperator; refusals come from the Operators functions and are shown as hints.
 */
#include "shell/operatorswindow.h"
#include "shell/guarded.h"
#include "platform/formkit.h"
#include "shell/mainwindow.h"
#include "platform/numerickeyfilter.h"
#include "platform/uiservices.h"
#include "data/recordgone.h"
#include "shell/operatordialogs.h"
#include <QAction>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>

namespace {
// The hidden scope list is selected by these exact texts in saveClick and gridClicked.
const QString kAllRecords = QStringLiteral("管理所有记录");
const QString kOwnRecords = QStringLiteral("只管理自已录入记录");
}

TFormOperators::TFormOperators(QSqlDatabase db, QString signedInOperator, QWidget* parent)
    : QWidget(parent), m_db(std::move(db)), m_signedIn(std::move(signedInOperator))
{
    setObjectName(QStringLiteral("userfm"));
    setWindowTitle(QStringLiteral("用户管理"));

    addButton = FormKit::button(this, "addButton", QStringLiteral("新增"));
    modifyButton = FormKit::button(this, "modifyButton", QStringLiteral("修改"));
    deleteButton = FormKit::button(this, "deleteButton", QStringLiteral("删除"));
    cancelButton = FormKit::button(this, "cancelButton", QStringLiteral("取消"));
    saveButton = FormKit::button(this, "saveButton", QStringLiteral("保存"));
    passwordButton = FormKit::button(this, "passwordButton", QStringLiteral("密码修改"));
    backButton = FormKit::button(this, "backButton", QStringLiteral("返回"));
    renameButton = FormKit::button(this, "renameButton", QStringLiteral("修改姓名"));
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {addButton, modifyButton, deleteButton, cancelButton, saveButton, passwordButton,
                           backButton, renameButton})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* fields = new QFormLayout;
    auto* top = new QHBoxLayout;
    auto* root = new QVBoxLayout(this);
    root->addLayout(buttons);
    root->addLayout(top);
    top->addLayout(fields);
    codeEdit = FormKit::labelledEdit(fields, QStringLiteral("用户代号:"), "DBEdit1");
    codeEdit->setMaxLength(7);
    nameEdit = FormKit::labelledEdit(fields, QStringLiteral("用户姓名:"), "DBEdit2");
    nameEdit->setMaxLength(10);
    idEdit = FormKit::labelledEdit(fields, QStringLiteral("用户ID"), "DBEdit3");
    idEdit->setMaxLength(2);
    // Digits only, with at most two characters in the id field.
    NumericKeyFilter::install(idEdit);

    scopeList = new QComboBox(this);
    scopeList->setObjectName(QStringLiteral("ComboBox1"));
    scopeList->addItems({kOwnRecords, kAllRecords});
    // Both lists stay hidden but are still kept current: gridClicked sets them from the clicked
    // row, and typedRow reads the warehouse from warehouseList.
    scopeList->hide();
    warehouseList = new QComboBox(this);
    warehouseList->setObjectName(QStringLiteral("ComboBox2"));
    warehouseList->hide();

    // Three columns, filled by reload from each row's code, name and user id.
    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("用户代码"), QStringLiteral("用户姓名"), QStringLiteral("用户ID")});
    grid = new QTableView(this);
    grid->setObjectName(QStringLiteral("DBGrid1"));
    grid->setModel(m_model);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->horizontalHeader()->setStretchLastSection(true);

    auto* notes = new QVBoxLayout;
    for (const char* text : {"注：用户ID号不能有重复！", "admin用户是系统默认用户,用户代号不能删除和修改，密码可以修改",
                             "输入用户ID后请直接回车或点上面的“保存”按钮！"})
        notes->addWidget(new QLabel(QString::fromUtf8(text), this));
    top->addLayout(notes);
    top->addStretch();
    root->addWidget(grid, 1);

    auto* passwordAction = new QAction(QStringLiteral("密码修改"), this);
    passwordAction->setObjectName(QStringLiteral("passwordAction"));
    addAction(passwordAction);
    // Through the actions context menu, a right click anywhere in the window also offers the
    // password change.
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(addButton, &QPushButton::clicked, this, &TFormOperators::addClick);
    connect(modifyButton, &QPushButton::clicked, this, &TFormOperators::modifyClick);
    connect(deleteButton, &QPushButton::clicked, this, &TFormOperators::deleteClick);
    connect(cancelButton, &QPushButton::clicked, this, &TFormOperators::cancelClick);
    connect(saveButton, &QPushButton::clicked, this, &TFormOperators::saveClick);
    connect(passwordButton, &QPushButton::clicked, this, &TFormOperators::passwordClick);
    connect(passwordAction, &QAction::triggered, this, &TFormOperators::passwordClick);
    connect(backButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
    connect(renameButton, &QPushButton::clicked, this, &TFormOperators::renameClick);

    // Enter walks from code to name to id. The id field uses onEnterKey instead of returnPressed
    // because the numeric key filter on that field would otherwise discard the Enter.
    connect(codeEdit, &QLineEdit::returnPressed, nameEdit, qOverload<>(&QWidget::setFocus));
    connect(nameEdit, &QLineEdit::returnPressed, idEdit, qOverload<>(&QWidget::setFocus));
    onEnterKey(idEdit, [this] { saveClick(); });
    // The code field's lock is rechecked on every text change, and through the event filter on
    // focus in and out. So typing or pasting an admin code locks the field at once.
    connect(codeEdit, &QLineEdit::textChanged, this, &TFormOperators::guardCode);
    codeEdit->installEventFilter(this);
    connect(grid, &QTableView::clicked, this, [this](const QModelIndex& i) { gridClicked(i.row()); });
    // The fields show the current row, as fields bound to it would.
    connect(grid->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // While adding or modifying, the fields hold typed values, so a selection change must not
        // overwrite them then.
        if (m_mode == Mode::Browse)
            showCurrent();
    });

    warehouseList->addItems(Operators::warehouses(m_db));
    reload();
    // Browse mode locks the name field and, through guardCode, the code field until Add or Modify
    // is pressed.
    setMode(Mode::Browse);
}

bool TFormOperators::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == codeEdit && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        guardCode();
    return QWidget::eventFilter(watched, e);
}

void TFormOperators::clickRow(int row)
{
    // The row is selected first, so the showCurrent inside gridClicked reads the row just
    // selected.
    grid->selectRow(row);
    gridClicked(row);
}

// ---- Buttons ----

void TFormOperators::addClick()
{
    // A repeated Add keeps the row remembered by the first one, so Cancel returns to the row that
    // was shown before adding began.
    if (m_mode != Mode::Adding)
        m_rowBeforeAdd = currentRow();
    setMode(Mode::Adding);
    // With no selection currentRow is -1, which saveClick also treats as a new row.
    grid->clearSelection();
    codeEdit->clear();
    nameEdit->clear();
    idEdit->clear();
    codeEdit->setFocus();
}

void TFormOperators::modifyClick()
{
    // gridClicked trims and upper-cases m_selectedCode, so a row stored as "admin " matches
    // "ADMIN" here even when the code field shows something else.
    if (Operators::isAdminCode(codeEdit->text()) || m_selectedCode == QLatin1String("ADMIN")) {
        codeEdit->setReadOnly(true);
        ui().message(QStringLiteral("超级用户不能修改！"));
        return;
    }
    setMode(Mode::Modifying);
}

void TFormOperators::cancelClick()
{
    const bool wasAdding = m_mode == Mode::Adding;
    setMode(Mode::Browse);
    // The row from before the Add is restored only if that index still exists in m_rows. Otherwise
    // the selection stays cleared and showCurrent empties the fields.
    if (wasAdding && m_rowBeforeAdd >= 0 && m_rowBeforeAdd < m_rows.size())
        grid->selectRow(m_rowBeforeAdd);
    showCurrent();
}

void TFormOperators::saveClick()
{
    scopeList->setCurrentText(kAllRecords);
    // A save with no selected row counts as new, just like one made in Adding mode. For a new row
    // originalCode is null; otherwise it is the code stored for the selected row, even if the code
    // field now differs.
    const bool isNew = m_mode == Mode::Adding || currentRow() < 0;
    const QString originalCode = isNew ? QString() : m_rows.at(currentRow()).code;
    const Operators::Row row = typedRow();
    Operators::Problem problem;
    // If guarded reports a failure inside check, the save stops and the typed values stay.
    if (!guarded([&] { problem = Operators::check(m_db, row, isNew); }))
        return;
    if (problem) {
        ui().hint(problem.message);
        // The problem's field decides where focus goes; any field other than Code or Name sends it
        // to the id edit.
        QLineEdit* field = problem.field == Operators::Field::Code ? codeEdit
                           : problem.field == Operators::Field::Name ? nameEdit : idEdit;
        field->setFocus();
        return;
    }
    if (const QString refusal = Operators::refusalToStore(m_signedIn, row, originalCode); !refusal.isEmpty()) {
        // No retyping mends it (a code reading "admin" even locks its field):
        // the pending changes go, as a cancel drops them.
        ui().hint(refusal);
        cancelClick();
        return;
    }

    QString password; // null: an existing operator keeps the password
    // The password dialog appears only when saveSetsPassword asks for it.
    if (Operators::saveSetsPassword(m_signedIn, originalCode)) {
        TFormOperatorInput dialog(this);
        if (ui().runModal(&dialog) != QDialog::Accepted)
            return; // no password, nothing stored; the typed values stay
        password = dialog.password();
    }

    Operators::Saved saved = Operators::Saved::Stored;
    if (!onOperator([&] { saved = Operators::store(m_db, m_signedIn, row, originalCode, password); }))
        return; // the typed values stay for another try, unless the operator is gone
    // A duplicate code drops the pending edit as a cancel would. A duplicate id keeps the edit and
    // focuses the id field. A busy database keeps everything for a later save.
    switch (saved) {
    case Operators::Saved::DuplicateCode:
        ui().hint(QStringLiteral("用户重复，请重新输入!"));
        cancelClick();
        return;
    case Operators::Saved::DuplicateId:
        ui().hint(QStringLiteral("用户ID不能重复！"));
        idEdit->setFocus();
        return;
    case Operators::Saved::DatabaseBusy:
        ui().hint(QStringLiteral("数据库正忙，请稍后再保存！"));
        return;
    case Operators::Saved::Stored:
        break;
    }
    // After a store the list is reloaded. Even if guarded reports a failed reload, the window
    // still returns to browse mode.
    guarded([&] { reload(); });
    setMode(Mode::Browse);
}

void TFormOperators::deleteClick()
{
    onOperator([&] {
        // A row counts as stored only outside Adding mode and with a selection. Its code is read
        // before any prompt, so the existence check comes first.
        const bool stored = m_mode != Mode::Adding && currentRow() >= 0;
        const QString operatorCode = stored ? m_rows.at(currentRow()).code : QString();
        // Deleted at another workstation: said before any other answer.
        if (stored && !Operators::exists(m_db, operatorCode))
            throw RecordGoneError();
        // When only one operator is stored, nothing is deleted, whichever row is shown.
        if (Operators::count(m_db) == 1) {
            ui().hint(QStringLiteral("系统至少要有一条用户登录记录!"));
            return;
        }
        // An empty m_rows can only be reached here with a count other than one, for example zero.
        if (m_rows.isEmpty()) {
            ui().hint(QStringLiteral("没有数据记录可删除了!"));
            return;
        }
        // Cancelling the confirmation leaves the mode and the fields as they were.
        if (!ui().askDestructive(QStringLiteral("您确定要删除该记录吗？!"), UiServices::captionFor(UiServices::Box::Hint)))
            return;
        if (!stored) {
            cancelClick(); // the new row was never stored
            return;
        }
        if (const QString refusal = Operators::refusalToRemove(m_signedIn, operatorCode); !refusal.isEmpty()) {
            ui().hint(refusal);
            return;
        }
        Operators::remove(m_db, m_signedIn, operatorCode);
        // Browse mode comes first, so the grid is enabled again before reload selects its first
        // row.
        setMode(Mode::Browse);
        reload();
    });
}

void TFormOperators::passwordClick()
{
    // The code is read from the field as shown, so in Adding mode it is the typed code and not a
    // stored one.
    const QString code = codeEdit->text();
    if (const QString refusal = Operators::refusalToChangePassword(m_signedIn, code); !refusal.isEmpty()) {
        ui().hint(refusal);
        return;
    }
    TFormPasswordEntry dialog(this);
    if (ui().runModal(&dialog) != QDialog::Accepted)
        return;
    onOperator([&] {
        // Any result other than Changed is reported as a wrong old password.
        if (Operators::changePassword(m_db, m_signedIn, code, dialog.request()) == Operators::PasswordChange::Changed)
            ui().message(QStringLiteral("密码成功更改！"));
        else
            ui().message(QStringLiteral("原密码输入不对！"));
    });
}

void TFormOperators::renameClick()
{
    // The rename works on the fields as shown, not on m_rows; an empty code returns without a
    // word.
    const Operators::Row shown = typedRow();
    if (shown.code.isEmpty())
        return;
    if (const QString refusal = Operators::refusalToRename(m_signedIn, shown.code); !refusal.isEmpty()) {
        ui().hint(refusal);
        return;
    }
    TFormRenameOperator dialog(shown, this);
    if (ui().runModal(&dialog) != QDialog::Accepted)
        return;
    const Operators::Row renamed = dialog.row();
    if (!onOperator([&] {
            Operators::rename(m_db, m_signedIn, renamed.code, renamed.name);
            reload();
        }))
        return;
    // After a rename the window is left in Adding mode with empty fields. reload had selected the
    // first row, so a later Cancel returns to row 0.
    addClick();
    m_selectedCode.clear();
}

// ---- State ----

bool TFormOperators::onOperator(const std::function<void()>& action)
{
    // The catch only notes the error and rethrows it, so guarded still shows its box and returns
    // false. Afterwards, outside guarded, the stored operators are reloaded; done is false
    // whenever the record was gone.
    bool gone = false;
    const bool done = guarded([&] {
        try {
            action();
        } catch (const RecordGoneError&) {
            gone = true;
            throw;
        }
    });
    if (gone) {
        setMode(Mode::Browse);
        guarded([this] { reload(); });
    }
    return done;
}

void TFormOperators::reload()
{
    m_rows = Operators::all(m_db);
    // The model is rebuilt from scratch, so model row i always shows m_rows[i]; currentRow's index
    // is used directly into m_rows.
    m_model->removeRows(0, m_model->rowCount());
    for (const Operators::Row& r : m_rows) {
        QList<QStandardItem*> items{new QStandardItem(r.code), new QStandardItem(r.name), new QStandardItem(r.userId)};
        items[0]->setTextAlignment(Qt::AlignCenter);
        items[1]->setTextAlignment(Qt::AlignCenter);
        m_model->appendRow(items);
    }
    // Selecting the first row refills the fields through selectionChanged only in Browse mode.
    // showCurrent runs again for the other modes, and for an empty list it clears the fields.
    if (!m_rows.isEmpty())
        grid->selectRow(0);
    showCurrent();
}

int TFormOperators::currentRow() const
{
    const QModelIndexList rows = grid->selectionModel()->selectedRows();
    // SingleSelection allows at most one selected row; -1 means there is none.
    return rows.isEmpty() ? -1 : rows.first().row();
}

void TFormOperators::showCurrent()
{
    const int row = currentRow();
    // With no selection the fields are cleared from a default-constructed row.
    const Operators::Row r = row >= 0 ? m_rows.at(row) : Operators::Row{};
    codeEdit->setText(r.code);
    nameEdit->setText(r.name);
    idEdit->setText(r.userId);
}

void TFormOperators::gridClicked(int row)
{
    // Clicks outside the range of m_rows are ignored.
    if (row < 0 || row >= m_rows.size())
        return;
    const Operators::Row& r = m_rows.at(row);
    showCurrent();
    m_selectedCode = r.code.trimmed().toUpper();
    // A nonzero allRecords picks the all-records text. The warehouse is matched by text; a
    // findText result of -1 leaves warehouseList with no current item.
    scopeList->setCurrentText(r.allRecords != 0 ? kAllRecords : kOwnRecords);
    warehouseList->setCurrentIndex(warehouseList->findText(r.warehouse));
    // guardCode runs last, because the code field now holds the clicked row's code.
    guardCode();
}

void TFormOperators::setMode(Mode mode)
{
    m_mode = mode;
    // Adding and Modifying both count as editing: they unlock the name field and disable the grid.
    const bool editing = mode != Mode::Browse;
    nameEdit->setReadOnly(!editing);
    // A pending row is saved or cancelled before another one is chosen.
    grid->setEnabled(!editing);
    guardCode();
}

void TFormOperators::guardCode()
{
    // The field is read-only in browse mode, or whenever isAdminCode accepts its text, so typing
    // such a code while adding locks the field at once.
    codeEdit->setReadOnly(m_mode == Mode::Browse || Operators::isAdminCode(codeEdit->text()));
}

Operators::Row TFormOperators::typedRow() const
{
    // The fixed 1 and the warehouse text do not come from the visible fields; the warehouse is
    // whatever gridClicked last selected.
    return Operators::Row{codeEdit->text(), nameEdit->text(), idEdit->text(), warehouseList->currentText(), 1};
}
