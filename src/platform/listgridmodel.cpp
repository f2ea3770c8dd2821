#include "platform/listgridmodel.h"
#include "platform/base/dateformat.h"
#include "platform/formkit.h"
#include "platform/base/valueconv.h"
#include <QCollator>
#include <QElapsedTimer>
#include <QLocale>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>
#include <limits>

GridRows GridRows::withFields(const QSqlRecord& record)
{
    GridRows out;
    for (int i = 0; i < record.count(); ++i) {
        const QSqlField f = record.field(i);
        out.fields << f.name();
        out.types << f.metaType();
        out.scales << (f.precision() >= 0 ? f.precision() : -1);
    }
    return out;
}

int GridFields::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

constexpr qint64 kExactDouble = qint64(1) << 53;   // integers a double holds exactly

qint64 pow10(int n)
{
    qint64 p = 1;
    while (n-- > 0)
        p *= 10;
    return p;
}

// The text PostgreSQL gives a NUMERIC(p,scale): exactly `scale` decimals.
QString decimalText(qint64 units, int scale)
{
    const bool negative = units < 0;
    QString digits = QString::number(negative ? 0 - quint64(units) : quint64(units));
    if (scale <= 0)
        return negative ? QLatin1Char('-') + digits : digits;
    if (digits.size() <= scale)
        digits.prepend(QString(scale + 1 - digits.size(), QLatin1Char('0')));
    digits.insert(digits.size() - scale, QLatin1Char('.'));
    return negative ? QLatin1Char('-') + digits : digits;
}

double decimalToDouble(qint64 units, int scale)
{
    // Both exact, so the quotient is the double nearest the decimal, as the text would parse.
    if (scale >= 0 && scale <= 18 && units > -kExactDouble && units < kExactDouble)
        return double(units) / double(pow10(scale));
    return decimalText(units, scale).toDouble();
}

// Only the text decimalText gives back, so a value read back is the value stored.
bool parseDecimal(QStringView s, int scale, qint64* units)
{
    if (scale < 0 || scale > 18)
        return false;
    qsizetype i = 0;
    const bool negative = !s.isEmpty() && s.front() == QLatin1Char('-');
    if (negative)
        ++i;
    const auto digit = [&s](qsizetype at) { return at < s.size() && s[at] >= QLatin1Char('0') && s[at] <= QLatin1Char('9'); };
    const qsizetype wholeStart = i;
    while (digit(i))
        ++i;
    const qsizetype wholeLength = i - wholeStart;
    if (wholeLength == 0 || (wholeLength > 1 && s[wholeStart] == QLatin1Char('0')) || wholeLength + scale > 18)
        return false;
    if (scale > 0) {
        if (i >= s.size() || s[i] != QLatin1Char('.'))
            return false;
        ++i;
        for (int k = 0; k < scale; ++k)
            if (!digit(i + k))
                return false;
        i += scale;
    }
    if (i != s.size())
        return false;
    qint64 u = 0;
    for (qsizetype k = wholeStart; k < s.size(); ++k)
        if (s[k] != QLatin1Char('.'))
            u = u * 10 + (s[k].unicode() - '0');
    if (negative && u == 0)
        return false;
    *units = negative ? -u : u;
    return true;
}

} // namespace

namespace GridText {

QString general(double v)
{
    if (v == 0 || !std::isfinite(v))
        return v == 0 ? QStringLiteral("0") : QString::number(v);
    return QString::number(v, 'g', 15);
}

QString general(long double v)
{
    return general(double(v));
}

QString general(qint64 units, int scale)
{
    if (units == 0)
        return QStringLiteral("0");
    if (scale < 0 || scale > 18)
        return general(decimalToDouble(units, scale));
    const bool negative = units < 0;
    QString digits = QString::number(negative ? 0 - quint64(units) : quint64(units));
    if (digits.size() <= scale)
        digits.prepend(QString(scale + 1 - digits.size(), QLatin1Char('0')));
    const QString whole = digits.left(digits.size() - scale);
    QString fraction = digits.right(scale);
    while (fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    qsizetype significant = whole.size() + fraction.size();
    if (whole == QLatin1String("0")) {
        qsizetype zeros = 0;
        while (zeros < fraction.size() && fraction.at(zeros) == QLatin1Char('0'))
            ++zeros;
        // Below 0.0001 the general format writes an exponent.
        if (zeros >= 4)
            return general(decimalToDouble(units, scale));
        significant = fraction.size() - zeros;
    }
    if (significant > 15)
        return general(decimalToDouble(units, scale));
    QString out = negative ? QStringLiteral("-") : QString();
    out += whole;
    if (!fraction.isEmpty())
        out += QLatin1Char('.') + fraction;
    return out;
}

QString dateTime(const QDateTime& dt)
{
    return DateFormat::text(dt);
}

QDateTime toDateTime(const QVariant& v)
{
    return ValueConv::toDateTime(v);
}

double toNumber(const QVariant& v, bool* ok)
{
    return ValueConv::toNumber(v, ok);
}

static bool isFloatType(QMetaType t)
{
    return t.id() == QMetaType::Double || t.id() == QMetaType::Float;
}

static bool isIntegerType(QMetaType t)
{
    switch (t.id()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Long: case QMetaType::ULong:
        return true;
    default:
        return false;
    }
}

static bool isDateType(QMetaType t)
{
    return t.id() == QMetaType::QDateTime || t.id() == QMetaType::QDate;
}

QString cell(const QVariant& v, GridFormat format)
{
    if (v.isNull())
        return {};
    switch (format) {
    case GridFormat::Text:
        return isDateType(v.metaType()) ? dateTime(toDateTime(v)) : v.toString();
    case GridFormat::Number:
    case GridFormat::Fixed2: {
        bool ok = false;
        const double d = toNumber(v, &ok);
        if (!ok)
            return v.toString();
        return format == GridFormat::Number ? general(d) : QString::number(d, 'f', 2);
    }
    case GridFormat::Date: {
        const QDateTime dt = toDateTime(v);
        return dt.isValid() ? dateTime(dt) : v.toString();
    }
    case GridFormat::Auto:
        break;
    }
    if (isFloatType(v.metaType()))
        return general(v.toDouble());
    if (isDateType(v.metaType()))
        return dateTime(toDateTime(v));
    return v.toString();
}

} // namespace GridText


// One field's cells, kept by the kind of value the driver gives: integers and
// doubles as numbers, PostgreSQL's decimal text as a scaled integer, text in
// shared blocks, anything else (dates, a column of mixed types) as QVariant.
// value() gives back exactly the QVariant that was appended.
class FieldCells {
public:
    enum class Kind { None, Integer, Real, Decimal, Text, DateTime, Variant };

    FieldCells(QMetaType declared, int scale) : m_declared(declared), m_scale(scale) {}

    Kind kind() const { return m_kind; }
    int scale() const { return m_scale; }
    bool isNull(size_t r) const
    {
        return m_kind == Kind::Variant ? m_vars[r].isNull() : r < m_nulls.size() && m_nulls[r];
    }
    qint64 integer(size_t r) const { return m_ints[r]; }        // Integer; Decimal in units of its scale
    double real(size_t r) const { return m_reals[r]; }          // Real
    QStringView text(size_t r) const                             // Text
    {
        const TextRef& t = m_texts[r];
        return QStringView(m_blocks[t.block].data() + t.offset, qsizetype(t.length));
    }

    // Of a cell that is not NULL, as ValueConv::toNumber reads its value.
    double number(size_t r, bool* ok) const
    {
        switch (m_kind) {
        case Kind::Integer: *ok = true; return double(m_ints[r]);
        case Kind::Real: *ok = std::isfinite(m_reals[r]); return *ok ? m_reals[r] : 0;
        case Kind::Decimal: *ok = true; return decimalToDouble(m_ints[r], m_scale);
        default: return ValueConv::toNumber(value(r), ok);
        }
    }

    QVariant value(size_t r) const
    {
        if (m_kind == Kind::Variant)
            return m_vars[r];
        if (isNull(r))
            return QVariant(m_nullType);
        switch (m_kind) {
        case Kind::Integer:
            return m_type.id() == QMetaType::Int ? QVariant(int(m_ints[r])) : QVariant(qlonglong(m_ints[r]));
        case Kind::Real:
            if (r < m_realInt.size() && m_realInt[r])
                return QVariant(qlonglong(m_reals[r]));
            return QVariant(m_reals[r]);
        case Kind::Decimal: return QVariant(decimalText(m_ints[r], m_scale));
        case Kind::Text: return QVariant(text(r).toString());
        case Kind::DateTime: return QVariant(m_dates[r]);
        default: return {};
        }
    }

    void append(const QVariant& v)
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

private:
    struct TextRef {
        quint32 block, offset, length;
    };
    static constexpr qsizetype kBlockChars = 1 << 18;

    // The kind, from the first value that is not NULL; the NULLs before it get placeholders.
    void choose(const QVariant& v)
    {
        const size_t before = m_size;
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

    void placeholder()
    {
        switch (m_kind) {
        case Kind::Integer: case Kind::Decimal: m_ints.push_back(0); break;
        case Kind::Real: m_reals.push_back(0); break;
        case Kind::Text: m_texts.push_back({0, 0, 0}); break;
        case Kind::DateTime: m_dates.emplace_back(); break;
        default: break;
        }
    }

    bool store(const QVariant& v)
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
        case Kind::Text: {
            if (id != QMetaType::QString)
                return false;
            const QString t = v.toString();
            if (t.size() >= kBlockChars * 1024)
                return false;
            if (m_blocks.empty() || m_blocks.back().capacity() - m_blocks.back().size() < size_t(t.size())) {
                m_blocks.emplace_back();
                m_blocks.back().reserve(size_t(std::max(kBlockChars, t.size())));
            }
            std::vector<char16_t>& block = m_blocks.back();
            m_texts.push_back({quint32(m_blocks.size() - 1), quint32(block.size()), quint32(t.size())});
            // Within the capacity reserved: the block never moves, so views into it stay good.
            block.insert(block.end(), reinterpret_cast<const char16_t*>(t.constData()),
                         reinterpret_cast<const char16_t*>(t.constData()) + t.size());
            return true;
        }
        default:
            return false;
        }
    }

    bool toReals()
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

    void toVariants()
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
        m_blocks = {};
        m_nulls = {};
    }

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
    std::vector<std::vector<char16_t>> m_blocks;
    std::vector<QVariant> m_vars;
};

// The rows a model holds, a column of cells per field of the query.
class GridStore {
public:
    explicit GridStore(const GridFields& fields)
    {
        cells.reserve(size_t(fields.fields.size()));
        for (int f = 0; f < fields.fields.size(); ++f)
            cells.emplace_back(fields.types.value(f), fields.scale(f));
    }
    void append(const GridRowSource& source)
    {
        for (size_t f = 0; f < cells.size(); ++f)
            cells[f].append(source.value(int(f)));
        ++rows;
    }
    void append(const QVariantList& row)
    {
        for (size_t f = 0; f < cells.size(); ++f)
            cells[f].append(row.value(qsizetype(f)));
        ++rows;
    }
    QVariant value(size_t row, int field) const { return cells[size_t(field)].value(row); }

    std::vector<FieldCells> cells;
    size_t rows = 0;
};

namespace {

// The event loop's slices: short enough that the window repaints and takes
// input between them.
constexpr qint64 kSliceMs = 12;
// Each slice repaints the grid; a wide grid's paint can cost more than the
// slice itself. A slice gets three times what the loop spent since the last
// one, within these bounds, so paints take at most a quarter of the load.
constexpr qint64 kSliceMsMax = 48;
constexpr qint64 kSliceShare = 3;
constexpr int kSliceRowsMax = 50000;
// The rows the loop's slices read are shown at most this often: each time
// the grid lays out and paints again, which costs more than the rows.
constexpr qint64 kPublishMs = 250;

// Exact sums in ten-thousandths, the places of a money column.
constexpr int kSumScale = 4;
constexpr qint64 kSumUnit = 10000;

bool addExact(qint64& acc, qint64 units)
{
    if ((units > 0 && acc > std::numeric_limits<qint64>::max() - units)
        || (units < 0 && acc < std::numeric_limits<qint64>::min() - units))
        return false;
    acc += units;
    return true;
}

bool scaleExact(qint64 value, int scale, qint64* units)
{
    if (scale == kSumScale) {
        *units = value;
        return true;
    }
    if (scale > kSumScale) {
        const qint64 d = pow10(scale - kSumScale);
        if (value % d != 0)
            return false;
        *units = value / d;
        return true;
    }
    const qint64 m = pow10(kSumScale - scale);
    if (value > std::numeric_limits<qint64>::max() / m || value < std::numeric_limits<qint64>::min() / m)
        return false;
    *units = value * m;
    return true;
}

} // namespace

ListGridModel::ListGridModel(QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_store(std::make_unique<GridStore>(GridFields{}))
{
    m_fieldOf.assign(size_t(m_columns.size()), -1);
    m_sums.assign(size_t(m_columns.size()), FooterSum{});
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &ListGridModel::sliceFromLoop);
}

ListGridModel::~ListGridModel() = default;

void ListGridModel::setRows(GridRows rows)
{
    auto store = std::make_unique<GridStore>(rows);
    for (const QVariantList& r : rows.rows)
        store->append(r);
    rows.rows = {};
    m_fields = std::move(static_cast<GridFields&>(rows));
    install(std::move(store), nullptr);
}

void ListGridModel::clear()
{
    setRows(GridRows{});
}

void ListGridModel::setSource(std::unique_ptr<GridRowSource> source, int firstRows)
{
    std::shared_ptr<GridRowSource> src(std::move(source));
    auto store = std::make_unique<GridStore>(src->fields());
    bool done = false;
    for (int n = 0; n < firstRows && !done; ++n) {
        done = !src->next();
        if (!done)
            store->append(*src);
    }
    m_fields = src->fields();
    install(std::move(store), done ? nullptr : std::move(src));
}

void ListGridModel::install(std::unique_ptr<GridStore> store, std::shared_ptr<GridRowSource> source)
{
    m_slices.stop();
    m_sinceSlice.invalidate();
    m_sincePublish.invalidate();   // the loop's first slice shows at once
    beginResetModel();
    m_store = std::move(store);
    m_source = std::move(source);
    m_load = m_source ? Load::Loading : Load::Complete;
    for (int c = 0; c < m_columns.size(); ++c)
        m_fieldOf[size_t(c)] = m_fields.fieldIndex(m_columns.at(c).field);
    m_order.resize(m_store->rows);
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    const bool hadSort = !m_sort.isEmpty();
    m_sort.clear();
    m_sums.assign(size_t(m_columns.size()), FooterSum{});
    addToFooter(0, m_store->rows);
    endResetModel();
    if (hadSort)
        Q_EMIT sortChanged();
    Q_EMIT loadStateChanged();
    m_held = false;
    if (m_source)
        m_slices.start();
}

void ListGridModel::holdSlices(bool hold)
{
    m_held = hold;
    if (hold) {
        m_slices.stop();
        m_sinceSlice.invalidate();   // a wait is no paint
    } else if (m_load == Load::Loading && !m_slices.isActive()) {
        m_slices.start();
    }
}

void ListGridModel::publish()
{
    const size_t from = m_order.size(), to = m_store->rows;
    if (to == from)
        return;
    beginInsertRows({}, int(from), int(to - 1));
    m_order.resize(to);
    for (size_t i = from; i < to; ++i)
        m_order[i] = int(i);
    addToFooter(from, to);
    endInsertRows();
}

std::exception_ptr ListGridModel::pull(int maxRows, qint64 budgetMs)
{
    if (m_load != Load::Loading || m_pulling)
        return {};
    m_pulling = true;
    std::exception_ptr failure;
    bool done = false;
    QElapsedTimer clock;
    clock.start();
    try {
        for (int n = 1; n <= maxRows; ++n) {
            if (!m_source->next()) {
                done = true;
                break;
            }
            m_store->append(*m_source);
            if (budgetMs >= 0 && n % 128 == 0 && clock.elapsed() >= budgetMs)
                break;
        }
    } catch (...) {
        failure = std::current_exception();
    }
    m_pulling = false;
    // A slice of the loop shows its rows with the next ones unless it is
    // time; what the caller waits for (budgetMs < 0), the last rows and the
    // rows before a failure show at once.
    if (budgetMs < 0 || done || failure || !m_sincePublish.isValid() || m_sincePublish.elapsed() >= kPublishMs) {
        publish();
        m_sincePublish.start();
    }
    if (done && !failure) {
        m_source.reset();
        m_load = Load::Complete;
        Q_EMIT loadStateChanged();
    }
    return failure;
}

void ListGridModel::failed(std::exception_ptr failure)
{
    // Kept until the report is over: a reload while the box shows drops the model's own.
    const std::shared_ptr<GridRowSource> source = std::move(m_source);
    m_slices.stop();
    m_load = Load::Failed;
    Q_EMIT loadStateChanged();
    source->report(failure);
}

void ListGridModel::sliceFromLoop()
{
    const qint64 budget =
        m_sinceSlice.isValid() ? std::clamp(kSliceShare * m_sinceSlice.elapsed(), kSliceMs, kSliceMsMax) : kSliceMs;
    const std::exception_ptr failure = pull(kSliceRowsMax, budget);
    m_sinceSlice.start();
    if (failure)
        failed(failure);
    else if (m_load == Load::Loading && !m_held)
        m_slices.start();
}

bool ListGridModel::fetchSlice(int maxRows)
{
    if (const std::exception_ptr failure = pull(maxRows, -1))
        failed(failure);
    return m_load == Load::Loading;
}

bool ListGridModel::loadAll()
{
    if (m_load == Load::Loading && !m_pulling) {
        std::exception_ptr failure;
        {
            WaitCursor wait;
            m_slices.stop();
            failure = pull(std::numeric_limits<int>::max(), -1);
        }
        // The box comes after the cursor is back.
        if (failure)
            failed(failure);
    }
    return m_load == Load::Complete;
}

void ListGridModel::addToFooter(size_t from, size_t to)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        const int f = m_fieldOf[size_t(c)];
        if (m_columns.at(c).footer != GridFooter::Sum || f < 0)
            continue;
        FooterSum& sum = m_sums[size_t(c)];
        const FieldCells& cells = m_store->cells[size_t(f)];
        for (size_t r = from; r < to; ++r) {
            if (cells.isNull(r))
                continue;
            qint64 units = 0;
            bool exact = false;
            switch (cells.kind()) {
            case FieldCells::Kind::Integer:
                exact = scaleExact(cells.integer(r), 0, &units);
                break;
            case FieldCells::Kind::Decimal:
                exact = scaleExact(cells.integer(r), cells.scale(), &units);
                break;
            default:
                break;
            }
            if (exact && addExact(sum.units, units))
                continue;
            bool ok = false;
            const double d = cells.number(r, &ok);
            if (!ok)
                continue;
            // A double that is the nearest to some ten-thousandths counts as those, exactly.
            if (!exact && std::fabs(d) < 1e14) {
                const qint64 q = std::llround(d * double(kSumUnit));
                if (double(q) / double(kSumUnit) == d && addExact(sum.units, q))
                    continue;
            }
            sum.rest += d;
            sum.exact = false;
        }
    }
}

int ListGridModel::columnOf(const QString& field) const
{
    for (int c = 0; c < m_columns.size(); ++c)
        if (m_columns.at(c).field.compare(field, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool ListGridModel::hasFooter() const
{
    return std::any_of(m_columns.begin(), m_columns.end(),
                       [](const GridColumn& c) { return c.footer != GridFooter::None; });
}

QVariant ListGridModel::raw(int row, int column) const
{
    if (row < 0 || row >= rowCount() || column < 0 || column >= m_columns.size())
        return {};
    const int f = m_fieldOf[size_t(column)];
    if (f < 0)
        return {};
    return m_store->value(size_t(m_order[size_t(row)]), f);
}

QVariant ListGridModel::value(int row, const QString& field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const int f = m_fields.fieldIndex(field);
    if (f < 0)
        return {};
    return m_store->value(size_t(m_order[size_t(row)]), f);
}

QString ListGridModel::text(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const int f = m_fieldOf[size_t(column)];
    if (f >= 0 && row >= 0 && row < rowCount()) {
        // Decimals show from their scaled integer: no text is parsed to paint them.
        const FieldCells& cells = m_store->cells[size_t(f)];
        const size_t r = size_t(m_order[size_t(row)]);
        if (cells.kind() == FieldCells::Kind::Decimal && !cells.isNull(r)) {
            const GridFormat format = effectiveFormat(column);
            if (format == GridFormat::Number)
                return GridText::general(cells.integer(r), cells.scale());
            if (format == GridFormat::Fixed2)
                return QString::number(decimalToDouble(cells.integer(r), cells.scale()), 'f', 2);
        }
    }
    return GridText::cell(raw(row, column), effectiveFormat(column));
}

QMetaType ListGridModel::fieldType(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const int f = m_fieldOf[size_t(column)];
    return f < 0 ? QMetaType() : m_fields.types.value(f);
}

bool ListGridModel::hasField(int column) const
{
    return column >= 0 && column < m_columns.size() && m_fieldOf[size_t(column)] >= 0;
}

GridFormat ListGridModel::effectiveFormat(int column) const
{
    const GridFormat f = m_columns.at(column).format;
    if (f != GridFormat::Auto)
        return f;
    // Decimal columns of PostgreSQL arrive as text but are declared as doubles.
    const QMetaType t = fieldType(column);
    if (GridText::isFloatType(t))
        return GridFormat::Number;
    if (GridText::isDateType(t))
        return GridFormat::Date;
    return GridFormat::Auto;
}

Qt::Alignment ListGridModel::alignment(int column) const
{
    const GridFormat f = effectiveFormat(column);
    if (f == GridFormat::Number || f == GridFormat::Fixed2 || GridText::isIntegerType(fieldType(column)))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

long double ListGridModel::footerSum(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return 0;
    const FooterSum& s = m_sums[size_t(column)];
    return static_cast<long double>(s.units) / kSumUnit + s.rest;
}

QString ListGridModel::footerText(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const GridColumn& c = m_columns.at(column);
    switch (c.footer) {
    case GridFooter::None: return {};
    case GridFooter::Text: return c.footerText;
    case GridFooter::Sum: break;
    }
    if (m_load == Load::Loading)
        return QStringLiteral("加载中…");
    if (m_load == Load::Failed)
        return QStringLiteral("未加载完");
    const FooterSum& s = m_sums[size_t(column)];
    if (c.format == GridFormat::Fixed2)
        return QString::number(double(footerSum(column)), 'f', 2);
    if (s.exact)
        return GridText::general(s.units, kSumScale);
    return GridText::general(footerSum(column));
}

int ListGridModel::find(const QString& field, const QVariant& value) const
{
    const int f = m_fields.fieldIndex(field);
    if (f < 0 || value.isNull())
        return -1;
    const FieldCells& cells = m_store->cells[size_t(f)];
    const bool numeric = value.canConvert<double>() && value.metaType().id() != QMetaType::QString;
    const double number = numeric ? value.toDouble() : 0;
    const QString text = numeric ? QString() : value.toString();
    for (int row = 0; row < rowCount(); ++row) {
        const size_t r = size_t(m_order[size_t(row)]);
        if (cells.isNull(r))
            continue;
        if (numeric) {
            bool ok = false;
            if (cells.number(r, &ok) == number)
                return row;
        } else if (cells.kind() == FieldCells::Kind::Text ? cells.text(r) == text
                                                          : cells.value(r).toString() == text) {
            return row;
        }
    }
    return -1;
}

namespace {

// NULLs first; numbers and dates by value, text in Chinese (pinyin) order.
int compareValues(const QVariant& a, const QVariant& b, GridFormat format, const QCollator& coll)
{
    if (a.isNull() || b.isNull())
        return int(!a.isNull()) - int(!b.isNull());
    bool okA = false, okB = false;
    const bool numeric = format == GridFormat::Number || format == GridFormat::Fixed2
        || (format == GridFormat::Auto && a.metaType().id() != QMetaType::QString
            && !GridText::isDateType(a.metaType()) && a.canConvert<double>());
    if (numeric) {
        const double x = GridText::toNumber(a, &okA), y = GridText::toNumber(b, &okB);
        if (okA && okB)
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (format == GridFormat::Date || GridText::isDateType(a.metaType())) {
        const QDateTime x = GridText::toDateTime(a), y = GridText::toDateTime(b);
        if (x.isValid() && y.isValid())
            return x < y ? -1 : (x > y ? 1 : 0);
    }
    return coll.compare(a.toString(), b.toString());
}

template <typename T> int threeWay(T x, T y)
{
    return x < y ? -1 : (x > y ? 1 : 0);
}

// The same order as compareValues, straight from the cells where their kind allows.
int compareCells(const FieldCells& cells, size_t a, size_t b, GridFormat format, const QCollator& coll)
{
    const bool nullA = cells.isNull(a), nullB = cells.isNull(b);
    if (nullA || nullB)
        return int(!nullA) - int(!nullB);
    const bool numeric = format == GridFormat::Number || format == GridFormat::Fixed2 || format == GridFormat::Auto;
    switch (cells.kind()) {
    case FieldCells::Kind::Integer:
        if (numeric)
            return threeWay(cells.integer(a), cells.integer(b));
        break;
    case FieldCells::Kind::Real:
        if (numeric && std::isfinite(cells.real(a)) && std::isfinite(cells.real(b)))
            return threeWay(cells.real(a), cells.real(b));
        break;
    case FieldCells::Kind::Decimal:
        if (format == GridFormat::Number || format == GridFormat::Fixed2)
            return threeWay(cells.integer(a), cells.integer(b));
        break;
    case FieldCells::Kind::Text:
        if (format == GridFormat::Auto || format == GridFormat::Text)
            return coll.compare(cells.text(a), cells.text(b));
        break;
    default:
        break;
    }
    return compareValues(cells.value(a), cells.value(b), format, coll);
}

const QCollator& chineseCollator()
{
    static const QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
    return coll;
}

} // namespace

int ListGridModel::compareRows(int a, int b) const
{
    for (const SortKey& k : m_sort) {
        const int f = m_fieldOf[size_t(k.column)];
        if (f < 0)
            continue;
        const int c = compareCells(m_store->cells[size_t(f)], size_t(a), size_t(b), effectiveFormat(k.column),
                                   chineseCollator());
        if (c != 0)
            return k.order == Qt::AscendingOrder ? c : -c;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

void ListGridModel::sortBy(const QList<SortKey>& keys)
{
    loadAll();
    QList<SortKey> valid;
    for (const SortKey& k : keys)
        if (k.column >= 0 && k.column < m_columns.size())
            valid << k;
    Q_EMIT layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Persistent indexes (the current row) follow their rows.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> loadedOf;
    loadedOf.reserve(size_t(before.size()));
    for (const QModelIndex& i : before)
        loadedOf.push_back(m_order[size_t(i.row())]);
    m_sort = valid;
    if (m_sort.isEmpty())
        std::sort(m_order.begin(), m_order.end());
    else
        std::sort(m_order.begin(), m_order.end(), [this](int a, int b) { return compareRows(a, b) < 0; });
    std::vector<int> rowOf(m_order.size());
    for (size_t r = 0; r < m_order.size(); ++r)
        rowOf[size_t(m_order[r])] = int(r);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf[size_t(loadedOf[size_t(i)])], before.at(i).column());
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    Q_EMIT sortChanged();
}

void ListGridModel::sort(int column, Qt::SortOrder order)
{
    sortBy({{column, order}});
}

int ListGridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_order.size());
}

int ListGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_columns.size());
}

QVariant ListGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignment(index.column()));
    case Qt::ForegroundRole:
        if (m_rowColor) {
            const QColor c = m_rowColor(*this, index.row());
            if (c.isValid())
                return c;
        }
        return {};
    default:
        return {};
    }
}

QVariant ListGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical) {
        // The indicator column draws its own numbers.
        return {};
    }
    if (section < 0 || section >= m_columns.size())
        return {};
    if (role == Qt::DisplayRole)
        return m_columns.at(section).title;
    if (role == Qt::TextAlignmentRole)
        return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    return {};
}

Qt::ItemFlags ListGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
