#pragma once
#include "platform/notificationpopup.h"
#include <QObject>
#include <QPointer>
#include <QString>
#include <functional>

class TFormMain;

// The due-order reminder. Run once by the main window two seconds after the
// login: counts the open orders due within the lead days and, when there is
// at least one and the operator may open the order-expense list, shows the
// popup in the main window's lower right corner. A click opens that list on
// its due-order list, after checking the grant again.
class DueReminder : public QObject {
    Q_OBJECT
public:
    // How many orders are due now for the operator who may open listItem
    // (0 without the grant); the order side answers it, so the shell needs
    // no order data.
    using DueCount = std::function<int(const QString& operatorCode, const QString& listItem)>;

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
