#pragma once
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QStringView>
#include <QVariant>
#include <functional>
#include <memory>

// The fields of one query, with the types (and decimal places, where the
// database declares them) as the database gave them.
struct GridFields {
    QStringList fields;
    QList<QMetaType> types;
    QList<int> scales;   // NUMERIC(19,4) gives 4; -1 or missing: not declared

    int fieldIndex(const QString& name) const;   // case-insensitive; -1 when missing
    int scale(int field) const { return scales.value(field, -1); }
};

// One field of a row as its source read it, for the grid to keep as it is:
// a whole number, a decimal of a given scale, text or a wall-clock time
// (the source decodes its driver's own form), or the driver's QVariant for
// anything else. A cell that views text or a value is good until its source
// is asked for another cell or row.
struct SourceCell {
    enum class Kind : quint8 { Null, Integer, Decimal, Text, WallClock, Variant };
    Kind kind = Kind::Null;
    qint8 scale = 0;      // Decimal: integer counts units of 10^-scale, 0 to 18
    QMetaType type;       // Null, Integer: the type of the value it stands for
    qint64 integer = 0;   // Integer; Decimal's units; WallClock's ms (WallClock::)
    QStringView text;     // Text
    const QVariant* variant = nullptr;   // Variant

    static SourceCell null(QMetaType type) { return with(Kind::Null, type, 0); }
    // The value it stands for has the given type (int, qlonglong or
    // qulonglong); a negative number in an unsigned type stands for a qlonglong.
    static SourceCell number(qint64 v, QMetaType type) { return with(Kind::Integer, type, v); }
    static SourceCell decimal(qint64 units, int scale)
    {
        SourceCell c = with(Kind::Decimal, {}, units);
        c.scale = qint8(scale);
        return c;
    }
    static SourceCell ofText(QStringView t)
    {
        SourceCell c = with(Kind::Text, {}, 0);
        c.text = t;
        return c;
    }
    static SourceCell wallClock(qint64 ms) { return with(Kind::WallClock, {}, ms); }
    static SourceCell of(const QVariant& v)
    {
        SourceCell c = with(Kind::Variant, {}, 0);
        c.variant = &v;
        return c;
    }

    // The value it stands for, as its driver would give it.
    QVariant value() const;

private:
    static SourceCell with(Kind kind, QMetaType type, qint64 integer)
    {
        SourceCell c;
        c.kind = kind;
        c.type = type;
        c.integer = integer;
        return c;
    }
};

// Where a list grid's rows come from: the grid reads the first screen at
// once and the rest from the event loop. The data libraries make them (a
// statement, its binds and its connection inside); the grid keeps no
// database type and converts a cell only when it shows, sorts, finds, sums
// or exports it.
class GridRowSource {
public:
    virtual ~GridRowSource() = default;
    virtual const GridFields& fields() const = 0;
    // Moves to the next row; false after the last. A row that cannot be
    // read throws.
    virtual bool next() = 0;
    // A field of the row next() moved to, as the driver converts it.
    virtual QVariant value(int field) const = 0;

    // A field of the row for the grid to keep; by default value()'s. A
    // source that reads its driver's own text hands numbers, decimals, text
    // and dates over decoded.
    virtual SourceCell cell(int field)
    {
        m_value = value(field);
        return SourceCell::of(m_value);
    }

private:
    QVariant m_value;   // what the last default cell views
};

// A list's rows read anew each time it is called (its statement run again
// on its connection): a list read again as it last ran.
using RowQuery = std::function<std::unique_ptr<GridRowSource>()>;
