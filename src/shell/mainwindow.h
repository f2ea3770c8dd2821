#pragma once
#include "shell/menutable.h"
#include <QMainWindow>
#include <QPointer>
#include <functional>
#include <map>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolButton;
class TGlobal;
class Tdbhouse;

// The main window: menu, navigation panel, status bar, the login and the
// frame every business window opens in, one at a time.
class TFormMain : public QMainWindow {
    Q_OBJECT
public:
    // menu: the items, their captions and windows; the program's is programMenu().
    TFormMain(TGlobal& settings, Tdbhouse& data, MenuTable menu, QWidget* parent = nullptr);
    ~TFormMain() override;

    static QString title() { return QStringLiteral("Taviro婚庆费用管理软件"); }
    static QString helpFileName() { return QStringLiteral("velnaro-help.html"); }

    // Runs two seconds after a successful login.
    void setReminder(std::function<void()> reminder) { m_reminder = std::move(reminder); }

    QAction* item(const QString& name) const;
    QToolButton* navButton(const QString& name) const;
    QString statusText(int panel) const;
    QMdiArea* mdi() const { return m_mdi; }
    QWidget* currentChild() const;

    // Opens the window of a menu item; fromNavigation adds the rights check.
    void openItem(const QString& itemName, bool fromNavigation = false);
    // Opens it as the reminder's click does: ReminderFlag set, so the
    // order-expense list shows its due-order list.
    void openItemFromReminder(const QString& itemName);
    void CloseChildForms();
    void ApplyMenuRights(const QString& operatorCode);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void buildMenu();
    void buildNavigation();
    void buildStatusBar();
    void showLogin();
    void afterLoginAttempt();
    void disableUnbuilt();
    void openHelp();
    void showChildCaption();
    void openWindow(const QString& itemName);

    TGlobal& m_settings;
    Tdbhouse& m_data;
    MenuTable m_menu;
    QString m_caption;   // without the maximised child's caption
    QMdiArea* m_mdi = nullptr;
    QTimer* loginTimer = nullptr;
    QTimer* reminderTimer = nullptr;
    QLabel* m_panels[5] = {};
    std::map<QString, QAction*> m_items;
    std::map<QString, QToolButton*> m_nav;
    std::map<QString, QPointer<QMdiSubWindow>> m_open; // by menu item
    std::function<void()> m_reminder;
    bool m_shown = false;
};

// Closes a business window from its own button, whether it sits in the
// main window's frame or stands alone.
void closeChildWindow(QWidget* w);
