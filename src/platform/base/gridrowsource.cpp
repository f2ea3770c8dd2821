/*
 * Looks up fields by name and turns a grid cell back into the QVariant its driver would have
 * given.
 */
#include "platform/base/gridrowsource.h"
#include "platform/base/moneysum.h"
#include "platform/base/wallclock.h"
#include <QDateTime>

int GridFields::fieldIndex(const QString& name) const
{
    // When two names differ only by case, the first one wins.
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant SourceCell::value() const
{
    switch (kind) {
    case Kind::Integer:
        if (type.id() == QMetaType::Int)
            return QVariant(int(integer));
        // An unsigned type holds no negative number.
        if (type.id() == QMetaType::ULongLong && integer >= 0)
            return QVariant(qulonglong(integer));
        return QVariant(qlonglong(integer));
    case Kind::Decimal: {
        // Every decimal of its scale, as the database writes it.
        char buf[64];
        // writeDecimal is given the buffer's end, and the characters it reports are taken from
        // just before that end.
        const int size = writeDecimal(buf + sizeof buf, integer, scale);
        return QVariant(QString::fromLatin1(buf + sizeof buf - size, size));
    }
    case Kind::Text: return QVariant(text.toString());
    case Kind::WallClock: return QVariant(QDateTime(WallClock::date(integer), WallClock::time(integer)));
    case Kind::Variant: return *variant;
    case Kind::Null: break;
    }
    // A Null cell keeps its type and becomes a null QVariant of that type.
    return QVariant(type);
}
