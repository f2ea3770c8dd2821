#pragma once
#include "platform/gridfind.h"
#include "platform/listgridmodel.h"
#include <QFrame>
#include <QPointer>

class QLabel;
class QScrollBar;
class QTableView;
class ListGridFooter;
class ListGridView;

// What a window says about one of its list grids.
struct ListGridSpec {
    QString name;                       // objectName of the grid
    QList<GridColumn> columns;
    bool rowSelect = false;             // whole row highlighted instead of one cell
    bool titleSort = true;              // a title click sorts the loaded rows (with markers)
    // Where a mouse click on a row stores the row's iid (the program-wide
    // CurrentIid for the grids that record it); keyboard moves never do.
    qint64* clickedIid = nullptr;
    QString iidField = QStringLiteral("iid");
    // Font colour of a row (by display row); an invalid colour keeps the grid's.
    std::function<QColor(const ListGridModel&, int)> rowColor;
};

// The read-only list grid of every business window: title row, row numbers
// in the indicator column, in-memory title sort, one footer row when a column
// has a footer, Enter moving like Tab, Ctrl+F find. Rows come whole
// (GridRows) or from a source: the first screen at once, the rest in slices
// from the event loop. What needs every row (title sort, find, locate, the
// last row, exports and printing) completes the load first; the footer sums
// and a mark over the cells say when rows are still missing. The grid itself
// never changes or deletes a row.
class ListGrid : public QFrame {
    Q_OBJECT
public:
    explicit ListGrid(ListGridSpec spec, QWidget* parent = nullptr);
    ~ListGrid() override;

    const ListGridSpec& spec() const { return m_spec; }
    ListGridModel& model() { return *m_model; }
    const ListGridModel& model() const { return *m_model; }
    QTableView* view() const;

    // Replaces the rows (query order, no sort) and stands on the first row.
    void load(GridRows rows);
    // The same from a source; a load still running is dropped. A failure
    // before the first rows throws and leaves the grid as it was.
    void load(std::unique_ptr<GridRowSource> source);
    // Every row of the source now, before it returns: a short list whose
    // connection runs other statements right after. Throws what the source
    // throws and leaves the grid as it was.
    void loadWhole(std::unique_ptr<GridRowSource> source);
    // Reads the rows still missing now, under a wait cursor. True when every
    // row is in; false when the source failed (the user has been told).
    // Completing the load changes no row the grid shows, hence const.
    bool loadAll() const;
    bool isComplete() const { return m_model->isComplete(); }
    void clear();
    int rowCount() const { return m_model->rowCount(); }
    bool isEmpty() const { return rowCount() == 0; }

    // The highlighted row as shown, whether reached by mouse or keyboard;
    // -1 / invalid / 0 when the grid has no rows.
    int currentRow() const;
    int currentColumn() const;
    QVariant currentValue(const QString& field) const;
    qint64 currentIid() const;
    // The last row shown while rows are still arriving stands for the list's
    // last row: the load is completed and the grid moves there.
    void setCurrent(int row, int column = -1);

    // Moves to the first row whose field equals value (among every row: the
    // load is completed first); otherwise to the first row. True when found.
    bool locate(const QString& field, const QVariant& value);
    bool locateIid(qint64 iid) { return locate(m_spec.iidField, iid); }

    // A click on a title: sorts by that column alone, reversing it when it is
    // already the only sort; with add (Ctrl held) the column joins the sort or
    // reverses there.
    void titleClicked(int column, bool add);

    // Column widths as shown (the user may have resized them).
    int columnWidth(int column) const;
    int indicatorWidth() const;
    // The row the indicator's marker points at.
    int markedRow() const;
    int rowHeight() const;

    // Moves to the next cell after the current one whose shown text
    // matches, among every row (the load is completed first); says so when
    // none does. True when found.
    bool find(const GridFindOptions& options);
    void openFind();
    GridFindDialog* findDialog() const { return m_find; }

Q_SIGNALS:
    // The highlighted row's number changed: a move, a reload, or a sort that carried it elsewhere.
    void currentRowChanged(int row);

protected:
    void resizeEvent(QResizeEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void afterLoad();
    void moveTo(int row, int column);
    void showLoadState();
    void updateIndicator();
    void followCurrentRow();
    // Measures what the texts of the rows on screen need and applies it (fitToRoom).
    void fitColumns();
    // The rows the cells have room for, the last one perhaps in part.
    int shownRows() const;
    // Widens columns to their texts as far as the grid's width allows.
    void fitToRoom();
    bool isFigure(int column) const;
    void onClicked(int row);

    ListGridSpec m_spec;
    ListGridModel* m_model;
    ListGridView* m_view;
    ListGridFooter* m_footer = nullptr;
    QScrollBar* m_hbar;
    QLabel* m_loadState;
    QPointer<GridFindDialog> m_find;
    QList<int> m_given;    // each column's width before its texts are measured
    QList<int> m_wanted;   // what its texts need; empty until rows came
    int m_measuredRows = 0; // the rows on screen when they were measured
    bool m_fitting = false;
    bool m_userSized = false;   // a column the user resized keeps its width
    friend class ListGridView;
};
