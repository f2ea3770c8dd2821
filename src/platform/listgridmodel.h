#pragma once
#include "platform/base/gridrowsource.h"
#include "platform/gridtext.h"
#include "platform/base/moneysum.h"
#include <QAbstractTableModel>
#include <QColor>
#include <QTimer>
#include <QDateTime>
#include <QElapsedTimer>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>
#include <vector>

class ListGridModel;
class GridStore;

// What a column shows in the footer row.
enum class GridFooter {
    None,
    Text,    // a fixed text
    Sum,     // the sum of the column over every row, once all are in; NULLs add nothing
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

// Rows given whole, with the field names and types.
struct GridRows : GridFields {
    std::vector<QVariantList> rows;
};

// The rows of a list grid in the order shown. Row numbers given to and taken
// from it are always display rows: after an in-memory sort row 0 is the top
// row on screen. Rows come all at once (setRows) or from a source a slice at
// a time (setSource); sorting completes the load first, and the footer sums
// say they are not ready until every row is in.
class ListGridModel : public QAbstractTableModel {
    Q_OBJECT
public:
    struct SortKey {
        int column;
        Qt::SortOrder order;
        bool operator==(const SortKey&) const = default;
    };

    enum class Load {
        Complete,   // every row is in
        Loading,    // rows are still arriving from the source
        Failed,     // the source failed; the rows before the failure stay
    };

    explicit ListGridModel(QList<GridColumn> columns, QObject* parent = nullptr);
    ~ListGridModel() override;

    // Replaces every row; the rows show in query order, the sort is cleared
    // and the footer recomputed once for the new rows.
    void setRows(GridRows rows);
    void clear();
    // Replaces every row with the source's: the first `firstRows` now (a
    // failure there throws and leaves the model as it was), the rest in
    // slices from the event loop. A load still running is dropped.
    void setSource(std::unique_ptr<GridRowSource> source, int firstRows = 256);
    // Reads what is left now, under a wait cursor. True when every row is
    // in; false when the source failed (it has told the user).
    bool loadAll();
    // Holds the event loop's slices (say, until the first rows are painted).
    void holdSlices(bool hold);
    Load loadState() const { return m_load; }
    // How a failure of a later slice reaches the user, for every grid: the
    // program's one guard. Without one the error box shows its text.
    static void setFailureReport(std::function<void(std::exception_ptr)> report);
    bool isComplete() const { return m_load == Load::Complete; }

    const QList<GridColumn>& columns() const { return m_columns; }
    int columnOf(const QString& field) const;                 // -1 when no column shows it
    bool hasFooter() const;

    // Display rows.
    QVariant raw(int row, int column) const;                  // as loaded; invalid when the field is missing
    QVariant value(int row, const QString& field) const;      // any field of the query, shown or not
    QString text(int row, int column) const;                  // what the cell shows
    // The same text for a pass over many cells (the exports): a view of the
    // store's own text where the cell shows it as kept, else of the text
    // written into scratch; good until the next call with scratch or a
    // change of the rows.
    QStringView textView(int row, int column, CellScratch& scratch) const;
    QMetaType fieldType(int column) const;                    // invalid when the field is missing
    bool hasField(int column) const;
    // A sum column's footer says it is loading (or incomplete) until every row is in;
    // then its sum exactly (MoneySum), to 4 decimals in general format (2,
    // fixed, in a Fixed2 column), however many digits it has.
    QString footerText(int column) const;
    long double footerSum(int column) const;
    // First display row whose field equals value among the rows in, or -1.
    int find(const QString& field, const QVariant& value) const;
    // The query's fields and types.
    const GridFields& loaded() const { return m_fields; }
    int loadedIndex(int row) const { return m_order.at(size_t(row)); }

    // In-memory sort of every row (the load is completed first); ties keep
    // the query order.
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
    // Loading started, finished or failed.
    void loadStateChanged();

private:
    GridFormat effectiveFormat(int column) const;
    void install(std::unique_ptr<GridStore> store, std::shared_ptr<GridRowSource> source);
    void publish();                                           // rows read but not yet shown
    void addToFooter(size_t from, size_t to);
    std::exception_ptr pull(int maxRows, qint64 budgetMs);
    void failed(std::exception_ptr failure);
    void sliceFromLoop();
    int compareRows(int a, int b) const;                      // loaded indexes

    QList<GridColumn> m_columns;
    GridFields m_fields;
    std::unique_ptr<GridStore> m_store;
    std::shared_ptr<GridRowSource> m_source;
    Load m_load = Load::Complete;
    bool m_pulling = false;
    bool m_held = false;
    QTimer m_slices;
    QElapsedTimer m_sinceSlice;       // since the end of the last slice: the loop's own work
    QElapsedTimer m_sincePublish;     // since rows read were last shown
    std::vector<int> m_fieldOf;       // per column: field index, or -1
    std::vector<int> m_order;         // display row -> loaded index
    std::vector<MoneySum> m_sums;     // per column
    QList<SortKey> m_sort;
    std::function<QColor(const ListGridModel&, int)> m_rowColor;
};
