#include "shell/guarded.h"
#include "data/datamodule.h"
#include "platform/uiservices.h"
#include <QCursor>
#include <QDebug>
#include <QGuiApplication>
#include <QList>
#include <functional>

namespace {

QList<QCursor> takeCursors()
{
    QList<QCursor> stack;
    while (const QCursor* c = QGuiApplication::overrideCursor()) {
        stack.prepend(*c);
        QGuiApplication::restoreOverrideCursor();
    }
    return stack;
}

void putBack(const QList<QCursor>& stack)
{
    for (const QCursor& c : stack)
        QGuiApplication::setOverrideCursor(c);
}

// The cursors the failed action left set are dropped; those of an enclosing
// scope are lifted while the box shows and put back after it, so the box is
// never under a wait cursor and the enclosing scope still restores its own.
void showBox(int cursorDepthAtStart, const std::function<void()>& box)
{
    QList<QCursor> stack = takeCursors();
    if (stack.size() > cursorDepthAtStart)
        stack.resize(cursorDepthAtStart);
    box();
    putBack(stack);
}

QString boxText(const QString& text, const QString& detail)
{
    QString out = UiServices::withFullStop(text);
    if (!detail.isEmpty())
        out += QStringLiteral("\n（详细信息：%1）").arg(detail);
    return out;
}

} // namespace

namespace Guard {

int cursorDepth()
{
    if (!QGuiApplication::overrideCursor())
        return 0;
    const QList<QCursor> stack = takeCursors();
    putBack(stack);
    return int(stack.size());
}

namespace {
std::function<void()>& signOutHook()
{
    static std::function<void()> hook;
    return hook;
}
} // namespace

void setSignOut(std::function<void()> signOut)
{
    signOutHook() = std::move(signOut);
}

void failed(const DbError& e, int cursorDepthAtStart)
{
    // By its cause, which a message reworded on the way (an import's) keeps.
    if (e.cause() == DbError::Cause::OperatorDeleted) {
        showBox(cursorDepthAtStart, [&] { ui().show(UiServices::Box::Stop, boxText(e.text(), {})); });
        if (signOutHook())
            signOutHook()();
        return;
    }
    // The statement, never its values: those are bound and may be passwords.
    qWarning().noquote() << QStringLiteral("database error [%1] %2; statement: %3")
                                .arg(e.code().isEmpty() ? QStringLiteral("-") : e.code(),
                                     e.driverText().isEmpty() ? e.text() : e.driverText(),
                                     e.sql().isEmpty() ? QStringLiteral("-") : e.sql());
    QString text = boxText(e.text(), e.detail());
    if (e.isConnectionLost()) {
        Tdbhouse* data = dbhouseIfAny();
        QString why;
        if (data && data->reconnectBusiness(&why)) {
            qWarning().noquote() << QStringLiteral("database connection restored");
            text = QStringLiteral("与数据库的连接曾经中断，现已重新连接。刚才的操作没有完成，请重新操作。");
        } else {
            qWarning().noquote() << QStringLiteral("database reconnect failed: %1").arg(why);
            // The driver's texts (the lost session's and the failed
            // connect's, which may name the server's account) go to the log
            // only; the box gives the reason in our words.
            text = UiServices::withFullStop(QStringLiteral("与数据库的连接已断开，暂时无法重新连接，刚才的操作没有完成。请稍后再试"));
            const QString reason = data ? data->connectReasonForUser() : QString();
            if (!reason.isEmpty())
                text += QLatin1Char('\n') + reason;
        }
    }
    showBox(cursorDepthAtStart, [&] { ui().show(UiServices::Box::Stop, text); });
}

void report(std::exception_ptr failure)
{
    try {
        guarded([&] { std::rethrow_exception(failure); });
    } catch (const std::exception& e) {
        ui().errorBox(QString::fromLocal8Bit(e.what()));
    }
}

void failed(const WorkbookError& e, int cursorDepthAtStart)
{
    qWarning().noquote() << QStringLiteral("workbook error: %1").arg(e.reason());
    showBox(cursorDepthAtStart, [&] { ui().errorBox(e.text()); });
}

void failed(const ConversionError& e, int cursorDepthAtStart)
{
    showBox(cursorDepthAtStart, [&] { ui().errorBox(e.message()); });
}

} // namespace Guard
