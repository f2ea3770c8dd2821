#pragma once
#include <QDialog>
#include <QList>
#include <QString>
#include <functional>

class ListGridModel;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QTableView;

// What the find dialog looks for.
struct GridFindOptions {
    enum class Match { AnyPart, Whole, Beginning };
    QString text;
    QList<int> columns;             // model columns searched, in the order shown
    Match match = Match::AnyPart;
    bool caseSensitive = false;
    bool backward = false;
};

struct GridCell {
    int row = -1;
    int column = -1;
    bool isValid() const { return row >= 0 && column >= 0; }
};

// The next cell after `from` (row by row, through the given columns, wrapping
// round once) whose shown text matches; an invalid cell when none does.
GridCell findInGrid(const ListGridModel& model, const GridCell& from, const GridFindOptions& options);

// The grid's find dialog (Ctrl+F): what to look for, among the columns the
// grid's view shows, in the order they stand. The grid runs the search and
// moves to the cell found (ListGrid::find). Stays open for the next search.
class GridFindDialog : public QDialog {
    Q_OBJECT
public:
    // search: runs one from the grid's current cell; true when found.
    GridFindDialog(QTableView* view, const ListGridModel& model, std::function<bool(const GridFindOptions&)> search,
                   QWidget* grid);

    QLineEdit* textEdit() const { return m_text; }
    QComboBox* matchBox() const { return m_match; }
    QComboBox* directionBox() const { return m_direction; }

    GridFindOptions options() const;
    // Finds the next match from the grid's current cell; true when found.
    bool findNext();

protected:
    void showEvent(QShowEvent* e) override;

private:
    void fillColumns();

    QTableView* m_view;
    const ListGridModel& m_model;
    std::function<bool(const GridFindOptions&)> m_find;
    QLineEdit* m_text;
    QComboBox* m_column;
    QComboBox* m_match;
    QComboBox* m_direction;
    QCheckBox* m_case;
};
