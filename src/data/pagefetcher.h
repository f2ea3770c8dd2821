#pragma once
#include "data/rowsource.h"
#include <array>
#include <condition_variable>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

class SqlRowSource;
struct pg_cancel;

// A page of a list read on the fetcher's thread, for the list to take in.
struct FetchedPage {
    std::unique_ptr<SqlRowSource> rows;
    int limit = 0;      // the rows asked for: fewer were the list's last
    QVariant lastKey;   // of the last row of a full page
};

// The pages of a PostgreSQL list after its first ones, run on a connection
// and thread of their own (a copy of the list's connection) while the list
// takes in the page before: the server and the grid work at once. Until the
// thread's connection is open the list reads its pages itself. Each page
// statement is prepared once (twice: one runs while the list reads the
// other's rows).
//
// The thread runs, runs again and destroys its statements; the list only
// reads the rows of a page whose statement has run, which touches that
// result alone (libpq's rows of it, the driver's conversion of a value).
// A page's statement runs again only once the list has taken the page after
// it, so it is done with that page.
class PageFetcher {
public:
    // Connects at once; the pages grow from nextPages rows to largest. key
    // is the key's field.
    PageFetcher(const QSqlDatabase& db, PageQuery page, int key, int nextPages, int largest);
    // Stops the thread, cancelling a statement under way. The list lets go
    // of the pages it took before.
    ~PageFetcher();
    PageFetcher(const PageFetcher&) = delete;
    PageFetcher& operator=(const PageFetcher&) = delete;

    // The pages go on from the first row after the key `after`, `limit`
    // rows the first of them.
    void startAfter(QVariant after, int limit);
    // The next page, once its statement has run; rethrows what failed on
    // the thread. Without rows while the thread has no connection (yet, or
    // at all): the list reads that page itself and starts the thread after it.
    FetchedPage take();

private:
    void run(const QString& of, const PageQuery& page, int key, int nextPages, int largest);
    using Statements = std::map<QString, std::array<std::shared_ptr<SqlQuery>, 2>>;
    void read(const QSqlDatabase& db, Statements& statements, const PageQuery& page, int key, int nextPages,
              int largest);
    void setRunning(bool running);

    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_connected = false;
    bool m_started = false;
    QVariant m_after;
    int m_limit = 0;
    FetchedPage m_ready;
    std::exception_ptr m_error;
    bool m_stop = false;
    bool m_finished = false;
    pg_cancel* m_cancel = nullptr;   // of the thread's connection
    bool m_running = false;          // a statement runs on it
    std::thread m_thread;
};
