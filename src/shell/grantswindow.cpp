#include "grantswindow.h"
#include "guarded.h"
#include "db.h"
#include "mainwindow.h"
#include "uiservices.h"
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

Tyhsqglfm::Tyhsqglfm(QSqlDatabase db, QWidget* parent) : QWidget(parent), m_db(std::move(db))
{
    setObjectName(QStringLiteral("yhsqglfm"));
    setWindowTitle(QStringLiteral("用户授权管理"));

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(false);
    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    auto* who = new QFormLayout;
    who->addRow(QStringLiteral("代号"), ComboBox1);
    who->addRow(QStringLiteral("姓名"), Edit1);

    auto makeList = [this](const char* name) {
        auto* l = new QListWidget(this);
        l->setObjectName(QString::fromLatin1(name));
        l->setDragDropMode(QAbstractItemView::NoDragDrop);
        l->installEventFilter(this);
        return l;
    };
    Look1 = makeList("Look1");
    look3 = makeList("look3");
    Look2 = makeList("Look2");
    look1Label = new QLabel(QStringLiteral("主要功能"), this);
    look1Label->setObjectName(QStringLiteral("look1Label"));
    look3Label = new QLabel(QStringLiteral("相关子功能"), this);
    look3Label->setObjectName(QStringLiteral("look3Label"));
    look2Label = new QLabel(QStringLiteral("当前使用功能"), this);
    look2Label->setObjectName(QStringLiteral("look2Label"));

    auto makeButton = [this](const char* name, const char* caption) {
        auto* b = new QPushButton(QString::fromUtf8(caption), this);
        b->setObjectName(QString::fromLatin1(name));
        return b;
    };
    SB1 = makeButton("SB1", "&S  授 权 ");
    SB3 = makeButton("SB3", " 撤 消   &Q");
    SB4 = makeButton("SB4", "全部撤消 &N");
    sb2 = makeButton("sb2", "&A 全部授权");
    BitBtn1 = makeButton("BitBtn1", "关闭[&C]");
    for (QPushButton* b : {SB1, SB3, SB4, sb2})
        b->setEnabled(false);
    auto* buttons = new QVBoxLayout;
    buttons->addStretch();
    for (QPushButton* b : {SB1, SB3, SB4, sb2, BitBtn1})
        buttons->addWidget(b);
    buttons->addStretch();

    auto* lists = new QGridLayout;
    lists->addWidget(look1Label, 0, 0);
    lists->addWidget(look3Label, 0, 1);
    lists->addWidget(look2Label, 0, 3);
    lists->addWidget(Look1, 1, 0);
    lists->addWidget(look3, 1, 1);
    lists->addLayout(buttons, 1, 2);
    lists->addWidget(Look2, 1, 3);

    auto* note = new QLabel(QStringLiteral("注：权限设置好后，请重新登录系统！"), this);
    note->setObjectName(QStringLiteral("Label7"));
    auto* root = new QVBoxLayout(this);
    root->addLayout(who);
    root->addLayout(lists, 1);
    root->addWidget(note);

    connect(Look1, &QListWidget::currentRowChanged, this, &Tyhsqglfm::showSubFunctions);
    connect(Look1, &QListWidget::itemDoubleClicked, this, &Tyhsqglfm::Look1DblClick);
    connect(look3, &QListWidget::itemDoubleClicked, this, &Tyhsqglfm::look3DblClick);
    connect(SB1, &QPushButton::clicked, this, &Tyhsqglfm::SB1Click);
    connect(SB3, &QPushButton::clicked, this, &Tyhsqglfm::SB3Click);
    connect(SB4, &QPushButton::clicked, this, &Tyhsqglfm::SB4Click);
    connect(sb2, &QPushButton::clicked, this, &Tyhsqglfm::sb2Click);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { closeChildWindow(this); });
    ComboBox1->installEventFilter(this);

    Grants::trimFirstOperatorCode(m_db);
    fill(Look1, Grants::mainFunctions(m_db));
    ComboBox1->addItems(Grants::operatorCodes(m_db));
    ComboBox1->setCurrentIndex(-1);
    connect(ComboBox1, &QComboBox::currentTextChanged, this, [this](const QString& code) {
        if (!code.isEmpty())
            chooseOperator(code);
    });
    ComboBox1->setFocus();
}

QString Tyhsqglfm::chosenCode() const
{
    return ComboBox1->currentText();
}

bool Tyhsqglfm::eventFilter(QObject* watched, QEvent* e)
{
    if (e->type() == QEvent::FocusIn) {
        if (watched == Look1 || watched == look3 || watched == Look2)
            enterList(static_cast<QListWidget*>(watched));
    } else if (e->type() == QEvent::FocusOut && watched == ComboBox1 && !chosenCode().isEmpty()) {
        guarded([&] { showGrants(); });
    }
    return QWidget::eventFilter(watched, e);
}

void Tyhsqglfm::chooseOperator(const QString& code)
{
    guarded([&] {
        showGrants();
        Edit1->setText(Grants::operatorName(m_db, code));
    });
    Look1->setCursor(Qt::PointingHandCursor);
    look3->setCursor(Qt::PointingHandCursor);
}

void Tyhsqglfm::enterList(QListWidget* list)
{
    const bool chosen = !chosenCode().isEmpty();
    const bool grantSide = list != Look2;
    m_active = list == Look1 ? Active::Main : list == look3 ? Active::Sub : Active::Granted;
    for (QLabel* l : {look1Label, look3Label, look2Label}) {
        const bool red = (l == look1Label && list == Look1) || (l == look3Label && list == look3)
                         || (l == look2Label && list == Look2);
        l->setStyleSheet(red ? QStringLiteral("color: red;") : QStringLiteral("color: black;"));
    }
    if (grantSide && !chosen)
        return;
    SB1->setEnabled(grantSide);
    sb2->setEnabled(grantSide);
    SB3->setEnabled(!grantSide);
    SB4->setEnabled(!grantSide);
}

void Tyhsqglfm::showSubFunctions()
{
    guarded([&] { fill(look3, Grants::subFunctions(m_db, current(Look1).key)); });
}

void Tyhsqglfm::showGrants()
{
    fill(Look2, Grants::grantsOf(m_db, chosenCode()));
}

Grants::Function Tyhsqglfm::current(QListWidget* list) const
{
    const QListWidgetItem* item = list->currentItem();
    if (!item)
        return {};
    return {item->data(Qt::UserRole).toString(), item->text()};
}

bool Tyhsqglfm::requireOperator()
{
    if (!chosenCode().isEmpty())
        return true;
    ui().message(QStringLiteral("代号不能为空！"));
    return false;
}

bool Tyhsqglfm::canGrant() const
{
    return Look1->count() > 0 && SB1->isEnabled();
}

void Tyhsqglfm::grantCurrentMain()
{
    guarded([&] { Grants::grantMain(m_db, chosenCode(), current(Look1)); });
    guarded([&] { showGrants(); });
}

void Tyhsqglfm::grantCurrentSub()
{
    guarded([&] {
        if (look3->currentItem())
            Grants::grantSub(m_db, chosenCode(), current(Look1), current(look3));
        else
            Grants::addGrant(m_db, chosenCode(), current(Look1));
        showGrants();
    });
}

void Tyhsqglfm::SB1Click()
{
    if (!requireOperator() || !canGrant())
        return;
    if (m_active == Active::Main)
        grantCurrentMain();
    else if (m_active == Active::Sub)
        grantCurrentSub();
}

void Tyhsqglfm::Look1DblClick()
{
    if (!requireOperator())
        return;
    if (canGrant())
        grantCurrentMain();
    else
        ui().show(UiServices::Box::Error, QStringLiteral("没有选择权限等级，操作无效!"), UiServices::captionFor(UiServices::Box::Hint));
}

void Tyhsqglfm::look3DblClick()
{
    if (!requireOperator())
        return;
    if (canGrant())
        grantCurrentSub();
    else
        ui().show(UiServices::Box::Error, QStringLiteral("没有选择权限等级，操作无效!"), UiServices::captionFor(UiServices::Box::Hint));
}

void Tyhsqglfm::SB3Click()
{
    if (!requireOperator())
        return;
    if (Grants::isSuperUser(chosenCode())) {
        ui().hint(QStringLiteral("超级用户不能修改!"));
        return;
    }
    if (Look2->count() == 0)
        return;
    guarded([&] {
        const Grants::Function granted = Look2->currentItem() ? current(Look2)
                                                              : Grants::Function{Look2->item(0)->data(Qt::UserRole).toString(), {}};
        Grants::revoke(m_db, chosenCode(), granted.key);
        showGrants();
    });
}

void Tyhsqglfm::SB4Click()
{
    if (!requireOperator())
        return;
    if (Grants::isSuperUser(chosenCode())) {
        ui().hint(QStringLiteral("超级用户不能修改!"));
        return;
    }
    guarded([&] {
        Grants::revokeAll(m_db, chosenCode());
        ui().message(QStringLiteral("用户权限删除成功！"));
        showGrants();
    });
}

void Tyhsqglfm::sb2Click()
{
    if (!requireOperator())
        return;
    guarded([&] {
        Grants::grantAll(m_db, chosenCode());
        fill(Look2, Grants::grantsOf(m_db, chosenCode().trimmed()));
    });
}
