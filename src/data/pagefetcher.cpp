#include "data/pagefetcher.h"
#include "data/sqlrowsource.h"
#include <QSqlDriver>
#include <libpq-fe.h>
#include <algorithm>
#include <array>
#include <atomic>
#include <map>

namespace {

std::atomic<int> g_copies{0};

// What cancels a statement of db's from another thread; null when db is no libpq connection.
pg_cancel* cancelOf(const QSqlDatabase& db)
{
    const QVariant handle = db.driver()->handle();
    if (qstrcmp(handle.typeName(), "PGconn*") != 0)
        return nullptr;
    return PQgetCancel(*static_cast<PGconn* const*>(handle.data()));
}

} // namespace

PageFetcher::PageFetcher(const QSqlDatabase& db, PageQuery page, int key, int nextPages, int largest)
    : m_thread([this, of = db.connectionName(), page = std::move(page), key, nextPages, largest] {
          run(of, page, key, nextPages, largest);
      })
{
}

PageFetcher::~PageFetcher()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stop = true;
        if (m_cancel && m_running) {
            char error[256];
            PQcancel(m_cancel, error, sizeof error);
        }
        m_changed.notify_all();
    }
    m_thread.join();
}

void PageFetcher::startAfter(QVariant after, int limit)
{
    const std::lock_guard lock(m_mutex);
    m_after = std::move(after);
    m_limit = limit;
    m_started = true;
    m_changed.notify_all();
}

FetchedPage PageFetcher::take()
{
    std::unique_lock lock(m_mutex);
    if (!m_ready.rows && !m_connected && !m_error) {
        m_started = false;   // the list reads this page itself
        return {};
    }
    m_changed.wait(lock, [this] { return m_ready.rows || m_error || m_finished; });
    if (m_ready.rows) {
        FetchedPage page = std::move(m_ready);
        m_ready = {};
        m_changed.notify_all();
        return page;
    }
    if (m_error)
        std::rethrow_exception(m_error);
    return {};
}

void PageFetcher::run(const QString& of, const PageQuery& page, int key, int nextPages, int largest)
{
    const QString name = QStringLiteral("velnaro-pages-%1").arg(++g_copies);
    {
        QSqlDatabase db;
        // Two statements of each text, by turns: one runs while the list
        // reads the rows of the other. Destroyed here, on the connection's
        // thread, once the list has let go of its pages.
        Statements statements;
        try {
            db = Db::openPostgresCopy(of, name);
        } catch (const DbError&) {
            // No second connection (the server's limit, say): the list reads on its own.
        }
        if (db.isOpen()) {
            {
                const std::lock_guard lock(m_mutex);
                m_cancel = cancelOf(db);
            }
            try {
                read(db, statements, page, key, nextPages, largest);
            } catch (...) {
                // A statement cancelled on the way out is no failure.
                const std::lock_guard lock(m_mutex);
                if (!m_stop)
                    m_error = std::current_exception();
            }
        }
        std::unique_lock lock(m_mutex);
        m_connected = false;
        m_finished = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_stop; });
        m_ready = {};
        PQfreeCancel(m_cancel);
        m_cancel = nullptr;
    }
    QSqlDatabase::removeDatabase(name);
}

void PageFetcher::read(const QSqlDatabase& db, Statements& statements, const PageQuery& page, int key, int nextPages,
                       int largest)
{
    const auto statement = [&](const QString& sql, int turn) {
        std::shared_ptr<SqlQuery>& q = statements[sql][size_t(turn)];
        if (!q)
            q = listStatement(db, sql);
        return q;
    };
    // Prepared before the list needs them, while it reads on its own.
    const QVariant anyKey(QStringLiteral(" "));
    for (int limit = nextPages;; limit = std::min(limit * 2, largest)) {
        setRunning(true);
        statement(page(anyKey, limit).sql, 0)->prepare();
        setRunning(false);
        if (limit >= largest)
            break;
    }
    QVariant after;
    int limit = 0;
    {
        std::unique_lock lock(m_mutex);
        m_connected = true;
        m_changed.notify_all();
        m_changed.wait(lock, [this] { return m_started || m_stop; });
        after = m_after;
        limit = m_limit;
    }
    for (int turn = 0;; turn = 1 - turn) {
        {
            // The list has taken the page before, so it is done with this turn's.
            std::unique_lock lock(m_mutex);
            m_changed.wait(lock, [this] { return !m_ready.rows || m_stop; });
            if (m_stop)
                return;
            m_running = true;
        }
        const BoundSql b = page(after, limit);
        FetchedPage fetched;
        try {
            fetched.rows = std::make_unique<SqlRowSource>(statement(b.sql, turn), b.params);
        } catch (...) {
            setRunning(false);
            throw;
        }
        setRunning(false);
        fetched.limit = limit;
        const int rows = fetched.rows->size();
        if (rows == limit)
            fetched.lastKey = fetched.rows->lastValue(key);
        after = fetched.lastKey;
        {
            const std::lock_guard lock(m_mutex);
            m_ready = std::move(fetched);
            m_changed.notify_all();
        }
        if (rows < limit)
            return;
        limit = std::min(limit * 2, largest);
    }
}

void PageFetcher::setRunning(bool running)
{
    const std::lock_guard lock(m_mutex);
    m_running = running;
}
