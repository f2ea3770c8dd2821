#pragma once
#include "platform/base/gridrowsource.h"
#include "platform/base/wallclock.h"
#include <QDateTime>
#include <QMetaType>
#include <QStringView>
#include <QVariant>
#include <bit>
#include <memory>
#include <utility>
#include <vector>

// A column's values in chunks that never move, each twice the one before:
// appending copies nothing already stored, so a long list takes rows in at
// the same cost a row whatever its length, and a short one stays small.
template <typename T>
class ChunkedColumn {
public:
    size_t size() const { return m_size; }
    const T& operator[](size_t i) const
    {
        const auto [c, o] = place(i);
        return m_chunks[c][o];
    }
    void push_back(T v)
    {
        const auto [c, o] = place(m_size);
        if (c == m_chunks.size())
            m_chunks.push_back(std::unique_ptr<T[]>(new T[kFirst << c]));
        m_chunks[c][o] = std::move(v);
        ++m_size;
    }
    template <typename... A>
    void emplace_back(A&&... args) { push_back(T(std::forward<A>(args)...)); }

private:
    static constexpr unsigned kFirstBits = 6;
    static constexpr size_t kFirst = size_t(1) << kFirstBits;
    // Chunk c holds rows kFirst·(2^c − 1) up to kFirst·(2^(c+1) − 1).
    static std::pair<size_t, size_t> place(size_t i)
    {
        const size_t j = i + kFirst;
        const size_t c = size_t(std::bit_width(j)) - kFirstBits - 1;
        return {c, j - (kFirst << c)};
    }

    std::vector<std::unique_ptr<T[]>> m_chunks;
    size_t m_size = 0;
};

// One field's cells, kept by the kind of value they are: integers and
// doubles as numbers, decimals as scaled integers, text in shared blocks,
// wall-clock times as their milliseconds, anything else (a column of mixed
// types) as QVariant. value() gives back exactly the QVariant that was
// appended, or that the cell appended stands for: a cell is converted when
// it is shown.
class FieldCells {
public:
    enum class Kind { None, Integer, Real, Decimal, Text, DateTime, WallClock, Variant };

    Kind kind() const { return m_kind; }
    int scale() const { return m_scale; }   // Decimal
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
    void append(const SourceCell& c);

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

    void appendNull(QMetaType type);
    void choose(const QVariant& v);
    void begin(Kind kind, QMetaType type);
    void placeholder();
    bool store(const QVariant& v);
    bool storeText(QStringView t);
    char16_t* textRoom(qsizetype size);
    void keepText(qsizetype length);
    bool toReals();
    void toVariants();

    int m_scale = -1;
    Kind m_kind = Kind::None;
    QMetaType m_type;           // what the values that are not NULL come as
    QMetaType m_nullType;       // what NULLs come as
    bool m_haveNullType = false;
    size_t m_size = 0;
    std::vector<bool> m_nulls;  // up to the last NULL
    ChunkedColumn<qint64> m_ints;
    ChunkedColumn<double> m_reals;
    std::vector<bool> m_realInt;   // Real: the cell came as an integer (up to the last such)
    ChunkedColumn<TextRef> m_texts;
    ChunkedColumn<QDateTime> m_dates;
    std::vector<TextBlock> m_blocks;
    std::vector<QVariant> m_vars;
};

// The rows a model holds, a column of cells per field of the query.
class GridStore {
public:
    explicit GridStore(const GridFields& fields);
    void append(GridRowSource& source);
    void append(const QVariantList& row);
    QVariant value(size_t row, int field) const { return cells[size_t(field)].value(row); }

    std::vector<FieldCells> cells;
    size_t rows = 0;
};
