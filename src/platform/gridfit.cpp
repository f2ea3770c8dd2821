#include "platform/gridfit.h"
#include <QHeaderView>
#include <QTableView>
#include <algorithm>
#include <numeric>

namespace GridFit {

QList<int> widths(const QList<int>& given, const QList<int>& wanted, int room)
{
    QList<int> out = given;
    int free = room - std::accumulate(given.begin(), given.end(), 0);
    if (free < 0) {
        // Too wide for the room: columns wider than their texts give up the
        // slack, the widest slack first, so the last columns come into view.
        QList<int> slack;
        for (int c = 0; c < given.size(); ++c)
            if (wanted.value(c) > 0 && wanted.at(c) < given.at(c))
                slack << c;
        std::stable_sort(slack.begin(), slack.end(), [&](int a, int b) {
            return given.at(a) - wanted.at(a) > given.at(b) - wanted.at(b);
        });
        for (int c : slack) {
            const int take = std::min(given.at(c) - wanted.at(c), -free);
            out[c] -= take;
            free += take;
            if (free == 0)
                break;
        }
        return out;
    }
    if (free == 0)
        return out;
    QList<int> needy;
    for (int c = 0; c < given.size(); ++c)
        if (wanted.value(c) > given.at(c))
            needy << c;
    std::stable_sort(needy.begin(), needy.end(), [&](int a, int b) {
        return wanted.at(a) - given.at(a) < wanted.at(b) - given.at(b);
    });
    for (int c : needy) {
        const int need = wanted.at(c) - given.at(c);
        const int take = std::min(need, free);
        out[c] += take;
        free -= take;
        if (free == 0)
            break;
    }
    return out;
}

int contentWidth(const QTableView* view, int column)
{
    // Public on the base class, protected on the table view.
    const int cells = static_cast<const QAbstractItemView*>(view)->sizeHintForColumn(column);
    const int title = view->horizontalHeader()->sectionSizeHint(column);
    return std::max(cells, title) + 4;
}

} // namespace GridFit
