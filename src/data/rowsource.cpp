#include "data/rowsource.h"
#include "data/pagefetcher.h"
#include "data/sqlrowsource.h"
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>
#include <algorithm>
#include <map>

namespace {

// The fields of a query's record, with their types and declared decimals.
GridFields fieldsOf(const QSqlRecord& record)
{
    GridFields out;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        out.fields << f.name();
        out.types << f.metaType();
        out.scales << (f.precision() >= 0 ? f.precision() : -1);
    }
    return out;
}

} // namespace

std::shared_ptr<SqlQuery> listStatement(const QSqlDatabase& db, const QString& sql)
{
    auto q = std::make_shared<SqlQuery>(db, sql);
    q->raw().setForwardOnly(!Db::isPostgres(db));
    return q;
}

SqlRowSource::SqlRowSource(std::shared_ptr<SqlQuery> statement, const SqlBinds& binds) : m_q(std::move(statement))
{
    for (const auto& [name, value] : binds)
        m_q->bind(name, value);
    m_q->exec();
    QSqlQuery& q = m_q->raw();
    m_fields = fieldsOf(q.record());
    m_select = q.isSelect();
    // The whole result is the driver's: its texts are decoded here,
    // without a QVariant (and a date parsed) per cell.
    if (m_select)
        m_pg = Db::postgresResult(q.result());
    if (m_pg) {
        const bool exact = q.numericalPrecisionPolicy() == QSql::HighPrecision;
        for (int f = 0; f < m_fields.fields.size(); ++f)
            m_decode.push_back({PgText::fieldOf(m_fields.types.value(f), PQftype(m_pg, f), exact), m_fields.scale(f),
                                m_fields.types.value(f)});
    }
}

// Every row or an error: a damaged file must not show as a shorter list.
bool SqlRowSource::next()
{
    if (!m_select || !m_q->next())
        return false;
    m_row = m_q->raw().at();
    return true;
}

SourceCell SqlRowSource::cell(int field)
{
    if (!m_pg || m_decode[size_t(field)].field == PgText::Field::Driver)
        return GridRowSource::cell(field);
    const Decode& d = m_decode[size_t(field)];
    // A NULL is an empty text that says so.
    const int length = PQgetlength(m_pg, m_row, field);
    if (length == 0 && PQgetisnull(m_pg, m_row, field))
        return SourceCell::null(d.type);
    SourceCell c;
    if (m_reader.read(d.field, QByteArrayView(PQgetvalue(m_pg, m_row, field), length), d.type, d.scale, &c))
        return c;
    return GridRowSource::cell(field);
}

int SqlRowSource::size() const
{
    return m_pg ? PQntuples(m_pg) : -1;
}

QVariant SqlRowSource::lastValue(int field)
{
    QSqlQuery& q = m_q->raw();
    const int at = q.at();
    if (!q.last())
        return {};
    const QVariant v = m_q->value(field);
    q.seek(at);
    return v;
}

namespace {

class PagedRowSource final : public GridRowSource {
public:
    PagedRowSource(const QSqlDatabase& db, PageQuery page, const QString& keyField, int firstPage, int nextPages)
        : m_db(db), m_page(std::move(page)), m_nextPages(nextPages), m_largestPage(nextPages * 2)
    {
        open(QVariant(), firstPage);
        m_fields = m_rows->fields();
        m_key = m_fields.fieldIndex(keyField);
        if (m_key < 0)
            throw DbError(QStringLiteral("列表缺少关键字段 %1").arg(keyField));
        // On PostgreSQL the pages after the first are run on a connection of
        // their own while the list takes in the page before. Not inside a
        // transaction: another connection would not see its writes.
        if (m_rows->size() == firstPage && Db::isPostgres(db) && Db::outsideTransaction(db)) {
            m_fetcher = std::make_unique<PageFetcher>(db, m_page, m_key, m_nextPages, m_largestPage);
            startFetcher();
        }
    }

    const GridFields& fields() const override { return m_fields; }

    bool next() override
    {
        if (m_rows->next()) {
            if (++m_read == m_limit && !m_fetcher)
                m_last = m_rows->value(m_key);
            return true;
        }
        // A page short of its limit was the last one.
        if (m_read < m_limit || m_read == 0)
            return false;
        if (m_fetcher) {
            FetchedPage page = m_fetcher->take();
            if (page.rows) {
                m_rows = std::move(page.rows);
                m_limit = page.limit;
                m_read = 0;
                return next();
            }
        }
        // Each page a statement: the pages grow to a few times the size
        // asked for, so a long list takes few of them, none of them large.
        open(m_last, m_nextPages);
        m_nextPages = std::min(m_nextPages * 2, m_largestPage);
        if (m_fetcher)
            startFetcher();
        return next();
    }

    QVariant value(int field) const override { return m_rows->value(field); }
    SourceCell cell(int field) override { return m_rows->cell(field); }

private:
    void open(const QVariant& after, int limit)
    {
        const BoundSql b = m_page(after, limit);
        // Prepared once for the list: the pages after the first share their text.
        std::shared_ptr<SqlQuery>& statement = m_statements[b.sql];
        if (!statement)
            statement = listStatement(m_db, b.sql);
        m_rows.reset();
        m_rows = std::make_unique<SqlRowSource>(statement, b.params);
        m_limit = limit;
        m_read = 0;
    }

    // The fetcher goes on after a full page just run here, while the list takes it in.
    void startFetcher()
    {
        if (m_rows->size() != m_limit)
            return;
        m_last = m_rows->lastValue(m_key);
        m_fetcher->startAfter(m_last, m_nextPages);
    }

    QSqlDatabase m_db;
    PageQuery m_page;
    int m_nextPages;
    int m_largestPage;
    std::map<QString, std::shared_ptr<SqlQuery>> m_statements;
    // Before the rows: a page of the fetcher's is let go before the fetcher ends.
    std::unique_ptr<PageFetcher> m_fetcher;
    std::unique_ptr<SqlRowSource> m_rows;
    GridFields m_fields;
    int m_key = -1;
    QVariant m_last;   // the key of the last row of a full page read here
    int m_limit = 0;
    int m_read = 0;
};

} // namespace

std::unique_ptr<GridRowSource> queryRowSource(const QSqlDatabase& db, const BoundSql& statement)
{
    return std::make_unique<SqlRowSource>(listStatement(db, statement.sql), statement.params);
}

RowQuery rowQuery(const QSqlDatabase& db, BoundSql statement)
{
    return [db, statement = std::move(statement)] { return queryRowSource(db, statement); };
}

std::unique_ptr<GridRowSource> pagedRowSource(const QSqlDatabase& db, PageQuery page, const QString& keyField,
                                              int firstPage, int nextPages)
{
    return std::make_unique<PagedRowSource>(db, std::move(page), keyField, firstPage, nextPages);
}
