#include "common/gridload.h"
#include "data/db.h"
#include "shell/guarded.h"
#include "platform/uiservices.h"
#include <QSqlRecord>

namespace {

class SqlRowSource final : public GridRowSource {
public:
    SqlRowSource(const QSqlDatabase& db, const QString& sql, const SqlBinds& binds) : m_q(db, sql)
    {
        // A forward-only result on PostgreSQL may stream row by row, and
        // another statement on the connection would drop what is left.
        m_q.raw().setForwardOnly(!Db::isPostgres(db));
        for (const auto& [name, value] : binds)
            m_q.bind(name, value);
        m_q.exec();
        m_fields = GridRows::withFields(m_q.raw().record());
        m_select = m_q.raw().isSelect();
    }

    const GridFields& fields() const override { return m_fields; }
    // Every row or an error: a damaged file must not show as a shorter list.
    bool next() override { return m_select && m_q.next(); }
    QVariant value(int field) const override { return m_q.raw().value(field); }

    void report(std::exception_ptr failure) override
    {
        try {
            guarded([&] { std::rethrow_exception(failure); });
        } catch (const std::exception& e) {
            ui().errorBox(QString::fromLocal8Bit(e.what()));
        }
    }

private:
    mutable SqlQuery m_q;
    GridFields m_fields;
    bool m_select = false;
};

} // namespace

std::unique_ptr<GridRowSource> queryRowSource(const QSqlDatabase& db, const QString& sql, const SqlBinds& binds)
{
    return std::make_unique<SqlRowSource>(db, sql, binds);
}

GridRows queryRows(const QSqlDatabase& db, const QString& sql, const SqlBinds& binds)
{
    SqlQuery q(db, sql);
    q.raw().setForwardOnly(true);
    for (const auto& [name, value] : binds)
        q.bind(name, value);
    q.exec();
    GridRows out = GridRows::withFields(q.raw().record());
    if (!q.raw().isSelect())
        return out;
    const int n = int(out.fields.size());
    // Every row or an error: a damaged file must not show as a shorter list.
    while (q.next()) {
        QVariantList row;
        row.reserve(n);
        for (int i = 0; i < n; ++i)
            row << q.raw().value(i);
        out.rows.push_back(std::move(row));
    }
    return out;
}

void loadGrid(ListGrid& grid, const QSqlDatabase& db, const QString& sql, const SqlBinds& binds)
{
    grid.load(queryRowSource(db, sql, binds));
}
