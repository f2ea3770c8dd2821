#pragma once
#include <QByteArrayView>
#include <QList>
#include <QMetaType>
#include <QStringList>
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

    // The driver's own text of a field of the row (PostgreSQL's UTF-8,
    // dates in ISO form), when the source has it: the grid keeps the text
    // and converts it when it is shown. False when the source has no such
    // text (the grid then takes value()); *null tells a NULL.
    virtual bool text(int field, QByteArrayView* text, bool* null) const
    {
        Q_UNUSED(field) Q_UNUSED(text) Q_UNUSED(null)
        return false;
    }
};

// A list's rows read anew each time it is called (its statement run again
// on its connection): a list read again as it last ran.
using RowQuery = std::function<std::unique_ptr<GridRowSource>()>;
