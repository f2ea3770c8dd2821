#pragma once
#include <QList>

class QTableView;

// Column widths for grids that show their texts whole where they have room.
namespace GridFit {

// Each column gets at least its given width; the room left over goes to the
// columns that want more, the smallest need first, so as many columns as
// possible show whole texts; the last one served takes what remains.
// Where the given widths overrun the room, the columns wider than their
// texts shrink towards them, just enough; none shrinks below its texts.
QList<int> widths(const QList<int>& given, const QList<int>& wanted, int room);

// The width column's title and cells need in view (the rows Qt samples for
// resizing to contents), with a little air.
int contentWidth(const QTableView* view, int column);

} // namespace GridFit
