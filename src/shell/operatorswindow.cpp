#include "operatorswindow.h"
#include "guarded.h"
#include "db.h"
#include "mainwindow.h"
#include "numerickeyfilter.h"
#include "uiservices.h"
#include "operatordialogs.h"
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
const QString kAllRecords = QStringLiteral("管理所有记录");
const QString kOwnRecords = QStringLiteral("只管理自已录入记录");
}

Tuserfm::Tuserfm(QSqlDatabase db, QWidget* parent) : QWidget(parent), m_db(std::move(db))
{
    setObjectName(QStringLiteral("userfm"));
    setWindowTitle(QStringLiteral("用户管理"));

    auto makeButton = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    addButton = makeButton("addButton", "新增");
    modifyButton = makeButton("modifyButton", "修改");
    deleteButton = makeButton("deleteButton", "删除");
    cancelButton = makeButton("cancelButton", "取消");
    saveButton = makeButton("saveButton", "保存");
    passwordButton = makeButton("passwordButton", "密码修改");
    backButton = makeButton("backButton", "返回");
    renameButton = makeButton("renameButton", "修改姓名");
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {addButton, modifyButton, deleteButton, cancelButton, saveButton, passwordButton,
                           backButton, renameButton})
        buttons->addWidget(b);
    buttons->addStretch();

    DBEdit1 = new QLineEdit(this);
    DBEdit1->setObjectName(QStringLiteral("DBEdit1"));
    DBEdit1->setMaxLength(7);
    DBEdit2 = new QLineEdit(this);
    DBEdit2->setObjectName(QStringLiteral("DBEdit2"));
    DBEdit2->setMaxLength(10);
    DBEdit3 = new QLineEdit(this);
    DBEdit3->setObjectName(QStringLiteral("DBEdit3"));
    DBEdit3->setMaxLength(2);
    NumericKeyFilter::install(DBEdit3);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("用户代号:"), DBEdit1);
    fields->addRow(QStringLiteral("用户姓名:"), DBEdit2);
    fields->addRow(QStringLiteral("用户ID"), DBEdit3);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems({kOwnRecords, kAllRecords});
    ComboBox1->hide();
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->hide();

    m_model = new QStandardItemModel(0, 3, this);
    m_model->setHorizontalHeaderLabels({QStringLiteral("用户代码"), QStringLiteral("用户姓名"), QStringLiteral("用户ID")});
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(m_model);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);

    auto* notes = new QVBoxLayout;
    for (const char* text : {"注：用户ID号不能有重复！", "admin用户是系统默认用户,用户代号不能删除和修改，密码可以修改",
                             "输入用户ID后请直接回车或点上面的“保存”按钮！"})
        notes->addWidget(new QLabel(QString::fromUtf8(text), this));

    auto* top = new QHBoxLayout;
    top->addLayout(fields);
    top->addLayout(notes);
    top->addStretch();
    auto* root = new QVBoxLayout(this);
    root->addLayout(buttons);
    root->addLayout(top);
    root->addWidget(DBGrid1, 1);

    auto* passwordAction = new QAction(QStringLiteral("密码修改"), this);
    passwordAction->setObjectName(QStringLiteral("passwordAction"));
    addAction(passwordAction);
    setContextMenuPolicy(Qt::ActionsContextMenu);

    connect(addButton, &QPushButton::clicked, this, &Tuserfm::addClick);
    connect(modifyButton, &QPushButton::clicked, this, &Tuserfm::modifyClick);
    connect(deleteButton, &QPushButton::clicked, this, &Tuserfm::deleteClick);
    connect(cancelButton, &QPushButton::clicked, this, &Tuserfm::cancelClick);
    connect(saveButton, &QPushButton::clicked, this, &Tuserfm::saveClick);
    connect(passwordButton, &QPushButton::clicked, this, &Tuserfm::passwordClick);
    connect(passwordAction, &QAction::triggered, this, &Tuserfm::passwordClick);
    connect(backButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
    connect(renameButton, &QPushButton::clicked, this, &Tuserfm::renameClick);

    connect(DBEdit1, &QLineEdit::returnPressed, DBEdit2, qOverload<>(&QWidget::setFocus));
    connect(DBEdit2, &QLineEdit::returnPressed, DBEdit3, qOverload<>(&QWidget::setFocus));
    onEnterKey(DBEdit3, [this] { saveClick(); });
    connect(DBEdit1, &QLineEdit::textChanged, this, &Tuserfm::guardCode);
    DBEdit1->installEventFilter(this);
    connect(DBGrid1, &QTableView::clicked, this, [this](const QModelIndex& i) { gridClicked(i.row()); });
    // The fields show the current row, as fields bound to it would.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (m_mode == Mode::Browse)
            showCurrent();
    });

    ComboBox2->addItems(Operators::warehouses(m_db));
    reload();
    setMode(Mode::Browse);
}

bool Tuserfm::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == DBEdit1 && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut))
        guardCode();
    return QWidget::eventFilter(watched, e);
}

void Tuserfm::clickRow(int row)
{
    DBGrid1->selectRow(row);
    gridClicked(row);
}

// ---- Buttons ----

void Tuserfm::addClick()
{
    if (m_mode != Mode::Adding)
        m_rowBeforeAdd = currentRow();
    setMode(Mode::Adding);
    DBGrid1->clearSelection();
    DBEdit1->clear();
    DBEdit2->clear();
    DBEdit3->clear();
    DBEdit1->setFocus();
}

void Tuserfm::modifyClick()
{
    if (Operators::isAdminCode(DBEdit1->text()) || m_selectedCode == QLatin1String("ADMIN")) {
        DBEdit1->setReadOnly(true);
        ui().message(QStringLiteral("超级用户不能修改！"));
        return;
    }
    setMode(Mode::Modifying);
}

void Tuserfm::cancelClick()
{
    const bool wasAdding = m_mode == Mode::Adding;
    setMode(Mode::Browse);
    if (wasAdding && m_rowBeforeAdd >= 0 && m_rowBeforeAdd < m_rows.size())
        DBGrid1->selectRow(m_rowBeforeAdd);
    showCurrent();
}

void Tuserfm::saveClick()
{
    ComboBox1->setCurrentText(kAllRecords);
    const bool isNew = m_mode == Mode::Adding || currentRow() < 0;
    const Operators::Row row = typedRow();
    try {
        if (const Operators::Problem p = Operators::check(m_db, row, isNew)) {
            ui().hint(p.message);
            QLineEdit* field = p.field == Operators::Field::Code ? DBEdit1
                               : p.field == Operators::Field::Name ? DBEdit2 : DBEdit3;
            field->setFocus();
            return;
        }
    } catch (const DbError& e) {
        ui().errorBox(e.text());
        return;
    }

    TDialogfm dialog(this);
    if (ui().runModal(&dialog) != QDialog::Accepted)
        return; // no password, nothing stored; the typed values stay

    try {
        Operators::store(m_db, row, isNew ? QString() : m_rows.at(currentRow()).dm, dialog.password());
    } catch (const DbError&) {
        ui().hint(QStringLiteral("用户重复，请重新输入!"));
        cancelClick();
        return;
    }
    guarded([&] { reload(); });
    setMode(Mode::Browse);
}

void Tuserfm::deleteClick()
{
    try {
        if (Operators::count(m_db) == 1) {
            ui().hint(QStringLiteral("系统至少要有一条用户登录记录!"));
            return;
        }
        if (m_rows.isEmpty()) {
            ui().hint(QStringLiteral("没有数据记录可删除了!"));
            return;
        }
        if (!ui().askDestructive(QStringLiteral("您确定要删除该记录吗？!"), UiServices::captionFor(UiServices::Box::Hint)))
            return;
        if (m_mode == Mode::Adding || currentRow() < 0) {
            cancelClick(); // the new row was never stored
            return;
        }
        const QString dm = m_rows.at(currentRow()).dm;
        if (dm == QLatin1String("admin")) {
            ui().hint(QStringLiteral("超级用户，不能删除!"));
            return;
        }
        Operators::remove(m_db, dm);
        setMode(Mode::Browse);
        reload();
    } catch (const DbError& e) {
        ui().errorBox(e.text());
    }
}

void Tuserfm::passwordClick()
{
    const QString code = DBEdit1->text();
    Tmmlr1_fm dialog(this);
    if (ui().runModal(&dialog) != QDialog::Accepted)
        return;
    guarded([&] {
        if (Operators::changePassword(m_db, code, dialog.oldPassword(), dialog.newPassword())
            == Operators::PasswordChange::Changed)
            ui().message(QStringLiteral("密码成功更改！"));
        else
            ui().message(QStringLiteral("原密码输入不对！"));
    });
}

void Tuserfm::renameClick()
{
    const QString code = DBEdit1->text();
    if (code.isEmpty())
        return;
    TFormxgyhm dialog(DBEdit2->text(), this);
    if (ui().runModal(&dialog) != QDialog::Accepted)
        return;
    try {
        Operators::rename(m_db, code, dialog.name());
        reload();
    } catch (const DbError& e) {
        ui().errorBox(e.text());
        return;
    }
    addClick();
    m_selectedCode.clear();
}

// ---- State ----

void Tuserfm::reload()
{
    m_rows = Operators::all(m_db);
    m_model->removeRows(0, m_model->rowCount());
    for (const Operators::Row& r : m_rows) {
        QList<QStandardItem*> items{new QStandardItem(r.dm), new QStandardItem(r.loginuser), new QStandardItem(r.userid)};
        items[0]->setTextAlignment(Qt::AlignCenter);
        items[1]->setTextAlignment(Qt::AlignCenter);
        m_model->appendRow(items);
    }
    if (!m_rows.isEmpty())
        DBGrid1->selectRow(0);
    showCurrent();
}

int Tuserfm::currentRow() const
{
    const QModelIndexList rows = DBGrid1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

void Tuserfm::showCurrent()
{
    const int row = currentRow();
    const Operators::Row r = row >= 0 ? m_rows.at(row) : Operators::Row{};
    DBEdit1->setText(r.dm);
    DBEdit2->setText(r.loginuser);
    DBEdit3->setText(r.userid);
}

void Tuserfm::gridClicked(int row)
{
    if (row < 0 || row >= m_rows.size())
        return;
    const Operators::Row& r = m_rows.at(row);
    showCurrent();
    m_selectedCode = r.dm.trimmed().toUpper();
    ComboBox1->setCurrentText(r.yfjejx != 0 ? kAllRecords : kOwnRecords);
    ComboBox2->setCurrentIndex(ComboBox2->findText(r.ckmc));
    guardCode();
}

void Tuserfm::setMode(Mode mode)
{
    m_mode = mode;
    const bool editing = mode != Mode::Browse;
    DBEdit2->setReadOnly(!editing);
    // A pending row is saved or cancelled before another one is chosen.
    DBGrid1->setEnabled(!editing);
    guardCode();
}

void Tuserfm::guardCode()
{
    DBEdit1->setReadOnly(m_mode == Mode::Browse || Operators::isAdminCode(DBEdit1->text()));
}

Operators::Row Tuserfm::typedRow() const
{
    return Operators::Row{DBEdit1->text(), DBEdit2->text(), DBEdit3->text(), ComboBox2->currentText(), 1};
}
