#include "data/busywait.h"
#include "data/dberror.h"
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QThread>
#include <algorithm>
#include <atomic>

namespace Db {

namespace {
std::atomic<int> g_openTransactions{0};
}

int openTransactions()
{
    return g_openTransactions.load();
}

OpenTransactionMark::OpenTransactionMark()
{
    ++g_openTransactions;
}

OpenTransactionMark::~OpenTransactionMark()
{
    --g_openTransactions;
}

namespace {
BusyWait g_busyWait;
std::function<void(bool)> g_busyNotice;
} // namespace

void setBusyWait(const BusyWait& wait)
{
    g_busyWait = wait;
}

void setBusyNotice(std::function<void(bool waiting)> notice)
{
    g_busyNotice = std::move(notice);
}

void retryWhileBusy(const std::function<void()>& attempt)
{
    QElapsedTimer waited;
    waited.start();
    bool told = false;
    // The notice is the window's: a wait on another thread says nothing.
    const bool mayTell = QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
    const auto tell = [&](bool waiting) {
        if (g_busyNotice && mayTell && told != waiting) {
            told = waiting;
            g_busyNotice(waiting);
        }
    };
    // Short pauses with some chance in them, so the programs waiting for
    // one lock do not all come back at the same moment.
    int pauseMs = 10;
    for (;;) {
        try {
            attempt();
            tell(false);
            return;
        } catch (const DbError& e) {
            if (!e.isBusy() || waited.elapsed() >= g_busyWait.giveUpAfterMs) {
                tell(false);
                throw;
            }
        }
        if (waited.elapsed() >= g_busyWait.noticeAfterMs)
            tell(true);
        QThread::msleep(ulong(pauseMs + int(QRandomGenerator::global()->bounded(pauseMs))));
        pauseMs = std::min(pauseMs * 2, 200);
    }
}

} // namespace Db
