#pragma once
#include "data/db.h"
#include "data/pgtext.h"
#include "platform/base/gridrowsource.h"
#include <memory>
#include <vector>

struct pg_result;

// A statement that runs again with new values (a list's pages): prepared at
// its first run, on its connection. Forward-only but on PostgreSQL, whose
// forward-only result may stream row by row and would lose what is left to
// the connection's next statement.
std::shared_ptr<SqlQuery> listStatement(const QSqlDatabase& db, const QString& sql);

// A statement's rows, run at once (throws DbError). On PostgreSQL the whole
// result is here and its texts are decoded into cells; on SQLite the rows
// are read as they are asked for. A row that cannot be read throws from
// next().
class SqlRowSource final : public GridRowSource {
public:
    SqlRowSource(std::shared_ptr<SqlQuery> statement, const SqlBinds& binds);

    const GridFields& fields() const override { return m_fields; }
    bool next() override;
    QVariant value(int field) const override { return m_q->value(field); }
    SourceCell cell(int field) override;

    // The rows of a whole result (PostgreSQL); -1 when they are not known.
    int size() const;
    // The value of a field of the last row of a whole result, the current
    // row left as it was; null when there is no row.
    QVariant lastValue(int field);

private:
    struct Decode {
        PgText::Field field;
        int scale;
        QMetaType type;
    };

    std::shared_ptr<SqlQuery> m_q;
    GridFields m_fields;
    bool m_select = false;
    const pg_result* m_pg = nullptr;
    int m_row = -1;
    std::vector<Decode> m_decode;
    PgText::CellReader m_reader;
};
