#pragma once
#include <QAbstractTableModel>
#include <QColor>
#include <QDateTime>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class QSqlRecord;
class ListGridModel;

// How a column shows its values.
enum class GridFormat {
    Auto,    // by the value's type: floating numbers in general format, dates as dates, the rest as text
    Text,    // the value's text as it is
    Number,  // general format, up to 15 significant digits ("12.5000" shows 12.5)
    Fixed2,  // two decimals ("0.00")
    Date,    // yyyy-mm-dd, with the time only when it is not midnight
};

// What a column shows in the footer row.
enum class GridFooter {
    None,
    Text,    // a fixed text
    Sum,     // the sum of the column over every loaded row; NULLs add nothing
};

// One column of a list grid. The view, the footer, the exports and the
// printing all read this table.
struct GridColumn {
    QString field;
    QString title;
    int width = 0;          // pixels; 0 fits the title and the contents
    bool visible = true;
    GridFormat format = GridFormat::Auto;
    GridFooter footer = GridFooter::None;
    QString footerText;     // for GridFooter::Text

    GridColumn() = default;
    GridColumn(QString f, QString t, int w = 0) : field(std::move(f)), title(std::move(t)), width(w) {}

    GridColumn& text() { format = GridFormat::Text; return *this; }
    GridColumn& number() { format = GridFormat::Number; return *this; }
    GridColumn& fixed2() { format = GridFormat::Fixed2; return *this; }
    GridColumn& date() { format = GridFormat::Date; return *this; }
    GridColumn& hidden() { visible = false; return *this; }
    // A money column: general format and its sum in the footer.
    GridColumn& sum() { if (format == GridFormat::Auto) format = GridFormat::Number; footer = GridFooter::Sum; return *this; }
    GridColumn& footerLabel(const QString& t) { footer = GridFooter::Text; footerText = t; return *this; }
};

// The rows of one query, all of them, with the field names and types as the
// database gave them.
struct GridRows {
    QStringList fields;
    QList<QMetaType> types;
    std::vector<QVariantList> rows;

    // No rows yet, the fields of a query's record. The rows are read by the
    // caller through SqlQuery, which throws when a row cannot be fetched.
    static GridRows withFields(const QSqlRecord& record);
    int fieldIndex(const QString& name) const;   // case-insensitive; -1 when missing
};

// Display texts shared by the grid, its footer, its exports and its printing.
namespace GridText {
// General format: up to 15 significant digits, no trailing zeros (0.1 + 0.2 gives 0.3).
QString general(double v);
QString general(long double v);
// yyyy-mm-dd, followed by the time (H:mm:ss) when it is not midnight.
QString dateTime(const QDateTime& dt);
// A stored date or number, read as the database code reads it (ValueConv).
QDateTime toDateTime(const QVariant& v);
double toNumber(const QVariant& v, bool* ok = nullptr);
QString cell(const QVariant& v, GridFormat format);
}

// The rows of a list grid, all loaded, in the order shown. Row numbers given
// to and taken from it are always display rows: after an in-memory sort row 0
// is the top row on screen.
class ListGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct SortKey {
        int column;
        Qt::SortOrder order;
        bool operator==(const SortKey&) const = default;
    };

    explicit ListGridModel(QList<GridColumn> columns, QObject* parent = nullptr);

    // Replaces every row; the rows show in query order, the sort is cleared
    // and the footer recomputed once for the new rows.
    void setRows(GridRows rows);
    void clear();

    const QList<GridColumn>& columns() const { return m_columns; }
    int columnOf(const QString& field) const;                 // -1 when no column shows it
    bool hasFooter() const;

    // Display rows.
    QVariant raw(int row, int column) const;                  // as loaded; invalid when the field is missing
    QVariant value(int row, const QString& field) const;      // any field of the query, shown or not
    QString text(int row, int column) const;                  // what the cell shows
    QMetaType fieldType(int column) const;                    // invalid when the field is missing
    bool hasField(int column) const;
    QString footerText(int column) const;
    long double footerSum(int column) const;
    // First display row whose field equals value, or -1.
    int find(const QString& field, const QVariant& value) const;
    const GridRows& loaded() const { return m_data; }
    int loadedIndex(int row) const { return m_order.at(size_t(row)); }

    // In-memory sort of the loaded rows; ties keep the query order.
    void sortBy(const QList<SortKey>& keys);
    const QList<SortKey>& sortKeys() const { return m_sort; }
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;

    // Font colour of a row, by display row; none: the grid's own.
    void setRowColor(std::function<QColor(const ListGridModel&, int)> rowColor) { m_rowColor = std::move(rowColor); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    Qt::Alignment alignment(int column) const;

Q_SIGNALS:
    void sortChanged();

private:
    GridFormat effectiveFormat(int column) const;
    void computeFooter();
    int compareRows(int a, int b) const;                      // loaded indexes

    QList<GridColumn> m_columns;
    GridRows m_data;
    std::vector<int> m_fieldOf;       // per column: field index in m_data, or -1
    std::vector<int> m_order;         // display row -> loaded index
    std::vector<long double> m_sums;  // per column
    QList<SortKey> m_sort;
    std::function<QColor(const ListGridModel&, int)> m_rowColor;
};
