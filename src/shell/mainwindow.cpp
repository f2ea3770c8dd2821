/*
 * Builds the main window from a MenuTable: menu actions, a navigation dock whose buttons open the
 * same items, a five-panel status bar and an MDI area that holds business windows. On the first
 * show it checks the driver setting and opens the local database; a one-second timer then runs the
 * login dialog. A failed login closes the window, and a successful one starts a two-second
 * single-shot timer for the reminder. Opening an item first closes every child window, then builds
 * the item's window through its factory inside guarded and frames it. The destructor clears the
 * callbacks given to Guard and Db and disconnects the remaining children.
 */
#include "shell/mainwindow.h"
#include "platform/base/clock.h"
#include "platform/base/dateformat.h"
#include "data/busywait.h"
#include "data/datamodule.h"
#include "shell/guarded.h"
#include "data/settings.h"
#include "shell/login.h"
#include "shell/menurights.h"
#include "platform/uiservices.h"
#include <QAction>
#include <QApplication>
#include <QDialog>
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

void closeChildWindow(QWidget* w)
{
    // Inside an MDI frame the widget's parent is its QMdiSubWindow; closing the frame closes the
    // widget with it.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w->parentWidget()))
        sub->close();
    else
        w->close();
}

TFormMain::TFormMain(TGlobal& settings, Tdbhouse& data, MenuTable menu, QWidget* parent)
    : QMainWindow(parent), m_settings(settings), m_data(data), m_menu(std::move(menu))
{
    setObjectName(QStringLiteral("Formmain"));
    // The plain caption is kept, so showChildCaption can add a maximised child's title to it and
    // take it off again.
    m_caption = title() + QStringLiteral("  —  技术支持：Velnaro 软件服务部");
    setWindowTitle(m_caption);

    m_mdi = new QMdiArea(this);
    m_mdi->setObjectName(QStringLiteral("mdi"));
    // The gradient runs down over 900 pixels, and QGradient's default pad spread continues the end
    // colour below that.
    QLinearGradient bg(0, 0, 0, 900);
    bg.setColorAt(0, QColor(0xfd, 0xf2, 0xf4));
    bg.setColorAt(1, QColor(0xe9, 0xc9, 0xd3));
    m_mdi->setBackground(bg);
    setCentralWidget(m_mdi);
    connect(m_mdi, &QMdiArea::subWindowActivated, this, &TFormMain::showChildCaption);

    buildMenu();
    buildNavigation();
    buildStatusBar();
    // A write waiting for another workstation's lock holds this thread: the
    // message is painted at once, and the cursor shows the wait.
    Db::setBusyNotice([this](bool waiting) {
        if (waiting) {
            statusBar()->showMessage(QStringLiteral("数据库正忙，正在等待其他工作站…"));
            QApplication::setOverrideCursor(Qt::WaitCursor);
        } else {
            statusBar()->clearMessage();
            QApplication::restoreOverrideCursor();
        }
        statusBar()->repaint();
    });

    // Started by showEvent and by the sign-out hook, and stopped first thing in showLogin, so each
    // start opens the login once.
    loginTimer = new QTimer(this);
    loginTimer->setObjectName(QStringLiteral("Timer1"));
    loginTimer->setInterval(1000);
    connect(loginTimer, &QTimer::timeout, this, &TFormMain::showLogin);
    reminderTimer = new QTimer(this);
    reminderTimer->setObjectName(QStringLiteral("tgb"));
    reminderTimer->setInterval(2000);
    reminderTimer->setSingleShot(true);
    // The reminder runs only when one was set through setReminder.
    connect(reminderTimer, &QTimer::timeout, this, [this] {
        if (m_reminder)
            m_reminder();
    });

    // The operator was deleted at another workstation: every window closes
    // without storing, and the login asks again (failing, the program ends).
    Guard::setSignOut([this] {
        m_data.signOut();
        programValues().LoginOk = false;
        // Behind the login nobody is named, as before the first one.
        m_panels[1]->clear();
        m_panels[3]->clear();
        // A zero-delay timer defers the closing until the code that called the sign-out has
        // returned. Visible dialogs are rejected, child windows closed, and the login timer
        // restarted.
        QTimer::singleShot(0, this, [this] {
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* d = qobject_cast<QDialog*>(w); d && d->isVisible())
                    d->done(QDialog::Rejected);
            CloseChildForms();
            loginTimer->start();
        });
    });
}

TFormMain::~TFormMain()
{
    // Empty functions replace the callbacks that capture this, so neither Guard nor Db can call
    // into a destroyed window.
    Guard::setSignOut({});
    Db::setBusyNotice({});
    // Child windows still open go after our members: the signals of their
    // going (a window activated, a caption) must not reach us.
    disconnect(m_mdi, nullptr, this, nullptr);
    // Each remaining frame and its inner widget lose their connections to this window before the
    // members go.
    for (QMdiSubWindow* sub : m_mdi->subWindowList()) {
        disconnect(sub, nullptr, this, nullptr);
        if (sub->widget())
            disconnect(sub->widget(), nullptr, this, nullptr);
    }
}

void TFormMain::buildMenu()
{
    QMenuBar* bar = menuBar();
    bar->setObjectName(QStringLiteral("MainMenu1"));
    for (const MenuGroup& top : m_menu.menus) {
        QMenu* menu = bar->addMenu(QString::fromUtf8(top.caption));
        menu->setObjectName(QString::fromLatin1(top.name));
        menu->menuAction()->setObjectName(QString::fromLatin1(top.name));
        for (const MenuItem& def : top.items) {
            const QString name = QString::fromLatin1(def.name);
            // Separator entries become separator actions; they are stored by name and enabled by
            // forEveryone like the rest.
            QAction* a = def.does == MenuDoes::Separator ? menu->addSeparator() : menu->addAction(QString::fromUtf8(def.caption));
            a->setObjectName(name);
            // Items not meant for everyone start disabled until rights are applied at login.
            a->setEnabled(def.forEveryone);
            // When two entries share a name, the later action is the one item() finds.
            m_items[name] = a;
            switch (def.does) {
            case MenuDoes::OpenWindow:
                connect(a, &QAction::triggered, this, [this, name] { openItem(name); });
                break;
            case MenuDoes::ShowHelp:
                a->setShortcut(QKeySequence(Qt::Key_F1));
                connect(a, &QAction::triggered, this, &TFormMain::openHelp);
                break;
            case MenuDoes::Quit:
                connect(a, &QAction::triggered, this, &QWidget::close);
                break;
            case MenuDoes::Separator:
                break;
            }
        }
    }
}

void TFormMain::buildNavigation()
{
    auto* dock = new QDockWidget(QStringLiteral("导航向导"), this);
    dock->setObjectName(QStringLiteral("ExPanel1"));
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    // An empty title-bar widget hides the dock's own title, leaving the roll button as the panel's
    // header.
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
    for (const NavButton& n : m_menu.navigation) {
        auto* b = new QToolButton(buttons);
        b->setObjectName(QString::fromLatin1(n.name));
        b->setText(QString::fromUtf8(n.caption));
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        b->setMinimumHeight(36);
        list->addWidget(b);
        m_nav[b->objectName()] = b;
        // Navigation opens with fromNavigation set, so an unknown or disabled menu item gives the
        // no-rights message instead of a window.
        connect(b, &QToolButton::clicked, this, [this, g = QString::fromLatin1(n.item)] { openItem(g, true); });
    }
    box->addWidget(buttons);
    box->addStretch();
    // Rolling up hides the button list and turns the arrow in the roll button's text.
    connect(roll, &QToolButton::toggled, buttons, [buttons, roll](bool rolled) {
        buttons->setVisible(!rolled);
        roll->setText(rolled ? QStringLiteral("▼ 导航向导") : QStringLiteral("▲ 导航向导"));
    });
    dock->setWidget(panel);
    dock->setFixedWidth(146);
    addDockWidget(Qt::LeftDockWidgetArea, dock);
}

void TFormMain::buildStatusBar()
{
    QStatusBar* sb = statusBar();
    sb->setObjectName(QStringLiteral("sb1"));
    const int widths[5] = {160, 160, 160, 160, 190};
    const char* texts[5] = {"当前操作员：", "", "日期：", "", ""};
    for (int i = 0; i < 5; ++i) {
        m_panels[i] = new QLabel(QString::fromUtf8(texts[i]), sb);
        m_panels[i]->setObjectName(QStringLiteral("sb1_%1").arg(i));
        m_panels[i]->setFixedWidth(widths[i]);
        // Panels 0 and 2 are the fixed, centred labels; panels 1 and 3 get the operator code and
        // date after a login.
        if (i == 0 || i == 2)
            m_panels[i]->setAlignment(Qt::AlignCenter);
        sb->addWidget(m_panels[i]);
    }
}

QAction* TFormMain::item(const QString& name) const
{
    const auto it = m_items.find(name);
    return it == m_items.end() ? nullptr : it->second;
}

QToolButton* TFormMain::navButton(const QString& name) const
{
    const auto it = m_nav.find(name);
    return it == m_nav.end() ? nullptr : it->second;
}

QString TFormMain::statusText(int panel) const
{
    // A panel number outside 0 to 4 gives an empty string.
    return panel >= 0 && panel < 5 ? m_panels[panel]->text() : QString();
}

QWidget* TFormMain::currentChild() const
{
    // This returns the first visible frame in subWindowList order, which need not be the active
    // one.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (sub->isVisible())
            return sub->widget();
    return nullptr;
}

void TFormMain::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    // m_shown limits the checks to the first show, so showing the window again does not reopen the
    // database or start another login.
    if (m_shown)
        return;
    m_shown = true;
    // A db_driver the program does not know would otherwise end in an empty
    // SQLite file: the run stops before any database is opened.
    const QString refusal = dbDriverProblem(m_settings);
    if (!refusal.isEmpty()) {
        ui().error(refusal);
        // The close is deferred with a zero-delay timer, so the window is not closed from inside
        // its own showEvent.
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    QString why;
    if (!m_data.openLocal(&why)) {
        // The why text from openLocal is not shown.
        ui().message(QStringLiteral("bddata error"));
        QTimer::singleShot(0, this, &QWidget::close);
        return;
    }
    loginTimer->start();
}

void TFormMain::showLogin()
{
    loginTimer->stop();
    LoginFlow::Hooks hooks;
    hooks.applyMenuRights = [this](const QString& code) { ApplyMenuRights(code); };
    hooks.afterAttempt = [this] { afterLoginAttempt(); };
    {
        // The dialog lives in its own block, so it is destroyed with its LoginFlow and failure
        // count before the result is read. Each showLogin therefore counts failures from zero.
        TFormLogin dialog(m_settings, m_data, hooks, this);
        ui().runModal(&dialog);
    }
    // LoginOk is false after an exit, a failed connection or the third failed attempt, and the
    // main window then closes.
    if (!programValues().LoginOk) {
        close();
        return;
    }
    reminderTimer->start();
}

void TFormMain::ApplyMenuRights(const QString& operatorCode)
{
    ::ApplyMenuRights(m_data.business(), menuBar(), operatorCode);
    // disableUnbuilt runs after the rights, so an item without a window factory stays disabled
    // even when the operator's rights allow it.
    disableUnbuilt();
}

void TFormMain::afterLoginAttempt()
{
    // Every forEveryone item is enabled again after each attempt, failed ones included. item()
    // finds each of these names because buildMenu stored every entry.
    for (const MenuGroup& top : m_menu.menus)
        for (const MenuItem& def : top.items)
            if (def.forEveryone && def.does != MenuDoes::Separator)
                item(QString::fromLatin1(def.name))->setEnabled(true);
    disableUnbuilt();
    // Only a signed-in operator is named, never one whose login failed.
    if (!programValues().LoginOk)
        return;
    m_panels[1]->setText(programValues().OperatorCode);
    // Panel 3 gets the application clock's date at the time of the login.
    m_panels[3]->setText(DateFormat::text(appClock().today()));
}

void TFormMain::disableUnbuilt()
{
    for (const MenuGroup& top : m_menu.menus)
        for (const MenuItem& def : top.items)
            if (def.does == MenuDoes::OpenWindow && !def.window)
                item(QString::fromLatin1(def.name))->setEnabled(false);
}

void TFormMain::CloseChildForms()
{
    // MDI frames close first, then every visible top-level window other than this one whose child
    // marker property is true.
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        sub->close();
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w != this && w->isVisible() && w->property("velnaroChild").toBool())
            w->close();
}

void TFormMain::openItem(const QString& itemName, bool fromNavigation)
{
    QAction* a = item(itemName);
    // Only navigation needs this check: a disabled QAction does not emit triggered, so a menu item
    // that is off cannot reach here.
    if (fromNavigation && (!a || !a->isEnabled())) {
        ui().message(QStringLiteral("您没有此操作权限"));
        return;
    }
    ProgramValues& pv = programValues();
    // These program values are set before openWindow, so they are in place when the item's window
    // is built.
    if (itemName == QLatin1String("N25"))
        pv.ReminderFlag = false;
    else if (itemName == QLatin1String("N28"))
        pv.OrderStateFilter = QStringLiteral("完结");
    else if (itemName == QLatin1String("N29"))
        pv.OrderStateFilter = QStringLiteral("未完结");
    openWindow(itemName);
}

void TFormMain::openItemFromReminder(const QString& itemName)
{
    // ReminderFlag is set here, where openItem clears it for N25.
    programValues().ReminderFlag = true;
    openWindow(itemName);
}

void TFormMain::openWindow(const QString& itemName)
{
    // Every open child is asked to close first, so only one business window is open at a time.
    CloseChildForms();

    const MenuItem* def = m_menu.item(itemName);
    if (!def || def->does != MenuDoes::OpenWindow || !def->window)
        return;
    // The QPointer goes null when its frame is deleted on close. A frame still visible after
    // CloseChildForms refused to close, and nothing new opens.
    QPointer<QMdiSubWindow>& instance = m_open[itemName];
    if (instance && instance->isVisible())
        return; // it refused to close
    QWidget* w = nullptr;
    // A factory that throws shows the error box through guarded; a factory that returns null opens
    // nothing.
    if (!guarded([&] { w = def->window(); }))
        return;
    if (!w)
        return;
    w->setAttribute(Qt::WA_DeleteOnClose);
    // A normal-size item gets a titled frame with close and minimise buttons. Any other item gets
    // a frameless frame shown maximised.
    QMdiSubWindow* sub = m_mdi->addSubWindow(w, def->normalSize ? Qt::SubWindow | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint
                                                              : Qt::SubWindow | Qt::FramelessWindowHint);
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Closing the inner window closes its frame too.
    connect(w, &QObject::destroyed, sub, [sub] { sub->close(); });
    instance = sub;
    // A frame's state change and a change in the inner window's title both rebuild the main
    // window's caption.
    connect(sub, &QMdiSubWindow::windowStateChanged, this, &TFormMain::showChildCaption);
    connect(w, &QWidget::windowTitleChanged, this, &TFormMain::showChildCaption);
    // These titles are set after the title signal is connected, so the caption picks them up.
    if (itemName == QLatin1String("N28"))
        w->setWindowTitle(QStringLiteral("订单已完结查询"));
    else if (itemName == QLatin1String("N29"))
        w->setWindowTitle(QStringLiteral("订单未完结查询"));
    if (def->normalSize)
        sub->show();
    else
        sub->showMaximized();
}

// A maximised child has no caption bar of its own: its caption joins the
// main window's, as in every MDI program.
void TFormMain::showChildCaption()
{
    const QMdiSubWindow* sub = m_mdi->currentSubWindow();
    // Only a visible, maximised current frame adds its child's title. A child titled X gives
    // "caption - [X]", and no child or an empty title gives the plain caption.
    const QWidget* child = sub && sub->isVisible() && sub->isMaximized() ? sub->widget() : nullptr;
    if (child && !child->windowTitle().isEmpty())
        setWindowTitle(QStringLiteral("%1 - [%2]").arg(m_caption, child->windowTitle()));
    else
        setWindowTitle(m_caption);
}

void TFormMain::openHelp()
{
    // The help file is looked for in the program directory under helpFileName().
    ui().openOrSayWhere(QDir(m_settings.programDir()).filePath(helpFileName()), QStringLiteral("帮助文件"));
}
