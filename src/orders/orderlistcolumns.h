#pragma once
#include "platform/listgridmodel.h"

// The columns of the order lists and statistics, with the widths they start
// from; the grid widens them to the texts of the rows on screen where it has
// room.
namespace OrderColumns {

inline GridColumn text(const char* field, const char* title, int width)
{
    return GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), width).text();
}

inline GridColumn date(const char* field, const char* title, int width = 86)
{
    return GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), width).date();
}

// A money column, summed in the footer.
inline GridColumn money(const char* field, const char* title)
{
    return GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), 80).sum();
}

inline GridColumn number(const char* field, const char* title)
{
    return GridColumn(QString::fromLatin1(field), QString::fromUtf8(title), 64).number();
}

inline const QString& totalLabel()
{
    static const QString t = QStringLiteral("合计：");
    return t;
}

} // namespace OrderColumns
