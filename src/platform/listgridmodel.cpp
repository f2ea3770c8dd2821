#include "listgridmodel.h"
#include "dateformat.h"
#include "valueconv.h"
#include <QCollator>
#include <QLocale>
#include <QSqlField>
#include <QSqlRecord>
#include <algorithm>
#include <cmath>

GridRows GridRows::withFields(const QSqlRecord& record)
{
    GridRows out;
    for (int i = 0; i < record.count(); ++i) {
        out.fields << record.fieldName(i);
        out.types << record.field(i).metaType();
    }
    return out;
}

int GridRows::fieldIndex(const QString& name) const
{
    for (int i = 0; i < fields.size(); ++i)
        if (fields.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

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

QString dateTime(const QDateTime& dt)
{
    if (!dt.isValid())
        return {};
    const QString d = DateFormat::text(dt.date());
    if (dt.time() == QTime(0, 0))
        return d;
    return d + QLatin1Char(' ') + dt.time().toString(DateFormat::longTime);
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

ListGridModel::ListGridModel(QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns))
{
    m_fieldOf.assign(size_t(m_columns.size()), -1);
    m_sums.assign(size_t(m_columns.size()), 0);
}

void ListGridModel::setRows(GridRows rows)
{
    beginResetModel();
    m_data = std::move(rows);
    for (int c = 0; c < m_columns.size(); ++c)
        m_fieldOf[size_t(c)] = m_data.fieldIndex(m_columns.at(c).field);
    m_order.resize(m_data.rows.size());
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    const bool hadSort = !m_sort.isEmpty();
    m_sort.clear();
    computeFooter();
    endResetModel();
    if (hadSort)
        Q_EMIT sortChanged();
}

void ListGridModel::clear()
{
    setRows(GridRows{});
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
    return m_data.rows[size_t(m_order[size_t(row)])].value(f);
}

QVariant ListGridModel::value(int row, const QString& field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    const int f = m_data.fieldIndex(field);
    if (f < 0)
        return {};
    return m_data.rows[size_t(m_order[size_t(row)])].value(f);
}

QString ListGridModel::text(int row, int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    return GridText::cell(raw(row, column), effectiveFormat(column));
}

QMetaType ListGridModel::fieldType(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const int f = m_fieldOf[size_t(column)];
    return f < 0 ? QMetaType() : m_data.types.value(f);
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

void ListGridModel::computeFooter()
{
    for (int c = 0; c < m_columns.size(); ++c) {
        long double sum = 0;
        const int f = m_fieldOf[size_t(c)];
        if (m_columns.at(c).footer == GridFooter::Sum && f >= 0) {
            for (const QVariantList& r : m_data.rows) {
                bool ok = false;
                const double d = GridText::toNumber(r.value(f), &ok);
                if (ok)
                    sum += d;
            }
        }
        m_sums[size_t(c)] = sum;
    }
}

long double ListGridModel::footerSum(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_sums[size_t(column)] : 0;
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
    const double s = double(m_sums[size_t(column)]);
    if (c.format == GridFormat::Fixed2)
        return QString::number(s, 'f', 2);
    return GridText::general(s);
}

int ListGridModel::find(const QString& field, const QVariant& value) const
{
    const int f = m_data.fieldIndex(field);
    if (f < 0 || value.isNull())
        return -1;
    const bool numeric = value.canConvert<double>() && value.metaType().id() != QMetaType::QString;
    for (int row = 0; row < rowCount(); ++row) {
        const QVariant v = m_data.rows[size_t(m_order[size_t(row)])].value(f);
        if (v.isNull())
            continue;
        if (numeric ? GridText::toNumber(v) == value.toDouble() : v.toString() == value.toString())
            return row;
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

const QCollator& chineseCollator()
{
    static const QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
    return coll;
}

} // namespace

int ListGridModel::compareRows(int a, int b) const
{
    const QVariantList& ra = m_data.rows[size_t(a)];
    const QVariantList& rb = m_data.rows[size_t(b)];
    for (const SortKey& k : m_sort) {
        const int f = m_fieldOf[size_t(k.column)];
        if (f < 0)
            continue;
        int c = compareValues(ra.value(f), rb.value(f), effectiveFormat(k.column), chineseCollator());
        if (c != 0)
            return k.order == Qt::AscendingOrder ? c : -c;
    }
    return a < b ? -1 : (a > b ? 1 : 0);
}

void ListGridModel::sortBy(const QList<SortKey>& keys)
{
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
