/*
 * Keeps a query's rows column by column in typed storage and falls back to QVariants when a
 * column's values stop fitting. Each FieldCells takes its kind from its first non-NULL value or
 * source cell. It keeps NULLs as flags plus placeholders so each typed array holds one entry per
 * row. On a value it cannot store, it converts everything held so far with toVariants and from
 * then on takes any value. GridStore holds one FieldCells per field and appends a whole row at a
 * time.
 */
#include "platform/gridstore.h"
#include "platform/gridtext.h"
#include "platform/base/valueconv.h"
#include <algorithm>
#include <cmath>

using GridText::decimalToDouble;
using GridText::kExactDouble;

double FieldCells::number(size_t r, bool* ok) const
{
    switch (m_kind) {
    case Kind::Integer: *ok = true; return double(m_ints[r]);
    // A NaN or infinity counts as not a number and reads as 0.
    case Kind::Real: *ok = std::isfinite(m_reals[r]); return *ok ? m_reals[r] : 0;
    case Kind::Decimal: *ok = true; return decimalToDouble(m_ints[r], m_scale);
    default: return ValueConv::toNumber(value(r), ok);
    }
}

QVariant FieldCells::value(size_t r) const
{
    if (m_kind == Kind::Variant)
        return m_vars[r];
    // A NULL comes back with the column's NULL type; a NULL of another type has already turned the
    // column into variants.
    if (isNull(r))
        return QVariant(m_nullType);
    switch (m_kind) {
    case Kind::Integer: return SourceCell::number(m_ints[r], m_type).value();
    case Kind::Real:
        // m_realInt reaches only as far as the last cell that came as an integer, so rows past it
        // read as doubles.
        if (r < m_realInt.size() && m_realInt[r])
            return QVariant(qlonglong(m_reals[r]));
        return QVariant(m_reals[r]);
    case Kind::Decimal: return SourceCell::decimal(m_ints[r], m_scale).value();
    case Kind::Text: return QVariant(text(r).toString());
    case Kind::DateTime: return QVariant(m_dates[r]);
    case Kind::WallClock: return SourceCell::wallClock(m_ints[r]).value();
    default: return {};
    }
}

void FieldCells::appendNull(QMetaType type)
{
    // The first NULL fixes the NULL type. A NULL of a different type moves the column to variants
    // so that each NULL keeps its own type.
    if (!m_haveNullType) {
        m_nullType = type;
        m_haveNullType = true;
    } else if (type != m_nullType && m_kind != Kind::Variant) {
        toVariants();
    }
    if (m_kind == Kind::Variant) {
        m_vars.push_back(QVariant(type));
    } else {
        // m_nulls grows only as far as this row, so later rows read as not NULL. While no kind is
        // chosen, placeholder adds nothing and begin() fills the gap later.
        m_nulls.resize(m_size + 1);
        m_nulls[m_size] = true;
        placeholder();
    }
    ++m_size;
}

void FieldCells::append(const QVariant& v)
{
    if (v.isNull()) {
        appendNull(v.metaType());
        return;
    }
    if (m_kind == Kind::None)
        choose(v);
    // A refused value first turns the column into variants, converting the earlier cells through
    // value(), and is then kept as it came.
    if (m_kind == Kind::Variant || !store(v)) {
        toVariants();
        m_vars.push_back(v);
    }
    ++m_size;
}

// The kind, from the first value that is not NULL; the NULLs before it get placeholders.
void FieldCells::choose(const QVariant& v)
{
    m_type = v.metaType();
    switch (m_type.id()) {
    case QMetaType::Int: case QMetaType::LongLong:
        m_kind = Kind::Integer;
        break;
    case QMetaType::Double:
        m_kind = Kind::Real;
        break;
    case QMetaType::QDateTime:
        m_kind = Kind::DateTime;
        break;
    case QMetaType::QString:
        m_kind = Kind::Text;
        break;
    default:
        m_kind = Kind::Variant;
        break;
    }
    begin(m_kind, m_type);
}

// The kind of a column that had only NULLs so far; the NULLs get placeholders.
void FieldCells::begin(Kind kind, QMetaType type)
{
    m_kind = kind;
    m_type = type;
    // This is reached only while the kind is None, so every earlier row is a NULL.
    const size_t before = m_size;
    m_size = 0;
    if (m_kind == Kind::Variant) {
        for (size_t r = 0; r < before; ++r)
            m_vars.push_back(QVariant(m_nullType));
    } else {
        for (size_t r = 0; r < before; ++r)
            placeholder();
    }
    m_size = before;
}

void FieldCells::placeholder()
{
    switch (m_kind) {
    case Kind::Integer: case Kind::Decimal: case Kind::WallClock: m_ints.push_back(0); break;
    case Kind::Real: m_reals.push_back(0); break;
    case Kind::Text: m_texts.push_back({0, 0, 0}); break;
    case Kind::DateTime: m_dates.emplace_back(); break;
    default: break;
    }
}

bool FieldCells::store(const QVariant& v)
{
    const int id = v.metaType().id();
    switch (m_kind) {
    case Kind::Integer:
        if (v.metaType() == m_type) {
            m_ints.push_back(v.toLongLong());
            return true;
        }
        // SQLite's NUMERIC keeps whole amounts as integers and the rest as doubles.
        if (id == QMetaType::Double && m_type.id() == QMetaType::LongLong && toReals()) {
            m_reals.push_back(v.toDouble());
            return true;
        }
        return false;
    case Kind::Real:
        if (id == QMetaType::Double) {
            m_reals.push_back(v.toDouble());
            return true;
        }
        if (id == QMetaType::LongLong) {
            const qint64 i = v.toLongLong();
            // Integers of magnitude 2^53 or more would lose digits as doubles, so the column
            // becomes variants instead.
            if (i <= -kExactDouble || i >= kExactDouble)
                return false;
            m_reals.push_back(double(i));
            // m_size is still this row's index, because the caller counts the row only after store
            // succeeds.
            m_realInt.resize(m_size + 1);
            m_realInt[m_size] = true;
            return true;
        }
        return false;
    case Kind::DateTime:
        // A third of a QVariant's size: PostgreSQL's dates come this way.
        if (id != QMetaType::QDateTime)
            return false;
        m_dates.push_back(v.toDateTime());
        return true;
    case Kind::Text:
        return id == QMetaType::QString && storeText(v.toString());
    default:
        return false;
    }
}

// Room for a text of up to size characters at the end of the last block
// (a new one when it is full); nullptr for a text too long to keep.
char16_t* FieldCells::textRoom(qsizetype size)
{
    // Texts of 2^28 characters or more are refused, and the column then keeps them as variants.
    if (size >= kBlockChars * 1024)
        return nullptr;
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().size < size) {
        // A text longer than a block gets a block of its own, sized exactly to it. Blocks are
        // never reallocated, so earlier views into them stay valid.
        const qsizetype capacity = std::max(kBlockChars, size);
        m_blocks.push_back({std::make_unique_for_overwrite<char16_t[]>(size_t(capacity)), 0, capacity});
    }
    return m_blocks.back().chars.get() + m_blocks.back().size;
}

// The text just written at textRoom, length characters of it, as the next cell.
void FieldCells::keepText(qsizetype length)
{
    TextBlock& block = m_blocks.back();
    // For example, a block holding 100 characters and a 5-character text give the reference {last
    // block, 100, 5} and leave the block at 105.
    m_texts.push_back({quint32(m_blocks.size() - 1), quint32(block.size), quint32(length)});
    block.size += length;
}

bool FieldCells::storeText(QStringView t)
{
    char16_t* at = textRoom(t.size());
    if (!at)
        return false;
    std::copy(t.utf16(), t.utf16() + t.size(), at);
    keepText(t.size());
    return true;
}

void FieldCells::append(const SourceCell& c)
{
    Kind want = Kind::None;
    QMetaType type;
    switch (c.kind) {
    case SourceCell::Kind::Null: appendNull(c.type); return;
    case SourceCell::Kind::Variant: append(*c.variant); return;
    case SourceCell::Kind::Integer: want = Kind::Integer, type = c.type; break;
    case SourceCell::Kind::Decimal: want = Kind::Decimal, type = QMetaType::fromType<QString>(); break;
    case SourceCell::Kind::Text: want = Kind::Text, type = QMetaType::fromType<QString>(); break;
    case SourceCell::Kind::WallClock: want = Kind::WallClock, type = QMetaType::fromType<QDateTime>(); break;
    }
    // The first non-NULL cell fixes the kind, the type and, for decimals, the scale.
    if (m_kind == Kind::None) {
        begin(want, type);
        if (want == Kind::Decimal)
            m_scale = c.scale;
    }
    // A cell of another kind than the column's goes in as the value it stands for.
    if (m_kind != want || type != m_type || (want == Kind::Decimal && c.scale != m_scale)
        || (want == Kind::Text && !storeText(c.text))) {
        // store() takes the value if it fits; a Decimal column always falls to variants here.
        // storeText comes last in the condition, so a text is written only when everything else
        // matches.
        append(c.value());
        return;
    }
    // m_ints holds the integer, the units of the scale, or the milliseconds.
    if (want != Kind::Text)
        m_ints.push_back(c.integer);
    ++m_size;
}

bool FieldCells::toReals()
{
    // Nothing changes unless every integer, placeholders included, lies strictly within ±2^53.
    for (size_t r = 0; r < m_ints.size(); ++r)
        if (m_ints[r] <= -kExactDouble || m_ints[r] >= kExactDouble)
            return false;
    // The earlier cells are marked so that value() still gives them as qlonglong. For example,
    // LongLong 5 and 7 followed by 2.5 give back 5 and 7 as qlonglong and 2.5 as a double.
    m_realInt.assign(m_size, true);
    for (size_t r = 0; r < m_ints.size(); ++r) {
        m_reals.push_back(double(m_ints[r]));
        if (isNull(r))
            m_realInt[r] = false;
    }
    m_ints = {};
    m_kind = Kind::Real;
    return true;
}

void FieldCells::toVariants()
{
    if (m_kind == Kind::Variant)
        return;
    // The variants are built before m_kind changes, because value() reads by kind.
    std::vector<QVariant> vars;
    vars.reserve(m_size);
    for (size_t r = 0; r < m_size; ++r)
        vars.push_back(value(r));
    m_vars = std::move(vars);
    m_kind = Kind::Variant;
    m_ints = {};
    m_reals = {};
    m_realInt = {};
    m_texts = {};
    m_dates = {};
    m_blocks.clear();
    m_blocks.shrink_to_fit();
    // In Variant mode isNull reads the QVariants, so the NULL flags go as well.
    m_nulls = {};
}

GridStore::GridStore(const GridFields& fields) : cells(size_t(fields.fields.size())) {}

void GridStore::append(GridRowSource& source)
{
    for (size_t f = 0; f < cells.size(); ++f)
        cells[f].append(source.cell(int(f)));
    ++rows;
}

void GridStore::append(const QVariantList& row)
{
    for (size_t f = 0; f < cells.size(); ++f)
        cells[f].append(row.value(qsizetype(f)));
    ++rows;
}
