#pragma once
#include "platform/base/gridrowsource.h"
#include <QByteArrayView>
#include <QString>
#include <vector>

// The text form of PostgreSQL's values as libpq hands over a result,
// decoded straight into what the list grid keeps (SourceCell). Each gives
// false (or -1) for a text of any other form; the caller then takes the
// driver's own conversion of it.
namespace PgText {

// An integer: an optional minus and digits, within qint64.
bool integer(QByteArrayView s, qint64* out);
// A NUMERIC of the given scale (0 to 18): exactly that many decimals, at
// most 18 digits in all, in units of 10^-scale.
bool decimal(QByteArrayView s, int scale, qint64* units);
// A timestamp without time zone in the ISO form of whole seconds, as
// WallClock's milliseconds.
bool timestamp(QByteArrayView s, qint64* ms);
// Well-formed UTF-8 of ordinary characters into UTF-16 at out (room for
// s.size() units), the units written; -1 for anything else (a malformed
// sequence, a noncharacter, a U+FEFF), which TextBytes::fromUtf8 decodes.
qsizetype utf16(QByteArrayView s, char16_t* out);

// How a field's texts are read: decoded here, or left to the driver.
enum class Field : quint8 { Driver, Int, BigInt, Decimal, Timestamp, Text };
// By the type the driver declares and PostgreSQL's type (its oid): integers,
// text, timestamps without a zone and, where the driver hands them over as
// text (exactDecimals), NUMERICs.
Field fieldOf(QMetaType declared, unsigned typeOid, bool exactDecimals);

// Texts of a result into the grid's cells, with room for the last text.
class CellReader {
public:
    // A field's text, not NULL, as the cell the driver's value stands for
    // (declared and scale as the driver gives them); false when it is the
    // driver's to convert. A text cell is good until the next read.
    bool read(Field field, QByteArrayView text, QMetaType declared, int scale, SourceCell* cell);

private:
    std::vector<char16_t> m_utf16;
    QString m_other;
};

} // namespace PgText
