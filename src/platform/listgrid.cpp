/*
 * Builds the read-only list grid from a QTableView with two replaced headers, a painted footer
 * row, an outer horizontal scroll bar and a floating load-state label, all driven by one
 * ListGridModel. Every load goes through the model's setRows or setSource and then afterLoad,
 * which sizes the indicator column, fits the columns to the texts on screen and stands on the
 * first row. The model's signals keep the widgets in step: rowsInserted widens the indicator and
 * fits columns for a first slice, loadStateChanged places the label, and layoutChanged moves the
 * marker after a sort. Anything that needs every row calls loadAll first, and any column resize
 * not made by fitToRoom turns column fitting off.
 */
#include "platform/listgrid.h"
#include "platform/gridfit.h"
#include "platform/gridfind.h"
#include "platform/uiservices.h"
#include <limits>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QTimer>
#include <QTableView>
#include <QVBoxLayout>

namespace {

// Right part of the indicator column kept for the current-row marker.
constexpr int kIndicatorMarker = 11;
// Air on each side of the number, so it never touches the column's edge or
// the marker.
constexpr int kIndicatorPadding = 3;
// The rows a grid not on screen measures for its column widths.
constexpr int kUnshownRows = 500;
// How long rows wait for the first screen to be painted.
constexpr int kPaintWaitMs = 200;

// The indicator column: the row's number in the order shown, and the marker
// of the current row.
class RowNumberHeader : public QHeaderView {
public:
    // Sections are fixed and not clickable: the numbers are painted, not chosen, and every row
    // takes the default section size the grid sets from rowHeight.
    explicit RowNumberHeader(QWidget* parent) : QHeaderView(Qt::Vertical, parent)
    {
        setSectionsClickable(false);
        setHighlightSections(false);
        setSectionResizeMode(QHeaderView::Fixed);
    }

    // paintSection centres the number in m_width, and updateGeometry makes the layout ask sizeHint
    // again for the new width.
    void setIndicatorWidth(int w)
    {
        m_width = w;
        setFixedWidth(w);
        updateGeometry();
    }
    int indicatorWidth() const { return m_width; }
    int currentRow() const { return m_current; }
    // The whole viewport repaints so that the row losing the marker and the row gaining it both
    // redraw; -1 draws no marker at all.
    void setCurrentRow(int row)
    {
        m_current = row;
        viewport()->update();
    }

    // The width is the computed indicator width; the model gives no vertical header data, so the
    // base has nothing of its own to measure.
    QSize sizeHint() const override { return {m_width, QHeaderView::sizeHint().height()}; }

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override
    {
        // The base leaves an empty clip behind when the painter had none.
        painter->save();
        QHeaderView::paintSection(painter, rect, logicalIndex);
        painter->restore();
        // A second save, because the number and the marker change the font, the pen and
        // antialiasing, and all of these must be undone before the next section paints.
        painter->save();
        // The grid's font is used so that the numbers match the size of the cells' texts.
        const QFont font = parentWidget() ? parentWidget()->font() : this->font();
        painter->setFont(font);
        painter->setPen(palette().color(QPalette::ButtonText));
        const QFontMetrics fm(font);
        // Numbers count display rows from 1; a sort reorders only the model's rows, so the column
        // still reads 1, 2, 3 from the top.
        const QString number = QString::number(logicalIndex + 1);
        const int tw = fm.horizontalAdvance(number);
        // Centred in the column less the marker; ends 2 pixels above the row's bottom.
        const int x = rect.left() + (m_width - tw - kIndicatorMarker) / 2;
        // rect.bottom() + 1 is the row's lower edge: with a 24-pixel row and an 18-pixel font, the
        // text's top lands 4 pixels below the row's top.
        const int top = rect.bottom() + 1 - fm.height() - 2;
        painter->drawText(QRect(x, top, tw, fm.height()), Qt::AlignLeft | Qt::AlignTop, number);
        if (logicalIndex == m_current) {
            // A right-pointing triangle 5 wide and 8 high, starting 3 pixels into the 11-pixel
            // strip at the column's right.
            const int mx = rect.right() - kIndicatorMarker + 3;
            const int my = rect.center().y();
            QPainterPath marker;
            marker.moveTo(mx, my - 4);
            marker.lineTo(mx + 5, my);
            marker.lineTo(mx, my + 4);
            marker.closeSubpath();
            painter->setRenderHint(QPainter::Antialiasing);
            painter->fillPath(marker, palette().color(QPalette::ButtonText));
        }
        painter->restore();
    }

private:
    // At first only the marker strip; updateIndicator, which the grid's constructor calls, adds
    // the digits and the padding.
    int m_width = kIndicatorMarker;
    // -1 marks no row.
    int m_current = -1;
};

// The title row: centred titles, sort markers on every sorted column, and the
// keyboard modifiers of the click that sorts.
class SortHeader : public QHeaderView {
public:
    // The base's own sort indicator stays off; initStyleOptionForIndex draws markers from the
    // model's sort keys instead, so more than one column can carry one.
    SortHeader(ListGridModel* model, QWidget* parent) : QHeaderView(Qt::Horizontal, parent), m_model(model)
    {
        setSectionsClickable(true);
        setSortIndicatorShown(false);
        setDefaultAlignment(Qt::AlignCenter);
        setSectionResizeMode(QHeaderView::Interactive);
        setStretchLastSection(false);
        setHighlightSections(false);
    }
    // m_mods is set before the base release handler runs, so a click signal sent from that handler
    // reads this click's modifiers.
    Qt::KeyboardModifiers lastModifiers() const { return m_mods; }
    // The grid sets this from ListGridSpec::titleSort; false draws no sort marker on any title.
    bool markers = true;

protected:
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        m_mods = e->modifiers();
        QHeaderView::mouseReleaseEvent(e);
    }

    void initStyleOptionForIndex(QStyleOptionHeader* opt, int logicalIndex) const override
    {
        QHeaderView::initStyleOptionForIndex(opt, logicalIndex);
        opt->textAlignment = Qt::AlignCenter;
        if (!markers)
            return;
        for (const ListGridModel::SortKey& k : m_model->sortKeys()) {
            if (k.column == logicalIndex) {
                // Ascending shows the upward marker, as on the desktop the users know.
                opt->sortIndicator = k.order == Qt::AscendingOrder ? QStyleOptionHeader::SortUp
                                                                   : QStyleOptionHeader::SortDown;
            }
        }
    }

private:
    ListGridModel* m_model;
    Qt::KeyboardModifiers m_mods;
};

} // namespace

// The cells. Enter moves like Tab, Ctrl+F finds, and Ctrl+Delete deletes
// nothing: rows go only through the windows' own commands.
class ListGridView : public QTableView {
public:
    explicit ListGridView(ListGrid* grid) : QTableView(grid), m_grid(grid) {}

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        // Keypad Enter carries KeypadModifier; masking it lets both Enter keys count as unmodified
        // while still telling Ctrl apart.
        const Qt::KeyboardModifiers mods = e->modifiers() & ~Qt::KeypadModifier;
        if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) && mods == Qt::NoModifier) {
            // The base gets a made-up Tab, so Enter moves through the cells with the tab-key
            // navigation that the grid turns on.
            QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
            QTableView::keyPressEvent(&tab);
            e->accept();
            return;
        }
        if (e->key() == Qt::Key_F && mods == Qt::ControlModifier) {
            m_grid->openFind();
            e->accept();
            return;
        }
        // Accepted and dropped: the base never sees Ctrl+Delete or Ctrl+Insert.
        if ((e->key() == Qt::Key_Delete || e->key() == Qt::Key_Insert) && mods.testFlag(Qt::ControlModifier)) {
            e->accept();
            return;
        }
        // The last row is the list's, not the last one in so far.
        if (e->key() == Qt::Key_End && mods.testFlag(Qt::ControlModifier))
            m_grid->loadAll();
        // For Ctrl+End the load is already complete here, so the base's move lands on the true
        // last row.
        QTableView::keyPressEvent(e);
    }

    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override
    {
        QTableView::currentChanged(current, previous);
        // Only a change of row reaches the marker and the signal; moving along one row emits
        // nothing.
        if (current.row() != previous.row()) {
            static_cast<RowNumberHeader*>(verticalHeader())->setCurrentRow(current.row());
            Q_EMIT m_grid->currentRowChanged(current.row());
        }
    }

private:
    ListGrid* m_grid;
};

// The footer row, aligned with the columns above it.
class ListGridFooter : public QWidget {
public:
    ListGridFooter(ListGrid* grid, QTableView* view) : QWidget(grid), m_grid(grid), m_view(view)
    {
        setObjectName(QStringLiteral("footer"));
        setAutoFillBackground(false);
    }

    // One grid row plus 2 pixels high; the vertical layout gives it the grid's width.
    QSize sizeHint() const override { return {100, m_grid->rowHeight() + 2}; }
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        p.fillRect(rect(), palette().color(QPalette::Button));
        const QColor line = palette().color(QPalette::Mid);
        p.setPen(line);
        p.drawLine(0, 0, width(), 0);
        // Cells start at the view's offset inside the grid plus the indicator column; the part of
        // the footer under the indicator stays empty.
        const int left = m_view->x() + m_view->verticalHeader()->width();
        p.drawLine(left - 1, 0, left - 1, height());
        // The clip keeps columns scrolled off to the left from painting under the indicator.
        p.setClipRect(QRect(left, 0, width() - left, height()));
        const ListGridModel& model = m_grid->model();
        const QFontMetrics fm(font());
        for (int c = 0; c < model.columnCount(); ++c) {
            if (m_view->isColumnHidden(c))
                continue;
            // sectionViewportPosition already takes off the horizontal scroll, which is why the
            // footer repaints whenever the scroll bar's value changes.
            const int x = left + m_view->horizontalHeader()->sectionViewportPosition(c);
            const int w = m_view->columnWidth(c);
            const QRect cell(x, 1, w, height() - 1);
            p.setPen(line);
            p.drawLine(cell.right(), 1, cell.right(), height());
            const QString t = model.footerText(c);
            if (t.isEmpty())
                continue;
            p.setPen(palette().color(QPalette::ButtonText));
            // 3 pixels on the left and 4 on the right: the 7 that fitColumns adds to a footer
            // text's width.
            const QRect textRect = cell.adjusted(3, 0, -4, 0);
            // Footer texts take the same alignment as the column's cells, so a sum lines up under
            // right-aligned figures.
            p.drawText(textRect, int(model.alignment(c)), fm.elidedText(t, Qt::ElideRight, textRect.width()));
        }
    }

private:
    ListGrid* m_grid;
    QTableView* m_view;
};

// Members initialise in declaration order, so m_spec has been moved in before m_model reads its
// columns.
ListGrid::ListGrid(ListGridSpec spec, QWidget* parent)
    : QFrame(parent), m_spec(std::move(spec)), m_model(new ListGridModel(m_spec.columns, this)),
      m_view(new ListGridView(this)), m_hbar(new QScrollBar(Qt::Horizontal, this)), m_loadState(new QLabel(this))
{
    setObjectName(m_spec.name);
    setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    if (m_spec.rowColor)
        m_model->setRowColor(m_spec.rowColor);

    m_view->setObjectName(m_spec.name + QStringLiteral("_view"));
    m_view->setFrameStyle(QFrame::NoFrame);
    // Replaced before setModel, so the view hands its rows to RowNumberHeader and the casts
    // elsewhere in this file hold.
    m_view->setVerticalHeader(new RowNumberHeader(m_view));
    auto* titles = new SortHeader(m_model, m_view);
    titles->markers = m_spec.titleSort;
    m_view->setHorizontalHeader(titles);
    m_view->setModel(m_model);
    m_view->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_view->setSelectionMode(QAbstractItemView::SingleSelection);
    // rowSelect highlights the whole row; otherwise only the current cell is highlighted.
    m_view->setSelectionBehavior(m_spec.rowSelect ? QAbstractItemView::SelectRows : QAbstractItemView::SelectItems);
    // Tab moves between cells, and ListGridView turns Enter into Tab as well.
    m_view->setTabKeyNavigation(true);
    // The view's own sorting stays off; titles sort through titleClicked and the model's sortBy,
    // which can hold several keys.
    m_view->setSortingEnabled(false);
    m_view->setWordWrap(false);
    m_view->setCornerButtonEnabled(false);
    // The inner bar is never shown; m_hbar, laid out below the footer, mirrors it.
    m_view->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

    const QFontMetrics fm(m_view->font());
    auto* rows = m_view->verticalHeader();
    // Rows never shrink below one line of text; the default height is rowHeight, the text plus 6.
    rows->setMinimumSectionSize(fm.height());
    rows->setDefaultSectionSize(rowHeight());

    for (int c = 0; c < m_spec.columns.size(); ++c) {
        const GridColumn& col = m_spec.columns.at(c);
        // A column without a width gets its title plus 16, at least 64: a 30-pixel title gives 64,
        // a 70-pixel title gives 86. m_given keeps this as the column's floor for fitToRoom.
        m_given << (col.width > 0 ? col.width : qMax(64, fm.horizontalAdvance(col.title) + 16));
        m_view->setColumnWidth(c, m_given.last());
        m_view->setColumnHidden(c, !col.visible);
    }
    // fitToRoom sets m_fitting while it resizes, so any other resize counts as the user's and
    // stops all later fitting.
    connect(titles, &QHeaderView::sectionResized, this, [this] {
        if (!m_fitting)
            m_userSized = true;
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_view, 1);
    // The footer exists only when at least one column declares a footer.
    if (m_model->hasFooter()) {
        m_footer = new ListGridFooter(this, m_view);
        layout->addWidget(m_footer);
        // The footer repaints whenever the columns move under it: a resize, a horizontal scroll,
        // or a reset that brings new rows and sums.
        connect(titles, &QHeaderView::sectionResized, m_footer, qOverload<>(&QWidget::update));
        connect(m_view->horizontalScrollBar(), &QScrollBar::valueChanged, m_footer, qOverload<>(&QWidget::update));
        connect(m_model, &QAbstractItemModel::modelReset, m_footer, qOverload<>(&QWidget::update));
    }
    // Rows arriving in slices widen the indicator; the footer and the mark say when all are in.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, &ListGrid::updateIndicator);
    // The first rows of a grid that was empty size its columns.
    connect(m_model, &QAbstractItemModel::rowsInserted, this, [this](const QModelIndex&, int first) {
        // A first row of 0 means the view had no rows before: the first slice of a load whose
        // opening rows were none.
        if (first == 0)
            fitColumns();
    });
    connect(m_model, &ListGridModel::loadStateChanged, this, &ListGrid::showLoadState);
    m_loadState->setObjectName(QStringLiteral("loadState"));
    // The label sits over the cells; letting mouse events through keeps the cells under it
    // clickable.
    m_loadState->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_loadState->setAutoFillBackground(true);
    m_loadState->setContentsMargins(4, 1, 4, 1);
    m_loadState->hide();
    // Added after the footer, so the scroll bar sits at the very bottom of the grid.
    layout->addWidget(m_hbar);

    // The view's own horizontal bar stays hidden; this one sits below the footer.
    QScrollBar* inner = m_view->horizontalScrollBar();
    m_hbar->setVisible(false);
    // Range and steps follow the inner bar; the outer bar shows only when there is something to
    // scroll.
    connect(inner, &QScrollBar::rangeChanged, this, [this, inner](int min, int max) {
        m_hbar->setRange(min, max);
        m_hbar->setPageStep(inner->pageStep());
        m_hbar->setSingleStep(inner->singleStep());
        m_hbar->setVisible(max > min);
    });
    // A two-way link between the bars; setValue emits only on a real change, so the pair settles
    // instead of looping.
    connect(inner, &QScrollBar::valueChanged, m_hbar, &QScrollBar::setValue);
    connect(m_hbar, &QScrollBar::valueChanged, inner, &QScrollBar::setValue);

    // clicked comes only from the mouse, so keyboard moves never store a clicked iid.
    connect(m_view, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) { onClicked(i.row()); });
    // Ctrl held at the release adds the column to the sort instead of replacing it.
    connect(titles, &QHeaderView::sectionClicked, this, [this, titles](int column) {
        if (m_spec.titleSort)
            titleClicked(column, titles->lastModifiers().testFlag(Qt::ControlModifier));
    });
    // The titles repaint so that their markers follow the model's keys.
    connect(m_model, &ListGridModel::sortChanged, titles, [titles] { titles->viewport()->update(); });
    // A sort moves the current record to another row without a current change.
    connect(m_model, &QAbstractItemModel::layoutChanged, this, &ListGrid::followCurrentRow);

    // The viewport's Paint and Resize events drive eventFilter: the first paint releases held
    // slices, and a resize refits the columns.
    m_view->viewport()->installEventFilter(this);
    setFocusProxy(m_view);
    // Sizes the indicator for zero rows before any load arrives.
    updateIndicator();
}

ListGrid::~ListGrid() = default;

QTableView* ListGrid::view() const
{
    return m_view;
}

int ListGrid::rowHeight() const
{
    // The text height plus 6: an 18-pixel font gives 24-pixel rows, and the footer uses the same
    // height.
    return QFontMetrics(m_view->font()).height() + 6;
}

int ListGrid::shownRows() const
{
    // Plus one for a row only partly shown: a 100-pixel viewport with 24-pixel rows gives 4 + 1 =
    // 5.
    return m_view->viewport()->height() / rowHeight() + 1;
}

void ListGrid::load(GridRows rows)
{
    m_model->setRows(std::move(rows));
    afterLoad();
}

void ListGrid::load(std::unique_ptr<GridRowSource> source)
{
    m_model->setSource(std::move(source));
    afterLoad();
    // The first rows paint before the rest starts to arrive; a grid that
    // gets no paint soon (covered, say) loads on regardless.
    if (!m_model->isComplete() && isVisible()) {
        // The model keeps its slices back until the viewport's first Paint (see eventFilter) or,
        // if that paint never comes, the timer below.
        m_model->holdSlices(true);
        // The timer's context is the model, so the call is dropped if the model is gone before it
        // fires.
        QTimer::singleShot(kPaintWaitMs, m_model, [model = m_model] { model->holdSlices(false); });
    }
}

void ListGrid::loadWhole(std::unique_ptr<GridRowSource> source)
{
    // With firstRows at the largest int, setSource reads the source to its end before install, so
    // no slices follow.
    m_model->setSource(std::move(source), std::numeric_limits<int>::max());
    afterLoad();
}

bool ListGrid::eventFilter(QObject* watched, QEvent* e)
{
    // Set off from within the paint: the slices start once it is done.
    if (e->type() == QEvent::Paint && watched == m_view->viewport())
        m_model->holdSlices(false);
    // More room (the window shown or maximised) shows more of the texts,
    // and more rows, whose texts count too.
    if (e->type() == QEvent::Resize && watched == m_view->viewport()) {
        // Measure again only when more rows are shown than were measured and the list has them: 5
        // measured, 20 now shown and 100 loaded measures again. Otherwise the measured widths are
        // only shared out over the new room.
        if (!m_wanted.isEmpty() && shownRows() > m_measuredRows && rowCount() > m_measuredRows)
            fitColumns();
        else
            fitToRoom();
    }
    return QFrame::eventFilter(watched, e);
}

void ListGrid::afterLoad()
{
    updateIndicator();
    // An empty load measures nothing; the first rows inserted later at row 0 fit the columns then.
    if (m_model->rowCount() > 0)
        fitColumns();
    // Column -1 keeps the current column if it is visible, otherwise the first visible one.
    moveTo(0, -1);
}

bool ListGrid::loadAll() const
{
    return m_model->loadAll();
}

void ListGrid::showLoadState()
{
    // The footer's sum texts depend on the load state, so it repaints with every change of state.
    if (m_footer)
        m_footer->update();
    // Complete hides the label; Loading and Failed each set their own text and then place it.
    switch (m_model->loadState()) {
    case ListGridModel::Load::Complete:
        m_loadState->hide();
        return;
    case ListGridModel::Load::Loading:
        m_loadState->setText(QStringLiteral("加载中…"));
        break;
    case ListGridModel::Load::Failed:
        m_loadState->setText(QStringLiteral("未加载完"));
        break;
    }
    m_loadState->adjustSize();
    // Bottom right over the cells, where it hides the least.
    const QRect cells(m_view->viewport()->mapTo(this, QPoint(0, 0)), m_view->viewport()->size());
    m_loadState->move(cells.right() - m_loadState->width() - 2, cells.bottom() - m_loadState->height() - 2);
    m_loadState->show();
    m_loadState->raise();
}

void ListGrid::resizeEvent(QResizeEvent* e)
{
    QFrame::resizeEvent(e);
    // Places the label again after a resize, keeping it in the cells' lower right corner.
    if (m_loadState->isVisible())
        showLoadState();
}

void ListGrid::clear()
{
    // An empty row set: afterLoad then clears the current index and the marker through moveTo.
    load(GridRows{});
}

void ListGrid::fitColumns()
{
    // Once the user has resized a column, widths are left as the user set them.
    if (m_userSized)
        return;
    // The footer font measures footer texts, the same font the footer paints them in.
    const QFontMetrics fm(m_footer ? m_footer->font() : font());
    // The texts of the rows on screen, not of the rows below them: a long
    // first page would cost more to measure than to read. A grid not on
    // screen has no rows there yet and measures its first ones.
    m_measuredRows = m_view->isVisible() ? shownRows() : kUnshownRows;
    // The header's own measuring of column contents reads the same number of rows.
    m_view->horizontalHeader()->setResizeContentsPrecision(m_measuredRows);
    m_wanted.clear();
    for (int c = 0; c < m_spec.columns.size(); ++c) {
        if (m_view->isColumnHidden(c)) {
            // Hidden columns want 0 but keep their slot, so that m_wanted stays indexed by column.
            m_wanted << 0;
            continue;
        }
        int need = GridFit::contentWidth(m_view, c);
        const QString footer = m_model->footerText(c);
        if (!footer.isEmpty())
            need = qMax(need, fm.horizontalAdvance(footer) + 7 + 4);
        m_wanted << need;
    }
    fitToRoom();
}

bool ListGrid::isFigure(int column) const
{
    // An explicit format decides; Auto falls back to the field's declared type.
    switch (m_spec.columns.at(column).format) {
    case GridFormat::Date:
    case GridFormat::Number:
    case GridFormat::Fixed2:
        return true;
    case GridFormat::Auto: {
        const QMetaType t = m_model->fieldType(column);
        return GridText::isDateType(t) || GridText::isFloatType(t) || GridText::isIntegerType(t);
    }
    default:
        return false;
    }
}

void ListGrid::fitToRoom()
{
    if (m_userSized || m_wanted.isEmpty())
        return;
    // A copy: m_given keeps the window's widths, while each pass works out its own floors.
    QList<int> given = m_given;
    for (int c = 0; c < given.size(); ++c) {
        if (m_view->isColumnHidden(c))
            given[c] = 0;
        // A column the window gave no width takes its texts' width, room or not.
        else if (m_spec.columns.at(c).width <= 0)
            given[c] = qBound(48, m_wanted.at(c), 360);
        // Dates and figures are short and useless cut: whole, room or not.
        else if (isFigure(c))
            given[c] = qMax(given.at(c), qMin(m_wanted.at(c), 360));
    }
    // GridFit::widths gets these floors, what the texts want and the viewport's width, and returns
    // one width for each column.
    const QList<int> widths = GridFit::widths(given, m_wanted, m_view->viewport()->width());
    // The flag tells the sectionResized handler that these resizes are not the user's.
    m_fitting = true;
    for (int c = 0; c < widths.size(); ++c)
        if (!m_view->isColumnHidden(c) && m_view->columnWidth(c) != widths.at(c))
            m_view->setColumnWidth(c, widths.at(c));
    m_fitting = false;
}

void ListGrid::updateIndicator()
{
    if (m_footer)
        m_footer->update();
    const QFontMetrics fm(m_view->font());
    auto* header = static_cast<RowNumberHeader*>(m_view->verticalHeader());
    // Digits of the row count, 3 pixels on each side, then the marker strip: 1234 rows in 7-pixel
    // digits gives 28 + 6 + 11 = 45.
    const int width = fm.horizontalAdvance(QString::number(rowCount())) + 2 * kIndicatorPadding + kIndicatorMarker;
    // Returns early when the width is unchanged, so rows arriving without a new digit cost no new
    // layout.
    if (width == header->indicatorWidth())
        return;
    header->setIndicatorWidth(width);
    // The view lays out its headers again for the new width.
    QMetaObject::invokeMethod(m_view, "updateGeometries");
}

int ListGrid::indicatorWidth() const
{
    return static_cast<RowNumberHeader*>(m_view->verticalHeader())->indicatorWidth();
}

int ListGrid::columnWidth(int column) const
{
    // A hidden column reports 0, whatever width the view still holds for it.
    return m_view->isColumnHidden(column) ? 0 : m_view->columnWidth(column);
}

int ListGrid::currentRow() const
{
    const QModelIndex i = m_view->currentIndex();
    // A current index past the last row counts as none.
    return i.isValid() && i.row() < rowCount() ? i.row() : -1;
}

int ListGrid::currentColumn() const
{
    const QModelIndex i = m_view->currentIndex();
    return i.isValid() ? i.column() : -1;
}

QVariant ListGrid::currentValue(const QString& field) const
{
    const int row = currentRow();
    // No current row gives a null QVariant.
    return row < 0 ? QVariant() : m_model->value(row, field);
}

qint64 ListGrid::currentIid() const
{
    // With no current row, the null value converts to 0.
    return currentValue(m_spec.iidField).toLongLong();
}

void ListGrid::setCurrent(int row, int column)
{
    // While loading, the last row shown is not the list's last: completing the load first makes
    // row the true last row, so 200 rows shown of 5000 moves to row 4999.
    if (!m_model->isComplete() && row >= 0 && row == rowCount() - 1) {
        loadAll();
        row = rowCount() - 1;
    }
    moveTo(row, column);
}

void ListGrid::moveTo(int row, int column)
{
    // An out-of-range row clears the current index and the marker.
    if (row < 0 || row >= rowCount()) {
        m_view->setCurrentIndex({});
        static_cast<RowNumberHeader*>(m_view->verticalHeader())->setCurrentRow(-1);
        return;
    }
    // Falls back to the current column, then to the first visible one; if every column is hidden,
    // the loop stops at the last column.
    if (column < 0 || column >= m_model->columnCount() || m_view->isColumnHidden(column)) {
        column = currentColumn();
        if (column < 0 || m_view->isColumnHidden(column)) {
            column = 0;
            while (column < m_model->columnCount() - 1 && m_view->isColumnHidden(column))
                ++column;
        }
    }
    const QModelIndex i = m_model->index(row, column);
    m_view->setCurrentIndex(i);
    // Scrolls so the new current cell is on screen.
    m_view->scrollTo(i);
}

bool ListGrid::locate(const QString& field, const QVariant& value)
{
    loadAll();
    const int row = m_model->find(field, value);
    // When nothing matches, the grid stands on the first row and reports false.
    moveTo(row >= 0 ? row : 0, -1);
    return row >= 0;
}

void ListGrid::titleClicked(int column, bool add)
{
    QList<ListGridModel::SortKey> keys = m_model->sortKeys();
    const auto it = std::find_if(keys.begin(), keys.end(),
                                 [column](const ListGridModel::SortKey& k) { return k.column == column; });
    const auto reversed = [](Qt::SortOrder o) {
        return o == Qt::AscendingOrder ? Qt::DescendingOrder : Qt::AscendingOrder;
    };
    // With keys [A asc]: clicking A gives [A desc], clicking B gives [B asc], Ctrl+clicking B
    // gives [A asc, B asc], and Ctrl+clicking A then gives [A desc, B asc].
    if (add) {
        if (it != keys.end())
            it->order = reversed(it->order);
        else
            keys.append({column, Qt::AscendingOrder});
    } else if (keys.size() == 1 && it != keys.end()) {
        it->order = reversed(it->order);
    } else {
        keys = {{column, Qt::AscendingOrder}};
    }
    // sortBy completes the load before it orders the rows.
    m_model->sortBy(keys);
    m_view->viewport()->update();
    // The row numbers repaint too, since the marker's row may now hold another record.
    m_view->verticalHeader()->viewport()->update();
    const int row = currentRow();
    // Keeps the current record on screen at its new place.
    if (row >= 0)
        m_view->scrollTo(m_view->currentIndex());
}

void ListGrid::followCurrentRow()
{
    auto* header = static_cast<RowNumberHeader*>(m_view->verticalHeader());
    const int row = currentRow();
    // Unchanged row: no repaint and no signal.
    if (row == markedRow())
        return;
    // Reached after a sort: the persistent current index has moved, so the marker and the signal
    // follow it.
    header->setCurrentRow(row);
    Q_EMIT currentRowChanged(row);
}

int ListGrid::markedRow() const
{
    return static_cast<RowNumberHeader*>(m_view->verticalHeader())->currentRow();
}

void ListGrid::onClicked(int row)
{
    // Clicks outside the rows are ignored.
    if (row < 0 || row >= rowCount())
        return;
    // The iid is written only when the window gave a place for it.
    if (m_spec.clickedIid)
        *m_spec.clickedIid = m_model->value(row, m_spec.iidField).toLongLong();
}

void ListGrid::openFind()
{
    // Made once and reused; m_find is a QPointer, so it turns null if the dialog is deleted and a
    // new one is then made.
    if (!m_find)
        m_find = new GridFindDialog(m_view, *m_model, [this](const GridFindOptions& o) { return find(o); }, this);
    m_find->show();
    m_find->raise();
    m_find->activateWindow();
}

bool ListGrid::find(const GridFindOptions& options)
{
    // Every row is searched, not just those in so far.
    loadAll();
    // The search starts from the current cell.
    const GridCell found = findInGrid(*m_model, {currentRow(), currentColumn()}, options);
    if (!found.isValid()) {
        // The hint shows the searched text and the method returns false.
        ui().show(UiServices::Box::Hint, QStringLiteral("没有找到“%1”").arg(options.text));
        return false;
    }
    // The load is complete here, so setCurrent's last-row rule reads nothing more.
    setCurrent(found.row, found.column);
    return true;
}
