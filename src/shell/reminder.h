#pragma once
#include "platform/notificationpopup.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TFormMain;

// The due-order reminder. Run once by the main window two seconds after the
// login: counts the open orders due within the lead days and, when there is
// at least one, shows the popup in the main window's lower right corner,
// whoever is signed in. A click opens the order-expense list on its
// due-order list for an operator granted that list.
class DueReminder : public QObject {
    Q_OBJECT
public:
    // How many orders are due now; the order side answers it, so the shell
    // needs no order data.
    using DueCount = std::function<int()>;

    // listItem: the menu item of the list the popup opens.
    DueReminder(TFormMain& main, DueCount count, const QString& listItem = QStringLiteral("N25"));

    // What the main window's reminder timer runs. While the program is inside
    // a transaction (an import repainting its window) it waits for the end.
    void run();
    NotificationPopup* popup() const { return m_popup; }

    static QString popupTitle();
    static QString popupText(int count);

private:
    void popupClicked();

    TFormMain& m_main;
    DueCount m_count;
    QString m_listItem;
    QPointer<NotificationPopup> m_popup;
};

// Makes the reminder the main window runs after the login.
void installDueReminder(TFormMain& main, DueReminder::DueCount count);
