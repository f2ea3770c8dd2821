/*
 * Holds a list grid's rows for Qt's views: cells sit in a GridStore by field, and m_order maps
 * each display row to a loaded row, so sorting only permutes m_order. A load installs a new store;
 * when the source still has rows, a zero-interval single-shot timer runs sliceFromLoop, which
 * pulls rows within a time budget, shows them as inserted rows at most every 250 ms and restarts
 * itself until the source ends or fails. loadAll reads the rest at once, and sortBy calls it
 * before ordering. Footer sums grow as rows are published, and cells become text through fast
 * paths matching GridText::cell.
 */
#include "platform/listgridmodel.h"
#include "platform/formkit.h"
#include "platform/gridstore.h"
#include "platform/gridtext.h"
#include "platform/base/dateformat.h"
#include <QCollator>
#include <QElapsedTimer>
#include <QLocale>
#include "platform/uiservices.h"
#include <algorithm>
#include <cmath>
#include <limits>

using GridText::decimalToDouble;
using GridText::pow10;

namespace {

// One report shared by every model, a function-local static; while it is empty, failed() shows an
// error box instead.
std::function<void(std::exception_ptr)>& failureReport()
{
    static std::function<void(std::exception_ptr)> report;
    return report;
}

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

// Whether the local clock shows this wall-clock time: a QDateTime of it
// keeps its date and time, as ValueConv and the grid's dates need. Asked
// once per time in a pass.
bool localTimeExists(CellScratch& scratch, qint64 ms)
{
    // try_emplace adds false only the first time ms is seen, and fresh says whether the check must
    // still run.
    const auto [it, fresh] = scratch.localTimes.try_emplace(ms, false);
    if (fresh) {
        const QDate d = WallClock::date(ms);
        const QTime t = WallClock::time(ms);
        const QDateTime dt(d, t);
        // Validity alone is not enough: a time the local clock lacks can come back shifted, so the
        // date and time must survive the round trip unchanged.
        it->second = dt.isValid() && dt.date() == d && dt.time() == t;
    }
    return it->second;
}

// yyyy-MM-dd of a wall-clock time of the years 1000 to 9999, then HH:mm:ss
// unless it is midnight, as DateFormat writes it; false for other years.
bool writeWallClock(QString& out, qint64 ms)
{
    const QDate d = WallClock::date(ms);
    if (!DateFormat::detail::plainYear(d))
        return false;
    const QTime t = WallClock::time(ms);
    // 19 characters hold yyyy-MM-dd HH:mm:ss; the text is written in place and cut to the end that
    // write returns, 10 characters for a date alone.
    out.resize(19);
    char16_t* const begin = reinterpret_cast<char16_t*>(out.data());
    // A time of day is passed only when ms is not a whole day, so midnight writes the date alone.
    out.resize(DateFormat::detail::write(begin, d, ms % WallClock::dayMs != 0 ? &t : nullptr) - begin);
    return true;
}

} // namespace

ListGridModel::ListGridModel(QList<GridColumn> columns, QObject* parent)
    : QAbstractTableModel(parent), m_columns(std::move(columns)), m_store(std::make_unique<GridStore>(GridFields{}))
{
    // One field slot and one sum for each column, filled again at each install.
    m_fieldOf.assign(size_t(m_columns.size()), -1);
    m_sums.assign(size_t(m_columns.size()), MoneySum{});
    // Single-shot with no interval: each timeout runs one slice after the loop has handled pending
    // events, and sliceFromLoop starts the next one.
    m_slices.setSingleShot(true);
    m_slices.setInterval(0);
    connect(&m_slices, &QTimer::timeout, this, &ListGridModel::sliceFromLoop);
}

ListGridModel::~ListGridModel() = default;

void ListGridModel::setRows(GridRows rows)
{
    // The fields of rows lay out the store; rows are appended one by one, then the list is freed
    // before its fields are kept.
    auto store = std::make_unique<GridStore>(rows);
    for (const QVariantList& r : rows.rows)
        store->append(r);
    rows.rows = {};
    // GridRows derives from GridFields; with rows already emptied, only the field part is moved
    // into m_fields.
    m_fields = std::move(static_cast<GridFields&>(rows));
    // No source, so the load is Complete at once.
    install(std::move(store), nullptr);
}

void ListGridModel::clear()
{
    setRows(GridRows{});
}

void ListGridModel::setSource(std::unique_ptr<GridRowSource> source, int firstRows)
{
    // Shared, so that failed() can keep the source alive while its report runs.
    std::shared_ptr<GridRowSource> src(std::move(source));
    auto store = std::make_unique<GridStore>(src->fields());
    bool done = false;
    // Up to firstRows are read before the views see anything; a throw here escapes before install,
    // leaving the model as it was.
    for (int n = 0; n < firstRows && !done; ++n) {
        done = !src->next();
        if (!done)
            store->append(*src);
    }
    m_fields = src->fields();
    // A source that ran out is dropped, so the load is Complete.
    install(std::move(store), done ? nullptr : std::move(src));
}

void ListGridModel::install(std::unique_ptr<GridStore> store, std::shared_ptr<GridRowSource> source)
{
    // The old load's slices stop before the store is swapped.
    m_slices.stop();
    m_sinceSlice.invalidate();
    m_sincePublish.invalidate();   // the loop's first slice shows at once
    beginResetModel();
    m_store = std::move(store);
    m_source = std::move(source);
    m_load = m_source ? Load::Loading : Load::Complete;
    for (int c = 0; c < m_columns.size(); ++c)
        m_fieldOf[size_t(c)] = m_fields.fieldIndex(m_columns.at(c).field);
    // Load order: display row i is loaded row i.
    m_order.resize(m_store->rows);
    for (size_t i = 0; i < m_order.size(); ++i)
        m_order[i] = int(i);
    // A reload drops the sort; sortChanged fires only if there was one, so the headers clear their
    // markers.
    const bool hadSort = !m_sort.isEmpty();
    m_sort.clear();
    m_sums.assign(size_t(m_columns.size()), MoneySum{});
    addToFooter(0, m_store->rows);
    endResetModel();
    if (hadSort)
        Q_EMIT sortChanged();
    Q_EMIT loadStateChanged();
    // A new load starts unheld; the grid can hold it again right after.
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
    // from is the rows the views know, to the rows in the store: with 300 stored and 100 known,
    // rows 100 to 299 are inserted.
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
    // Only while Loading, and never nested inside a pull already running.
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
            // The clock is read every 128 rows and never when budgetMs is negative: a 12 ms budget
            // reads in steps of 128 rows until 12 ms have passed.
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
    // Only a clean end completes the load; a failure is left for failed() to mark.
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
    // The timer stops so that no slice runs against the failed load.
    m_slices.stop();
    m_load = Load::Failed;
    Q_EMIT loadStateChanged();
    if (failureReport()) {
        // The report replaces the box, and the failure goes to it as it is.
        failureReport()(failure);
        return;
    }
    try {
        // Rethrown only to read the message of a std::exception.
        std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        ui().errorBox(QString::fromLocal8Bit(e.what()));
    }
}

void ListGridModel::setFailureReport(std::function<void(std::exception_ptr)> report)
{
    failureReport() = std::move(report);
}

void ListGridModel::sliceFromLoop()
{
    // Three times the loop's time since the last slice, within 12 to 48 ms: 10 ms gives 30, 2 ms
    // gives 12, 30 ms gives 48. The first slice, or one after a hold, gets 12.
    const qint64 budget =
        m_sinceSlice.isValid() ? std::clamp(kSliceShare * m_sinceSlice.elapsed(), kSliceMs, kSliceMsMax) : kSliceMs;
    const std::exception_ptr failure = pull(kSliceRowsMax, budget);
    // Timed from the end of the slice, so the next budget counts only what the loop did in
    // between.
    m_sinceSlice.start();
    if (failure)
        failed(failure);
    else if (m_load == Load::Loading && !m_held)
        m_slices.start();
}

bool ListGridModel::loadAll()
{
    if (m_load == Load::Loading && !m_pulling) {
        std::exception_ptr failure;
        {
            // The cursor waits only while the rows are read; the block ends before any box shows.
            WaitCursor wait;
            m_slices.stop();
            // A negative budget reads with no time checks and shows the rows at once.
            failure = pull(std::numeric_limits<int>::max(), -1);
        }
        // The box comes after the cursor is back.
        if (failure)
            failed(failure);
    }
    // False after a failure or while a pull is still running.
    return m_load == Load::Complete;
}

void ListGridModel::addToFooter(size_t from, size_t to)
{
    for (int c = 0; c < m_columns.size(); ++c) {
        const int f = m_fieldOf[size_t(c)];
        // Only Sum footers of columns that have a field add anything.
        if (m_columns.at(c).footer != GridFooter::Sum || f < 0)
            continue;
        MoneySum& sum = m_sums[size_t(c)];
        const FieldCells& cells = m_store->cells[size_t(f)];
        const bool decimal = cells.kind() == FieldCells::Kind::Decimal;
        // A decimal of at most 4 places is its ten-thousandths times a power
        // of ten; one of more places, when it has no more, their quotient.
        const int scale = decimal ? cells.scale() : 0;
        // Scale 2 gives up 100 and down 1; scale 6 gives up 1 and down 100, so a stored 1230000
        // (1.230000) passes as 12300.
        const qint64 up = scale <= 4 ? pow10(4 - scale) : 1;
        const qint64 down = scale > 4 && scale <= 18 ? pow10(scale - 4) : 1;
        for (size_t r = from; r < to; ++r) {
            if (cells.isNull(r))
                continue;
            if (cells.kind() == FieldCells::Kind::Integer) {
                sum.addUnits(cells.integer(r), 10000);
                continue;
            }
            // A remainder, as with a stored 1234567 at scale 6, or a scale above 18 takes the
            // double path below.
            if (decimal && scale <= 18 && cells.integer(r) % down == 0) {
                sum.addUnits(cells.integer(r) / down, up);
                continue;
            }
            bool ok = false;
            const double d = cells.number(r, &ok);
            // Cells that give no number add nothing.
            if (ok)
                sum.add(d);
        }
    }
}

int ListGridModel::columnOf(const QString& field) const
{
    // Fields match without regard to case; the first such column wins.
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
    // The display row goes through m_order to the loaded row.
    return m_store->value(size_t(m_order[size_t(row)]), f);
}

QVariant ListGridModel::value(int row, const QString& field) const
{
    if (row < 0 || row >= rowCount())
        return {};
    // Any field of the rows can be read, even one with no column.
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
        // Number and Fixed2 decimals read their scaled integer; other formats take the general
        // path below.
        if (cells.kind() == FieldCells::Kind::Decimal && !cells.isNull(r)) {
            const GridFormat format = effectiveFormat(column);
            if (format == GridFormat::Number)
                return GridText::general(cells.integer(r), cells.scale());
            if (format == GridFormat::Fixed2)
                return GridText::fixed2(decimalToDouble(cells.integer(r), cells.scale()));
        }
    }
    // Every other case, a null or a column without a field included, goes through GridText::cell.
    return GridText::cell(raw(row, column), effectiveFormat(column));
}

QStringView ListGridModel::textView(int row, int column, CellScratch& scratch) const
{
    if (column < 0 || column >= m_columns.size() || row < 0 || row >= rowCount())
        return {};
    const int f = m_fieldOf[size_t(column)];
    if (f < 0)
        return {};
    const FieldCells& cells = m_store->cells[size_t(f)];
    const size_t r = size_t(m_order[size_t(row)]);
    if (cells.isNull(r))
        return {};
    const GridFormat format = effectiveFormat(column);
    QString& out = scratch.text;
    out.resize(0);   // keeps its room for the next cell
    // Each case writes what GridText::cell makes of the cell's value; the
    // rest go through it.
    switch (cells.kind()) {
    case FieldCells::Kind::Text:
        if (format == GridFormat::Text || format == GridFormat::Auto)
            return cells.text(r);
        if (format == GridFormat::Date) {
            const QStringView t = cells.text(r);
            qint64 ms = 0;
            // A date text of a form the backends store, from the year 1000 on,
            // shows as itself less a midnight time.
            if (WallClock::parse(t, true, 1000, &ms) && localTimeExists(scratch, ms))
                return ms % WallClock::dayMs == 0 ? t.first(10) : t;
        }
        break;
    case FieldCells::Kind::Integer:
        if (format == GridFormat::Number || format == GridFormat::Fixed2) {
            // Integers go through double for Number and Fixed2; any other format writes their
            // digits.
            const double d = double(cells.integer(r));
            format == GridFormat::Number ? GridText::appendGeneral(out, d) : GridText::appendFixed2(out, d);
        } else {   // no date: its digits
            GridText::appendInteger(out, cells.integer(r));
        }
        return out;
    case FieldCells::Kind::Real:
        // Non-finite reals fall through to text().
        if ((format == GridFormat::Number || format == GridFormat::Fixed2) && std::isfinite(cells.real(r))) {
            format == GridFormat::Number ? GridText::appendGeneral(out, cells.real(r))
                                         : GridText::appendFixed2(out, cells.real(r));
            return out;
        }
        break;
    case FieldCells::Kind::Decimal:
        if (format == GridFormat::Number) {
            GridText::appendGeneral(out, cells.integer(r), cells.scale());
            return out;
        }
        if (format == GridFormat::Fixed2) {
            GridText::appendFixed2(out, decimalToDouble(cells.integer(r), cells.scale()));
            return out;
        }
        break;
    case FieldCells::Kind::WallClock:
        if ((format == GridFormat::Text || format == GridFormat::Auto || format == GridFormat::Date)
            && localTimeExists(scratch, cells.integer(r)) && writeWallClock(out, cells.integer(r)))
            return out;
        break;
    case FieldCells::Kind::DateTime:
        if ((format == GridFormat::Text || format == GridFormat::Auto || format == GridFormat::Date)
            && cells.dateTime(r).isValid()) {
            out = GridText::dateTime(cells.dateTime(r));
            return out;
        }
        break;
    default:
        break;
    }
    // The fallback's text is held in scratch.text, so the returned view lasts until the next cell
    // is written.
    out = text(row, column);
    return out;
}

QMetaType ListGridModel::fieldType(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return {};
    const int f = m_fieldOf[size_t(column)];
    // The declared type of the column's field; a column without a field has none.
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
    // Integer fields align right even when their format is Auto.
    if (f == GridFormat::Number || f == GridFormat::Fixed2 || GridText::isIntegerType(fieldType(column)))
        return Qt::AlignRight | Qt::AlignVCenter;
    return Qt::AlignLeft | Qt::AlignVCenter;
}

long double ListGridModel::footerSum(int column) const
{
    if (column < 0 || column >= m_columns.size())
        return 0;
    return m_sums[size_t(column)].extendedValue();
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
    // Sums show only once every row is in; while loading, or after a failure, the cell shows the
    // state's text instead.
    if (m_load == Load::Loading)
        return QStringLiteral("加载中…");
    if (m_load == Load::Failed)
        return QStringLiteral("未加载完");
    const MoneySum& s = m_sums[size_t(column)];
    // Fixed2 columns show their sum with 2 places, every other Sum column with 4.
    return c.format == GridFormat::Fixed2 ? s.text(2, true) : s.text(4);
}

int ListGridModel::find(const QString& field, const QVariant& value) const
{
    const int f = m_fields.fieldIndex(field);
    // A null value never matches a row.
    if (f < 0 || value.isNull())
        return -1;
    const FieldCells& cells = m_store->cells[size_t(f)];
    // A QString value compares as text even when it holds digits, so the string 12 meets text
    // cells and not the number 12.
    const bool numeric = value.canConvert<double>() && value.metaType().id() != QMetaType::QString;
    const double number = numeric ? value.toDouble() : 0;
    const QString text = numeric ? QString() : value.toString();
    for (int row = 0; row < rowCount(); ++row) {
        const size_t r = size_t(m_order[size_t(row)]);
        if (cells.isNull(r))
            continue;
        if (numeric) {
            bool ok = false;
            // Compared as doubles, whatever the cell's kind.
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
    // Under Auto, only a's type decides whether both values compare as numbers.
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
    // When neither a numeric nor a date comparison applies, the strings compare under the
    // collator.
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
    // Auto counts as numeric for integers and reals; decimals compare directly only under Number
    // or Fixed2.
    const bool numeric = format == GridFormat::Number || format == GridFormat::Fixed2 || format == GridFormat::Auto;
    switch (cells.kind()) {
    case FieldCells::Kind::Integer:
        if (numeric)
            return threeWay(cells.integer(a), cells.integer(b));
        break;
    case FieldCells::Kind::Real:
        // Non-finite reals go through compareValues.
        if (numeric && std::isfinite(cells.real(a)) && std::isfinite(cells.real(b)))
            return threeWay(cells.real(a), cells.real(b));
        break;
    case FieldCells::Kind::Decimal:
        // Both cells share the field's scale, so their scaled integers order as their values.
        if (format == GridFormat::Number || format == GridFormat::Fixed2)
            return threeWay(cells.integer(a), cells.integer(b));
        break;
    case FieldCells::Kind::Text:
        if (format == GridFormat::Auto || format == GridFormat::Text)
            return coll.compare(cells.text(a), cells.text(b));
        break;
    case FieldCells::Kind::WallClock:
        if (format == GridFormat::Auto || format == GridFormat::Date || format == GridFormat::Text)
            return threeWay(cells.integer(a), cells.integer(b));
        break;
    default:
        break;
    }
    // Every other kind and format pair uses the general comparison on the cells' values.
    return compareValues(cells.value(a), cells.value(b), format, coll);
}

const QCollator& chineseCollator()
{
    // Built once and shared by every sort.
    static const QCollator coll(QLocale(QLocale::Chinese, QLocale::China));
    return coll;
}

} // namespace

int ListGridModel::compareRows(int a, int b) const
{
    // Keys apply in order, each later key breaking ties; a key whose column has no field is
    // skipped.
    for (const SortKey& k : m_sort) {
        const int f = m_fieldOf[size_t(k.column)];
        if (f < 0)
            continue;
        const int c = compareCells(m_store->cells[size_t(f)], size_t(a), size_t(b), effectiveFormat(k.column),
                                   chineseCollator());
        if (c != 0)
            return k.order == Qt::AscendingOrder ? c : -c;
    }
    // The last tie-break is load order, so the comparison is total and equal rows keep the query's
    // order.
    return a < b ? -1 : (a > b ? 1 : 0);
}

void ListGridModel::sortBy(const QList<SortKey>& keys)
{
    // The sort covers every row; if the load fails, the rows loaded so far are sorted.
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
    // The inverse of m_order: m_order [2, 0, 1] gives rowOf [1, 2, 0].
    std::vector<int> rowOf(m_order.size());
    for (size_t r = 0; r < m_order.size(); ++r)
        rowOf[size_t(m_order[r])] = int(r);
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after << index(rowOf[size_t(loadedOf[size_t(i)])], before.at(i).column());
    // Each persistent index moves to its record's new display row, keeping its column.
    changePersistentIndexList(before, after);
    Q_EMIT layoutChanged({}, QAbstractItemModel::VerticalSortHint);
    // sortChanged comes after layoutChanged, which the grid uses to move its marker.
    Q_EMIT sortChanged();
}

void ListGridModel::sort(int column, Qt::SortOrder order)
{
    // Qt's single-column entry point: one key replaces any sort.
    sortBy({{column, order}});
}

int ListGridModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: only the root has rows.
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
            // The colour function gets the display row; an invalid colour leaves the view's own.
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
    // Selectable and enabled but never editable.
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled;
}
