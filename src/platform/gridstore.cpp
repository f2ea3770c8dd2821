#include "platform/gridstore.h"
#include "platform/gridtext.h"
#include "platform/base/textbytes.h"
#include "platform/base/valueconv.h"
#include <algorithm>
#include <cmath>

using GridText::decimalText;
using GridText::decimalToDouble;
using GridText::kExactDouble;
using GridText::parseDecimal;

namespace {

bool parseInteger(QByteArrayView s, qint64* out)
{
    // The driver's own form, an optional minus and up to 18 digits, read here.
    const bool negative = !s.isEmpty() && s[0] == '-';
    const qsizetype digits = s.size() - (negative ? 1 : 0);
    if (digits > 0 && digits <= 18) {
        qint64 v = 0;
        qsizetype i = negative ? 1 : 0;
        for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
            v = v * 10 + (s[i] - '0');
        if (i == s.size()) {
            *out = negative ? -v : v;
            return true;
        }
    }
    bool ok = false;
    *out = s.toLongLong(&ok);
    return ok;
}

// Well-formed UTF-8 of ordinary characters into UTF-16 at out (room for
// in.size() units); -1 for anything else (a malformed sequence, a
// noncharacter, a U+FEFF), which TextBytes::fromUtf8 decodes instead.
qsizetype decodeUtf8(QByteArrayView in, char16_t* out)
{
    const auto* p = reinterpret_cast<const uchar*>(in.data());
    const uchar* const end = p + in.size();
    char16_t* o = out;
    while (p < end) {
        const uchar b = *p;
        if (b < 0x80) {
            *o++ = b;
            ++p;
            continue;
        }
        char32_t cp = 0;
        int more = 0;
        if (b >= 0xC2 && b <= 0xDF) {
            cp = b & 0x1F;
            more = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            cp = b & 0x0F;
            more = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            cp = b & 0x07;
            more = 3;
        } else {
            return -1;
        }
        if (end - p <= more)
            return -1;
        for (int k = 1; k <= more; ++k) {
            const uchar c = p[k];
            if ((c & 0xC0) != 0x80)
                return -1;
            cp = (cp << 6) | (c & 0x3F);
        }
        if ((more == 2 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) || (more == 3 && (cp < 0x10000 || cp > 0x10FFFF))
            || (cp >= 0xFDD0 && cp <= 0xFDEF) || (cp & 0xFFFE) == 0xFFFE || cp == 0xFEFF)
            return -1;
        p += more + 1;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            *o++ = char16_t(0xD800 + (cp >> 10));
            *o++ = char16_t(0xDC00 + (cp & 0x3FF));
        } else {
            *o++ = char16_t(cp);
        }
    }
    return o - out;
}

} // namespace

double FieldCells::number(size_t r, bool* ok) const
{
    switch (m_kind) {
    case Kind::Integer: *ok = true; return double(m_ints[r]);
    case Kind::Real: *ok = std::isfinite(m_reals[r]); return *ok ? m_reals[r] : 0;
    case Kind::Decimal: *ok = true; return decimalToDouble(m_ints[r], m_scale);
    default: return ValueConv::toNumber(value(r), ok);
    }
}

QVariant FieldCells::value(size_t r) const
{
    if (m_kind == Kind::Variant)
        return m_vars[r];
    if (isNull(r))
        return QVariant(m_nullType);
    switch (m_kind) {
    case Kind::Integer:
        if (m_type.id() == QMetaType::Int)
            return QVariant(int(m_ints[r]));
        // A bigint's text: the driver makes it unsigned unless it has a sign.
        if (m_type.id() == QMetaType::ULongLong && m_ints[r] >= 0)
            return QVariant(qulonglong(m_ints[r]));
        return QVariant(qlonglong(m_ints[r]));
    case Kind::Real:
        if (r < m_realInt.size() && m_realInt[r])
            return QVariant(qlonglong(m_reals[r]));
        return QVariant(m_reals[r]);
    case Kind::Decimal: return QVariant(decimalText(m_ints[r], m_scale));
    case Kind::Text: return QVariant(text(r).toString());
    case Kind::DateTime: return QVariant(m_dates[r]);
    case Kind::WallClock:
        return QVariant(QDateTime(WallClock::date(m_ints[r]), WallClock::time(m_ints[r])));
    default: return {};
    }
}

void FieldCells::append(const QVariant& v)
{
    if (v.isNull()) {
        if (!m_haveNullType) {
            m_nullType = v.metaType();
            m_haveNullType = true;
        } else if (v.metaType() != m_nullType && m_kind != Kind::Variant) {
            toVariants();
        }
        if (m_kind == Kind::Variant) {
            m_vars.push_back(v);
        } else {
            m_nulls.resize(m_size + 1);
            m_nulls[m_size] = true;
            placeholder();
        }
        ++m_size;
        return;
    }
    if (m_kind == Kind::None)
        choose(v);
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
    qint64 units = 0;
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
        m_kind = GridText::isFloatType(m_declared) && parseDecimal(v.toString(), m_scale, &units) ? Kind::Decimal
                                                                                                 : Kind::Text;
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
            if (i <= -kExactDouble || i >= kExactDouble)
                return false;
            m_reals.push_back(double(i));
            m_realInt.resize(m_size + 1);
            m_realInt[m_size] = true;
            return true;
        }
        return false;
    case Kind::Decimal: {
        qint64 units = 0;
        if (id != QMetaType::QString || !parseDecimal(v.toString(), m_scale, &units))
            return false;
        m_ints.push_back(units);
        return true;
    }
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
    if (size >= kBlockChars * 1024)
        return nullptr;
    if (m_blocks.empty() || m_blocks.back().capacity - m_blocks.back().size < size) {
        const qsizetype capacity = std::max(kBlockChars, size);
        m_blocks.push_back({std::make_unique_for_overwrite<char16_t[]>(size_t(capacity)), 0, capacity});
    }
    return m_blocks.back().chars.get() + m_blocks.back().size;
}

// The text just written at textRoom, length characters of it, as the next cell.
void FieldCells::keepText(qsizetype length)
{
    TextBlock& block = m_blocks.back();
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

bool FieldCells::storeUtf8(QByteArrayView t)
{
    // UTF-16 takes no more units than UTF-8 has bytes.
    char16_t* at = textRoom(t.size());
    if (!at)
        return false;
    const qsizetype n = decodeUtf8(t, at);
    if (n < 0)
        return storeText(TextBytes::fromUtf8(t));
    keepText(n);
    return true;
}

bool FieldCells::appendText(QByteArrayView text)
{
    // What the driver makes of the text, by the field's declared type.
    Kind want = Kind::None;
    QMetaType type = m_declared;
    qint64 units = 0;
    switch (m_declared.id()) {
    case QMetaType::Int: case QMetaType::LongLong:
        if (!parseInteger(text, &units) || (m_declared.id() == QMetaType::Int && units != qint64(int(units))))
            return false;
        want = Kind::Integer;
        if (m_declared.id() == QMetaType::LongLong)
            type = QMetaType(QMetaType::ULongLong);
        break;
    case QMetaType::Double: {
        // A decimal the driver hands over as its text.
        if (text.size() > 40)
            return false;
        char16_t wide[40];
        std::transform(text.begin(), text.end(), wide, [](char c) { return char16_t(uchar(c)); });
        if (!parseDecimal(QStringView(wide, text.size()), m_scale, &units))
            return false;
        want = Kind::Decimal;
        type = QMetaType(QMetaType::QString);
        break;
    }
    case QMetaType::QDateTime:
        // PostgreSQL's own form; any other (fractions, zones, eras) the
        // driver converts itself.
        if (!WallClock::parse(text, false, 1, &units))
            return false;
        want = Kind::WallClock;
        break;
    case QMetaType::QString:
        want = Kind::Text;
        break;
    default:
        return false;
    }
    if (m_kind == Kind::None)
        begin(want, type);
    if (m_kind != want)
        return false;
    if (want == Kind::Text) {
        if (!storeUtf8(text))
            return false;
    } else {
        m_ints.push_back(units);
    }
    ++m_size;
    return true;
}

bool FieldCells::toReals()
{
    for (size_t r = 0; r < m_ints.size(); ++r)
        if (m_ints[r] <= -kExactDouble || m_ints[r] >= kExactDouble)
            return false;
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
    m_nulls = {};
}

GridStore::GridStore(const GridFields& fields)
{
    cells.reserve(size_t(fields.fields.size()));
    for (int f = 0; f < fields.fields.size(); ++f)
        cells.emplace_back(fields.types.value(f), fields.scale(f));
}

void GridStore::append(const GridRowSource& source)
{
    QByteArrayView text;
    bool null = false;
    for (size_t f = 0; f < cells.size(); ++f) {
        FieldCells& c = cells[f];
        if (source.text(int(f), &text, &null)) {
            if (null) {
                c.append(QVariant(c.declared()));
                continue;
            }
            if (c.appendText(text))
                continue;
        }
        c.append(source.value(int(f)));
    }
    ++rows;
}

void GridStore::append(const QVariantList& row)
{
    for (size_t f = 0; f < cells.size(); ++f)
        cells[f].append(row.value(qsizetype(f)));
    ++rows;
}
