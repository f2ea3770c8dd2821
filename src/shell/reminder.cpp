#include "shell/reminder.h"
#include "data/datamodule.h"
#include "data/busywait.h"
#include "data/grants.h"
#include "data/settings.h"
#include "platform/uiservices.h"
#include "shell/guarded.h"
#include "shell/mainwindow.h"
#include "platform/notificationpopup.h"
#include <QTimer>

namespace {
// How long the reminder waits before it looks again whether a transaction ended.
constexpr int kRetryMs = 500;
}

DueReminder::DueReminder(TFormMain& main, DueCount count, const QString& listItem)
    : QObject(&main), m_main(main), m_count(std::move(count)), m_listItem(listItem)
{
}

QString DueReminder::popupTitle()
{
    return QStringLiteral("到期提示(婚庆订单)");
}

QString DueReminder::popupText(int count)
{
    return QStringLiteral("到期提示:有%1条记录未处理请点击进入\r\n\r\n").arg(count);
}

void DueReminder::run()
{
    // A popup (and its click, which closes every window) must not land in
    // the middle of work that holds a transaction open.
    if (Db::openTransactions() > 0) {
        QTimer::singleShot(kRetryMs, this, &DueReminder::run);
        return;
    }
    int count = 0;
    if (!guarded([&] {
            count = m_count();
        }))
        return;
    if (count == 0)
        return;
    auto* popup = new NotificationPopup(&m_main);
    popup->setTitle(popupTitle());
    popup->setText(popupText(count));
    connect(popup, &NotificationPopup::clicked, this, &DueReminder::popupClicked);
    m_popup = popup;
    popup->popUp(260, 150, 2);
}

void DueReminder::popupClicked()
{
    // Everyone is told of the due orders; the list that shows them with
    // their lines and sums stays with the operators granted it.
    bool granted = false;
    if (!guarded([&] {
            granted = Grants::isGranted(dbhouse().business(), programValues().OperatorCode, m_listItem);
        }))
        return;
    if (!granted) {
        ui().message(QStringLiteral("您没有此操作权限"));
        return;
    }
    m_main.openItemFromReminder(m_listItem);
}

void installDueReminder(TFormMain& main, DueReminder::DueCount count)
{
    auto* reminder = new DueReminder(main, std::move(count));
    main.setReminder([reminder] { reminder->run(); });
}
