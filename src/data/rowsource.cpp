#include "data/rowsource.h"
#include "data/pgtext.h"
#include <QSqlField>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>
#include <algorithm>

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

class SqlRowSource final : public GridRowSource {
public:
    SqlRowSource(const QSqlDatabase& db, const BoundSql& statement) : m_q(db, statement.sql)
    {
        // A forward-only result on PostgreSQL may stream row by row, and
        // another statement on the connection would drop what is left.
        const bool postgres = Db::isPostgres(db);
        m_q.raw().setForwardOnly(!postgres);
        for (const auto& [name, value] : statement.params)
            m_q.bind(name, value);
        m_q.exec();
        m_fields = fieldsOf(m_q.raw().record());
        m_select = m_q.raw().isSelect();
        // The whole result is the driver's: its texts are decoded here,
        // without a QVariant (and a date parsed) per cell.
        if (postgres && m_select)
            m_pg = Db::postgresResult(m_q.raw().result());
        if (m_pg) {
            const bool exact = m_q.raw().numericalPrecisionPolicy() == QSql::HighPrecision;
            for (int f = 0; f < m_fields.fields.size(); ++f)
                m_decode.push_back({PgText::fieldOf(m_fields.types.value(f), PQftype(m_pg, f), exact),
                                    m_fields.scale(f), m_fields.types.value(f)});
        }
    }

    const GridFields& fields() const override { return m_fields; }
    // Every row or an error: a damaged file must not show as a shorter list.
    bool next() override
    {
        if (!m_select || !m_q.next())
            return false;
        m_row = m_q.raw().at();
        return true;
    }
    QVariant value(int field) const override { return m_q.value(field); }

    SourceCell cell(int field) override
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

private:
    struct Decode {
        PgText::Field field;
        int scale;
        QMetaType type;
    };

    mutable SqlQuery m_q;
    GridFields m_fields;
    bool m_select = false;
    const PGresult* m_pg = nullptr;
    int m_row = -1;
    std::vector<Decode> m_decode;
    PgText::CellReader m_reader;
};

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
    SourceCell cell(int field) override { return m_rows->cell(field); }

private:
    void open(const QVariant& after, int limit)
    {
        m_rows = queryRowSource(m_db, m_page(after, limit));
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

std::unique_ptr<GridRowSource> queryRowSource(const QSqlDatabase& db, const BoundSql& statement)
{
    return std::make_unique<SqlRowSource>(db, statement);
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
