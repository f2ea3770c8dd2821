/*
 * Builds the widgets the order lists and statistics share: a from/to date pair with optional
 * picker buttons, and a button row of query, the window's own buttons, export and back. add() only
 * creates and lays these out. wire() connects the buttons later, once the window's grid exists,
 * because export needs that grid.
 */
#include "orders/orderlistparts.h"
#include "platform/base/clock.h"
#include "common/datefield.h"
#include "platform/base/dateformat.h"
#include "platform/formkit.h"
#include "common/gridexport.h"
#include "shell/guarded.h"
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

DateRangeFields DateRangeFields::add(QWidget* box, QHBoxLayout* row, const QString& fromLabel, bool fromPicker,
                                     bool toPicker)
{
    DateRangeFields f;
    row->addWidget(new QLabel(fromLabel, box));
    f.from = FormKit::edit(box, "Edit2");
    row->addWidget(f.from);
    if (fromPicker) {
        f.fromButton = DateField::newButton(box, QStringLiteral("BitBtn7"));
        row->addWidget(f.fromButton);
    }
    row->addWidget(new QLabel(QStringLiteral("到"), box));
    f.to = FormKit::edit(box, "Edit3");
    row->addWidget(f.to);
    if (toPicker) {
        f.toButton = DateField::newButton(box, QStringLiteral("BitBtn8"));
        row->addWidget(f.toButton);
    }
    // The start's picker is attached only after both edits exist, because it is handed the end
    // edit so that picking the start moves on to the end; a window with only the start button
    // still gets that.
    if (f.fromButton)
        DateField::attach(f.from, f.fromButton, DateField::Variant::HiddenButton, f.to);
    if (f.toButton)
        DateField::attach(f.to, f.toButton, DateField::Variant::HiddenButton);
    return f;
}

void DateRangeFields::setLastThirtyDays()
{
    // today.addDays(-30): a today of 31 March gives a range of 1 March to 31 March, written in
    // DateFormat's text.
    const QDate today = appClock().today();
    from->setText(DateFormat::text(today.addDays(-30)));
    to->setText(DateFormat::text(today));
}

OrderButtonRow OrderButtonRow::add(QWidget* window, const std::function<void(QHBoxLayout* row)>& own)
{
    OrderButtonRow b;
    // The row is made without a parent; the caller adds it to its own layout, which then owns it.
    b.row = new QHBoxLayout;
    b.query = FormKit::button(window, "BitBtn1", QStringLiteral("查询"));
    b.row->addWidget(b.query);
    // own runs after 查询 is added and before 导出Excel, so the window's buttons land between them.
    if (own)
        own(b.row);
    b.exportButton = FormKit::button(window, "BitBtn5", QStringLiteral("导出Excel"));
    b.back = FormKit::button(window, "BitBtn6", QStringLiteral("返回"));
    b.row->addWidget(b.exportButton);
    b.row->addWidget(b.back);
    return b;
}

void OrderButtonRow::wire(QWidget* window, std::function<void()> query, const ListGrid* grid,
                          std::function<bool()> exportable) const
{
    // query is moved into the lambda, so the row keeps no copy of it; guarded() runs it on each
    // click.
    QObject::connect(this->query, &QPushButton::clicked, window, [query = std::move(query)] { guarded(query); });
    wireExportAndBack(window, grid, exportButton, back, std::move(exportable));
}
