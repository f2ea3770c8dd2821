#pragma once
#include "platform/base/gridrowsource.h"
#include <QDateTime>
#include <QMetaType>
#include <QStringView>
#include <QVariant>
#include <memory>
#include <type_traits>
#include <vector>

// A wall-clock time as the grid keeps it: milliseconds from the start of the
// Julian day count, no zone.
namespace WallClock {
inline constexpr qint64 dayMs = 86400000;

inline QDate date(qint64 ms) { return QDate::fromJulianDay(ms / dayMs); }
inline QTime time(qint64 ms) { return QTime::fromMSecsSinceStartOfDay(int(ms % dayMs)); }

// "yyyy-MM-dd HH:mm:ss", or with dateAlone "yyyy-MM-dd" too, of a real date
// and time from the year minYear on; false for any other text. View is
// QByteArrayView (the driver's text) or QStringView (a stored cell).
template <class View> bool parse(View s, bool dateAlone, int minYear, qint64* ms)
{
    const auto unit = [&](qsizetype i) -> char16_t {
        if constexpr (std::is_same_v<View, QByteArrayView>)
            return char16_t(uchar(s[i]));
        else
            return s[i].unicode();
    };
    const auto digits = [&](qsizetype at, int n) {
        int v = 0;
        for (qsizetype i = at; i < at + n; ++i) {
            const char16_t c = unit(i);
            if (c < u'0' || c > u'9')
                return -1;
            v = v * 10 + (c - u'0');
        }
        return v;
    };
    const bool withTime = s.size() == 19;
    if (!(withTime || (dateAlone && s.size() == 10)) || unit(4) != u'-' || unit(7) != u'-')
        return false;
    const int y = digits(0, 4), mo = digits(5, 2), d = digits(8, 2);
    int h = 0, mi = 0, sec = 0;
    if (withTime) {
        if (unit(10) != u' ' || unit(13) != u':' || unit(16) != u':')
            return false;
        h = digits(11, 2), mi = digits(14, 2), sec = digits(17, 2);
    }
    if (y < minYear || mo < 0 || d < 0 || h < 0 || mi < 0 || sec < 0)
        return false;
    const QDate date(y, mo, d);
    const QTime time(h, mi, sec);
    if (!date.isValid() || !time.isValid())
        return false;
    *ms = date.toJulianDay() * dayMs + time.msecsSinceStartOfDay();
    return true;
}
} // namespace WallClock

// One field's cells, kept by the kind of value the driver gives: integers and
// doubles as numbers, PostgreSQL's decimal text as a scaled integer, text in
// shared blocks, the driver's date texts as the wall-clock time they name,
// anything else (a column of mixed types) as QVariant. value() gives back
// exactly the QVariant that was appended, or that the driver would have
// made of the text appended: a cell is converted when it is shown.
class FieldCells {
public:
    enum class Kind { None, Integer, Real, Decimal, Text, DateTime, WallClock, Variant };

    FieldCells(QMetaType declared, int scale) : m_declared(declared), m_scale(scale) {}

    Kind kind() const { return m_kind; }
    int scale() const { return m_scale; }
    QMetaType declared() const { return m_declared; }
    bool isNull(size_t r) const
    {
        return m_kind == Kind::Variant ? m_vars[r].isNull() : r < m_nulls.size() && m_nulls[r];
    }
    qint64 integer(size_t r) const { return m_ints[r]; }        // Integer; Decimal in units of its scale; WallClock in ms
    double real(size_t r) const { return m_reals[r]; }          // Real
    QStringView text(size_t r) const                             // Text
    {
        const TextRef& t = m_texts[r];
        return QStringView(m_blocks[t.block].chars.get() + t.offset, qsizetype(t.length));
    }
    const QDateTime& dateTime(size_t r) const { return m_dates[r]; }   // DateTime

    // Of a cell that is not NULL, as ValueConv::toNumber reads its value.
    double number(size_t r, bool* ok) const;
    QVariant value(size_t r) const;
    void append(const QVariant& v);
    // A cell that is not NULL from the driver's own text (GridRowSource::text),
    // kept as the kind the field's declared type gives. False when the text
    // is no such value or the column keeps another kind: the caller then
    // appends the driver's value.
    bool appendText(QByteArrayView text);

private:
    struct TextRef {
        quint32 block, offset, length;
    };
    // Texts are written into blocks that never move, so views into them stay good.
    struct TextBlock {
        std::unique_ptr<char16_t[]> chars;
        qsizetype size = 0, capacity = 0;
    };
    static constexpr qsizetype kBlockChars = 1 << 18;

    void choose(const QVariant& v);
    void begin(Kind kind, QMetaType type);
    void placeholder();
    bool store(const QVariant& v);
    bool storeText(QStringView t);
    bool storeUtf8(QByteArrayView t);
    char16_t* textRoom(qsizetype size);
    void keepText(qsizetype length);
    bool toReals();
    void toVariants();

    QMetaType m_declared;
    int m_scale = -1;
    Kind m_kind = Kind::None;
    QMetaType m_type;           // what the values that are not NULL come as
    QMetaType m_nullType;       // what NULLs come as
    bool m_haveNullType = false;
    size_t m_size = 0;
    std::vector<bool> m_nulls;  // up to the last NULL
    std::vector<qint64> m_ints;
    std::vector<double> m_reals;
    std::vector<bool> m_realInt;   // Real: the cell came as an integer (up to the last such)
    std::vector<TextRef> m_texts;
    std::vector<QDateTime> m_dates;
    std::vector<TextBlock> m_blocks;
    std::vector<QVariant> m_vars;
};

// The rows a model holds, a column of cells per field of the query.
class GridStore {
public:
    explicit GridStore(const GridFields& fields);
    void append(const GridRowSource& source);
    void append(const QVariantList& row);
    QVariant value(size_t row, int field) const { return cells[size_t(field)].value(row); }

    std::vector<FieldCells> cells;
    size_t rows = 0;
};
