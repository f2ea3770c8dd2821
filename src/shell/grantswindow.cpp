/*
 * Shows an operator grants window: a combo of operator codes, a read-only name field, and three
 * lists holding the main functions, the sub-functions of the current main function and the chosen
 * operator's grants. Choosing a code loads that operator's grants and name. Focus entering a list
 * records it as active, reddens its label, and enables either the grant buttons (main or sub side)
 * or the revoke buttons (granted side). Grant actions act on the current item of the active list.
 * Each database call runs inside guarded, so a failure shows a box instead of leaving the slot,
 * and each change reloads the granted list.
 */
#include "shell/grantswindow.h"
#include "shell/guarded.h"
#include "platform/formkit.h"
#include "shell/mainwindow.h"
#include "platform/uiservices.h"
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Replaces the contents, with the key in UserRole and the name as text. Selecting row 0 makes
// mainList emit currentRowChanged, which loads that row's sub-functions; an empty list ends with
// no current row.
void fill(QListWidget* list, const QList<Grants::Function>& functions)
{
    list->clear();
    for (const Grants::Function& f : functions) {
        auto* item = new QListWidgetItem(f.name, list);
        item->setData(Qt::UserRole, f.key);
    }
    if (list->count() > 0)
        list->setCurrentRow(0);
}

} // namespace

TFormGrants::TFormGrants(QSqlDatabase db, QWidget* parent) : QWidget(parent), m_db(std::move(db))
{
    setObjectName(QStringLiteral("yhsqglfm"));
    setWindowTitle(QStringLiteral("用户授权管理"));

    operatorCombo = new QComboBox(this);
    operatorCombo->setObjectName(QStringLiteral("ComboBox1"));
    operatorCombo->setEditable(false);
    operatorNameEdit = FormKit::edit(this, "Edit1");
    operatorNameEdit->setReadOnly(true);
    auto* who = new QFormLayout;
    who->addRow(QStringLiteral("代号"), operatorCombo);
    who->addRow(QStringLiteral("姓名"), operatorNameEdit);

    auto makeList = [this](const char* name) {
        auto* l = new QListWidget(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setDragDropMode(QAbstractItemView::NoDragDrop);
        // Each list's FocusIn goes through eventFilter to enterList, which sets the active list
        // and the buttons.
        l->installEventFilter(this);
        return l;
    };
    mainList = makeList("Look1");
    subList = makeList("look3");
    grantedList = makeList("Look2");
    mainListLabel = new QLabel(QStringLiteral("主要功能"), this);
    mainListLabel->setObjectName(QStringLiteral("look1Label"));
    subListLabel = new QLabel(QStringLiteral("相关子功能"), this);
    subListLabel->setObjectName(QStringLiteral("look3Label"));
    grantedListLabel = new QLabel(QStringLiteral("当前使用功能"), this);
    grantedListLabel->setObjectName(QStringLiteral("look2Label"));

    grantButton = FormKit::button(this, "SB1", QStringLiteral("&S  授 权 "));
    revokeButton = FormKit::button(this, "SB3", QStringLiteral(" 撤 消   &Q"));
    revokeAllButton = FormKit::button(this, "SB4", QStringLiteral("全部撤消 &N"));
    grantAllButton = FormKit::button(this, "sb2", QStringLiteral("&A 全部授权"));
    closeButton = FormKit::button(this, "BitBtn1", QStringLiteral("关闭[&C]"));
    // These stay disabled until a list is entered while an operator is chosen.
    for (QPushButton* b : {grantButton, revokeButton, revokeAllButton, grantAllButton})
        b->setEnabled(false);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {grantButton, revokeButton, revokeAllButton, grantAllButton, closeButton})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* lists = new QGridLayout;
    lists->addWidget(mainListLabel, 0, 0);
    lists->addWidget(subListLabel, 0, 1);
    lists->addWidget(grantedListLabel, 0, 3);
    lists->addWidget(mainList, 1, 0);
    lists->addWidget(subList, 1, 1);
    lists->addLayout(buttons, 1, 2);
    lists->addWidget(grantedList, 1, 3);

    auto* note = new QLabel(QStringLiteral("注：权限设置好后，请重新登录系统！"), this);
    note->setObjectName(QStringLiteral("Label7"));
    auto* root = new QVBoxLayout(this);
    root->addLayout(who);
    root->addLayout(lists, 1);
    root->addWidget(note);

    // Connected before mainList is filled, so selecting its first row already loads the
    // sub-functions.
    connect(mainList, &QListWidget::currentRowChanged, this, &TFormGrants::showSubFunctions);
    connect(mainList, &QListWidget::itemDoubleClicked, this, &TFormGrants::mainListDoubleClick);
    connect(subList, &QListWidget::itemDoubleClicked, this, &TFormGrants::subListDoubleClick);
    connect(grantButton, &QPushButton::clicked, this, &TFormGrants::grantClick);
    connect(revokeButton, &QPushButton::clicked, this, &TFormGrants::revokeClick);
    connect(revokeAllButton, &QPushButton::clicked, this, &TFormGrants::revokeAllClick);
    connect(grantAllButton, &QPushButton::clicked, this, &TFormGrants::grantAllClick);
    connect(closeButton, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
    operatorCombo->installEventFilter(this);

    Grants::trimFirstOperatorCode(m_db);
    fill(mainList, Grants::mainFunctions(m_db));
    operatorCombo->addItems(Grants::operatorCodes(m_db));
    // addItems selects the first code, so the index is set back to -1: an empty combo text means
    // no operator is chosen.
    operatorCombo->setCurrentIndex(-1);
    // Connected only after the combo is filled and cleared, so loading the codes never selects an
    // operator.
    connect(operatorCombo, &QComboBox::currentTextChanged, this, [this](const QString& code) {
        if (!code.isEmpty())
            chooseOperator(code);
    });
    operatorCombo->setFocus();
}

QString TFormGrants::chosenCode() const
{
    return operatorCombo->currentText();
}

bool TFormGrants::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        if (watched == mainList || watched == subList || watched == grantedList)
            enterList(static_cast<QListWidget*>(watched));
    } else if (e->type() == QEvent::FocusOut && watched == operatorCombo && !chosenCode().isEmpty()) {
        // Leaving the combo with a code reloads the grants, covering text changes that did not
        // come from a new selection.
        guarded([&] { showGrants(); });
    }
    // Always defers to the base class, so no event is consumed here.
    return QWidget::eventFilter(watched, e);
}

void TFormGrants::chooseOperator(const QString& code)
{
    guarded([&] {
        showGrants();
        operatorNameEdit->setText(Grants::operatorName(m_db, code));
    });
    // The cursors are set even when the guarded load failed.
    mainList->setCursor(Qt::PointingHandCursor);
    subList->setCursor(Qt::PointingHandCursor);
}

void TFormGrants::enterList(QListWidget* list)
{
    const bool chosen = !chosenCode().isEmpty();
    const bool grantSide = list != grantedList;
    // m_active and the label colours change before the early return, so with no operator the
    // active list still moves while the buttons stay as they were.
    m_active = list == mainList ? Active::Main : list == subList ? Active::Sub : Active::Granted;
    for (QLabel* l : {mainListLabel, subListLabel, grantedListLabel}) {
        const bool red = (l == mainListLabel && list == mainList) || (l == subListLabel && list == subList)
                         || (l == grantedListLabel && list == grantedList);
        l->setStyleSheet(red ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    }
    // Entering the granted list always enables revoke and disables grant, operator or not.
    if (grantSide && !chosen)
        return;
    grantButton->setEnabled(grantSide);
    grantAllButton->setEnabled(grantSide);
    revokeButton->setEnabled(!grantSide);
    revokeAllButton->setEnabled(!grantSide);
}

void TFormGrants::showSubFunctions()
{
    // With no current main item the key is empty.
    guarded([&] { fill(subList, Grants::subFunctions(m_db, current(mainList).key)); });
}

void TFormGrants::showGrants()
{
    // Not guarded itself; every caller wraps it in guarded.
    fill(grantedList, Grants::grantsOf(m_db, chosenCode()));
}

Grants::Function TFormGrants::current(QListWidget* list) const
{
    const QListWidgetItem* item = list->currentItem();
    if (!item)
        return {};
    // An empty Function when the list has no current item; otherwise the key from UserRole and the
    // shown name.
    return {item->data(Qt::UserRole).toString(), item->text()};
}

bool TFormGrants::requireOperator()
{
    if (!chosenCode().isEmpty())
        return true;
    ui().message(QStringLiteral("代号不能为空！"));
    return false;
}

bool TFormGrants::canGrant() const
{
    // The grant button is enabled only after main or sub was entered with an operator chosen, so
    // this also rules out the granted list being active.
    return mainList->count() > 0 && grantButton->isEnabled();
}

void TFormGrants::grantCurrentMain()
{
    guarded([&] { Grants::grantMain(m_db, chosenCode(), current(mainList)); });
    // A separate guard, so the list reloads even when the grant failed.
    guarded([&] { showGrants(); });
}

void TFormGrants::grantCurrentSub()
{
    // One guard for the grant and the reload, so a failed grant skips the reload. With no
    // sub-function selected, only the main function is granted.
    guarded([&] {
        if (subList->currentItem())
            Grants::grantSub(m_db, chosenCode(), current(mainList), current(subList));
        else
            Grants::addGrant(m_db, chosenCode(), current(mainList));
        showGrants();
    });
}

void TFormGrants::grantClick()
{
    if (!requireOperator() || !canGrant())
        return;
    // With the granted list active, or none, the grant button does nothing.
    if (m_active == Active::Main)
        grantCurrentMain();
    else if (m_active == Active::Sub)
        grantCurrentSub();
}

void TFormGrants::mainListDoubleClick()
{
    if (!requireOperator())
        return;
    if (canGrant())
        grantCurrentMain();
    else
        ui().show(UiServices::Box::Error, QStringLiteral("没有选择权限等级，操作无效!"), UiServices::captionFor(UiServices::Box::Hint));
}

void TFormGrants::subListDoubleClick()
{
    if (!requireOperator())
        return;
    if (canGrant())
        grantCurrentSub();
    else
        ui().show(UiServices::Box::Error, QStringLiteral("没有选择权限等级，操作无效!"), UiServices::captionFor(UiServices::Box::Hint));
}

void TFormGrants::revokeClick()
{
    if (!requireOperator())
        return;
    // Super users are refused before any list is read.
    if (Grants::isSuperUser(chosenCode())) {
        ui().hint(QStringLiteral("超级用户不能修改!"));
        return;
    }
    // With no grants there is nothing to revoke, and nothing is said.
    if (grantedList->count() == 0)
        return;
    guarded([&] {
        // With no current item the first grant's key is revoked.
        const Grants::Function granted = grantedList->currentItem() ? current(grantedList)
                                                              : Grants::Function{grantedList->item(0)->data(Qt::UserRole).toString(), {}};
        Grants::revoke(m_db, chosenCode(), granted.key);
        showGrants();
    });
}

void TFormGrants::revokeAllClick()
{
    if (!requireOperator())
        return;
    if (Grants::isSuperUser(chosenCode())) {
        ui().hint(QStringLiteral("超级用户不能修改!"));
        return;
    }
    guarded([&] {
        Grants::revokeAll(m_db, chosenCode());
        // The confirmation shows before the list is reloaded.
        ui().message(QStringLiteral("用户权限删除成功！"));
        showGrants();
    });
}

void TFormGrants::grantAllClick()
{
    if (!requireOperator())
        return;
    guarded([&] {
        Grants::grantAll(m_db, chosenCode());
        fill(grantedList, Grants::grantsOf(m_db, chosenCode().trimmed()));
    });
}
