#include "orders/orderlistsource.h"
#include "common/gridload.h"
#include <algorithm>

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
    }

    const GridFields& fields() const override { return m_fields; }

    bool next() override
    {
        if (m_rows->next()) {
            if (++m_read == m_limit)
                m_last = m_rows->value(m_key);
            return true;
        }
        // A page short of its limit was the last one.
        if (m_read < m_limit || m_read == 0)
            return false;
        // Each page a statement: the pages grow to a few times the size
        // asked for, so a long list takes few of them, none of them large.
        open(m_last, m_nextPages);
        m_nextPages = std::min(m_nextPages * 2, m_largestPage);
        return next();
    }

    QVariant value(int field) const override { return m_rows->value(field); }
    void report(std::exception_ptr failure) override { m_rows->report(failure); }

private:
    void open(const QVariant& after, int limit)
    {
        const BoundSql b = m_page(after, limit);
        m_rows = queryRowSource(m_db, b.sql, b.params);
        m_limit = limit;
        m_read = 0;
    }

    QSqlDatabase m_db;
    PageQuery m_page;
    int m_nextPages;
    int m_largestPage;
    std::unique_ptr<GridRowSource> m_rows;
    GridFields m_fields;
    int m_key = -1;
    QVariant m_last;   // the key of the last row of a full page
    int m_limit = 0;
    int m_read = 0;
};

} // namespace

std::unique_ptr<GridRowSource> pagedRowSource(const QSqlDatabase& db, PageQuery page, const QString& keyField,
                                              int firstPage, int nextPages)
{
    return std::make_unique<PagedRowSource>(db, std::move(page), keyField, firstPage, nextPages);
}
