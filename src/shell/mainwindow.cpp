#include "mainwindow.h"
#include "clock.h"
#include "dateformat.h"
#include "db.h"
#include "datamodule.h"
#include "guarded.h"
#include "settings.h"
#include "login.h"
#include "menurights.h"
#include "uiservices.h"
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QLinearGradient>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDockWidget>

namespace {

struct MenuDef {
    const char* name;
    const char* caption;
    bool startOn;
};
struct TopDef {
    const char* name;
    const char* caption;
    std::vector<MenuDef> items;
};

const std::vector<TopDef>& menuTable()
{
    static const std::vector<TopDef> t = {
        {"m_jcsjgl", "基础数据管理",
         {{"N2", "收入项目管理", false}, {"N6", "支出项目管理", false}, {"N12", "员工信息管理", false},
          {"N17", "合作公司管理", false}, {"N18", "订单类别设置", false}, {"N21", "结算方式设置", false},
          {"N23", "收款项目名称设置", false}, {"N32", "服务时间提前天数设置", false}}},
        {"m_rccl", "日常业务管理", {{"N24", "订单管理", false}, {"N25", "订单支出管理", false}}},
        {"N11", "财务管理",
         {{"N26", "财务付款管理(付款给合作公司)", false}, {"N35", "合作公司应付款对账", false},
          {"N27", "日常其他支出", false}, {"N40", "员工工资管理", false}}},
        {"m_sjtj", "数据查询管理",
         {{"N28", "已完结婚庆订单查询", false}, {"N29", "未完结订单查询", false},
          {"N36", "工作餐统计", false}, {"N37", "收款明细查询", false}, {"N39", "订单利润查询", false}}},
        {"m_czygl", "操作员管理", {{"s_xzczy", "编辑操作员", false}, {"s_czysqgl", "操作员授权管理", false}}},
        {"m_xtwh", "系统维护", {{"s_csh", "系统初始化", false}}},
        {"About", "在线帮助", {{"N9", "软件操作帮助", true}, {"N4", "在线帮助", true}, {"N1", "-", true}, {"n22", "退出", true}}},
    };
    return t;
}

struct NavDef {
    const char* name;
    const char* caption;
    const char* guard;
};
const NavDef kNav[] = {
    {"spSkinButton13", "收入项目管理", "N2"}, {"spSkinButton6", "支出项目管理", "N6"},
    {"spSkinButton15", "合作公司管理", "N17"}, {"spSkinButton2", "婚庆订单管理", "N24"},
    {"spSkinButton3", "订单支出管理", "N25"}, {"spSkinButton14", "财务付款管理", "N26"},
    {"spSkinButton1", "合作公司对账", "N35"}, {"spSkinButton4", "工作餐统计", "N36"},
};

// The items whose window the login leaves to every operator.
const char* const kAlwaysOn[] = {"N9", "N4", "n22"};

} // namespace

void closeChildWindow(QWidget* w)
{
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->close();
    else
        w->close();
}

TFormmain::TFormmain(TGlobal& settings, Tdbhouse& data, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_data(data)
{
    setObjectName(QStringLiteral("Formmain"));
    m_caption = title() + QStringLiteral("  —  技术支持：Velnaro 软件服务部");
    setWindowTitle(m_caption);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdi"));
    QLinearGradient bg(0, 0, 0, 900);
    bg.setColorAt(0, QColor(0xfd, 0xf2, 0xf4));
    bg.setColorAt(1, QColor(0xe9, 0xc9, 0xd3));
    m_mdi->setBackground(bg);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TFormmain::showChildCaption);

    buildMenu();
    buildNavigation();
    buildStatusBar();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(1000);
    connect(Timer1, &QTimer::timeout, this, &TFormmain::Timer1Timer);
    tgb = new QTimer(this);
    tgb->setObjectName(QStringLiteral("tgb"));
    tgb->setInterval(2000);
    tgb->setSingleShot(true);
    connect(tgb, &QTimer::timeout, this, [this] {
        if (m_reminder)
            m_reminder();
    });
}

TFormmain::~TFormmain()
{
    // Child windows still open go after our members: the signals of their
    // going (a window activated, a caption) must not reach us.
    disconnect(m_mdi, nullptr, this, nullptr);
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        disconnect(sub, nullptr, this, nullptr);
        if (sub->widget())
            disconnect(sub->widget(), nullptr, this, nullptr);
    }
}

void TFormmain::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const TopDef& top : menuTable()) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(top.caption));
        menu->setObjectName(QString::fromLatin1(top.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(top.name));
        for (const MenuDef& def : top.items) {
            const QString name = QString::fromLatin1(def.name);
            QAction* a = QString::fromUtf8(def.caption) == QLatin1String("-") ? menu->addSeparator()
                                                                               : menu->addAction(QString::fromUtf8(def.caption));
            a->setObjectName(name);
            a->setEnabled(def.startOn);
            m_items[name] = a;
        }
    }
    item(QStringLiteral("N9"))->setShortcut(QKeySequence(Qt::Key_F1));
    connect(item(QStringLiteral("N9")), &QAction::triggered, this, &TFormmain::openHelp);
    connect(item(QStringLiteral("n22")), &QAction::triggered, this, &QWidget::close);
    for (const auto& [name, action] : m_items) {
        if (name == QLatin1String("N9") || name == QLatin1String("n22") || action->isSeparator())
            continue;
        connect(action, &QAction::triggered, this, [this, n = name] { openItem(n); });
    }
}

void TFormmain::buildNavigation()
{
    auto* dock = new QDockWidget(QStringLiteral("导航向导"), this);
    dock->setObjectName(QStringLiteral("ExPanel1"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setTitleBarWidget(new QWidget(dock)); // the roll button is the panel's header
    auto* panel = new QWidget(dock);
    auto* box = new QVBoxLayout(panel);
    box->setContentsMargins(4, 4, 4, 4);
    auto* roll = new QToolButton(panel);
    roll->setObjectName(QStringLiteral("ExPanel1Roll"));
    roll->setText(QStringLiteral("▲ 导航向导"));
    roll->setCheckable(true);
    roll->setToolButtonStyle(Qt::ToolButtonTextOnly);
    roll->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    box->addWidget(roll);
    auto* buttons = new QWidget(panel);
    auto* list = new QVBoxLayout(buttons);
    list->setContentsMargins(0, 0, 0, 0);
    for (const NavDef& n : kNav) {
        auto* b = new QToolButton(buttons);
        b->setObjectName(QString::fromLatin1(n.name));
        b->setText(QString::fromUtf8(n.caption));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(36);
        list->addWidget(b);
        m_nav[b->objectName()] = b;
        connect(b, &QToolButton::clicked, this, [this, g = QString::fromLatin1(n.guard)] { openItem(g, true); });
    }
    box->addWidget(buttons);
    box->addStretch();
    connect(roll, &QToolButton::toggled, buttons, [buttons, roll](bool rolled) {
        buttons->setVisible(!rolled);
        roll->setText(rolled ? QStringLiteral("▼ 导航向导") : QStringLiteral("▲ 导航向导"));
    });
    dock->setWidget(panel);
    dock->setFixedWidth(146);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void TFormmain::buildStatusBar()
{
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("sb1"));
    const int widths[5] = {160, 160, 160, 160, 190};
    const char* texts[5] = {"当前操作员：", "", "日期：", "", ""};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(QString::fromUtf8(texts[i]), sb);
        m_panels[i]->setObjectName(QStringLiteral("sb1_%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        if (i == 0 || i == 2)
            m_panels[i]->setAlignment(Qt::AlignCenter);
        sb->addWidget(m_panels[i]);
    }
}

QAction* TFormmain::item(const QString& name) const
{
    const auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

QToolButton* TFormmain::navButton(const QString& name) const
{
    const auto it = m_nav.find(name);
    return it == m_nav.end() ? nullptr : it->second;
}

QString TFormmain::statusText(int panel) const
{
    return panel >= 0 && panel < 5 ? m_panels[panel]->text() : QString();
}

QWidget* TFormmain::currentChild() const
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->isVisible())
            return sub->widget();
    return nullptr;
}

void TFormmain::registerWindow(const QString& itemName, Factory factory, bool normalSize)
{
    m_windows[itemName] = Registered{std::move(factory), normalSize, {}};
}

void TFormmain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    QString why;
    if (!m_data.openLocal(&why)) {
        ui().message(QStringLiteral("bddata error"));
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    Timer1->start();
}

void TFormmain::Timer1Timer()
{
    Timer1->stop();
    LoginFlow::Hooks hooks;
    hooks.applyMenuRights = [this](const QString& code) { ApplyMenuRights(code); };
    hooks.afterAttempt = [this] { afterLoginAttempt(); };
    {
        Tloginfm dialog(m_settings, m_data, hooks, this);
        ui().runModal(&dialog);
    }
    if (!programValues().LoginOk) {
        close();
        return;
    }
    tgb->start();
}

void TFormmain::ApplyMenuRights(const QString& operatorCode)
{
    ::ApplyMenuRights(m_data.business(), menuBar(), operatorCode);
    disableUnbuilt();
}

void TFormmain::afterLoginAttempt()
{
    for (const char* name : kAlwaysOn)
        item(QString::fromLatin1(name))->setEnabled(true);
    disableUnbuilt();
    m_panels[1]->setText(programValues().OperatorCode);
    m_panels[3]->setText(DateFormat::text(appClock().today()));
}

void TFormmain::disableUnbuilt()
{
    for (const auto& [name, action] : m_items) {
        if (action->isSeparator() || name == QLatin1String("N9") || name == QLatin1String("n22"))
            continue;
        if (!m_windows.count(name))
            action->setEnabled(false);
    }
}

void TFormmain::CloseChildForms()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        sub->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->property("velnaroChild").toBool())
            w->close();
}

void TFormmain::openItem(const QString& itemName, bool fromNavigation)
{
    QAction* a = item(itemName);
    if (fromNavigation && (!a || !a->isEnabled())) {
        ui().message(QStringLiteral("您没有此操作权限"));
        return;
    }
    ProgramValues& pv = programValues();
    if (itemName == QLatin1String("N25"))
        pv.ReminderFlag = false;
    else if (itemName == QLatin1String("N28"))
        pv.OrderStateFilter = QStringLiteral("完结");
    else if (itemName == QLatin1String("N29"))
        pv.OrderStateFilter = QStringLiteral("未完结");
    openWindow(itemName);
}

void TFormmain::openItemFromReminder(const QString& itemName)
{
    programValues().ReminderFlag = true;
    openWindow(itemName);
}

void TFormmain::openWindow(const QString& itemName)
{
    CloseChildForms();

    const auto it = m_windows.find(itemName);
    if (it == m_windows.end())
        return;
    Registered& reg = it->second;
    if (reg.instance && reg.instance->isVisible())
        return; // it refused to close
    QWidget* w = nullptr;
    if (!guarded([&] { w = reg.factory(); }))
        return;
    if (!w)
        return;
    w->setAttribute(Qt::WA_DeleteOnClose);
    QMdiSubWindow* sub = m_mdi->addSubWindow(w, reg.normalSize ? Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                                                              : Qt::SubWindow | Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the inner window closes its frame too.
    connect(w, &QObject::destroyed, sub, [sub] { sub->close(); });
    reg.instance = sub;
    connect(sub, &QMdiSubWindow::windowStateChanged, this, &TFormmain::showChildCaption);
    connect(w, &QWidget::windowTitleChanged, this, &TFormmain::showChildCaption);
    if (itemName == QLatin1String("N28"))
        w->setWindowTitle(QStringLiteral("订单已完结查询"));
    else if (itemName == QLatin1String("N29"))
        w->setWindowTitle(QStringLiteral("订单未完结查询"));
    if (reg.normalSize)
        sub->show();
    else
        sub->showMaximized();
}

// A maximised child has no caption bar of its own: its caption joins the
// main window's, as in every MDI program.
void TFormmain::showChildCaption()
{
    const QMdiSubWindow* sub = m_mdi->currentSubWindow();
    const QWidget* child = sub && sub->isVisible() && sub->isMaximized() ? sub->widget() : nullptr;
    if (child && !child->windowTitle().isEmpty())
        setWindowTitle(QStringLiteral("%1 - [%2]").arg(m_caption, child->windowTitle()));
    else
        setWindowTitle(m_caption);
}

void TFormmain::openHelp()
{
    ui().openPath(QDir(m_settings.programDir()).filePath(helpFileName()));
}
