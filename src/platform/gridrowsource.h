#pragma once
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <exception>

// The fields of one query, with the types (and decimal places, where the
// database declares them) as the database gave them.
struct GridFields {
    QStringList fields;
    QList<QMetaType> types;
    QList<int> scales;   // NUMERIC(19,4) gives 4; -1 or missing: not declared

    int fieldIndex(const QString& name) const;   // case-insensitive; -1 when missing
    int scale(int field) const { return scales.value(field, -1); }
};

// Where a list grid's rows come from when they arrive a slice at a time: the
// grid reads the first screen at once and the rest from the event loop.
// The grid keeps no database type; the source is the query.
class GridRowSource {
public:
    virtual ~GridRowSource() = default;
    virtual const GridFields& fields() const = 0;
    // Moves to the next row; false after the last. A row that cannot be
    // read throws.
    virtual bool next() = 0;
    // A field of the row next() moved to.
    virtual QVariant value(int field) const = 0;
    // Tells the user that a later slice failed (what next() threw); the
    // grid keeps the rows it has and shows that the list is incomplete.
    virtual void report(std::exception_ptr failure) = 0;
};
