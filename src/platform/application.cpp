#include "platform/application.h"
#include "platform/uiservices.h"
#include <exception>

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        ui().errorBox(QString::fromUtf8(e.what()));
    } catch (...) {
        ui().errorBox(QStringLiteral("未知错误"));
    }
    return false;
}
