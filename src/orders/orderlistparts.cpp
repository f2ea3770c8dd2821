#include "orderlistparts.h"
#include "clock.h"
#include "datefield.h"
#include "dateformat.h"
#include "formkit.h"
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
    if (f.fromButton)
        DateField::attach(f.from, f.fromButton, DateField::Variant::HiddenButton, f.to);
    if (f.toButton)
        DateField::attach(f.to, f.toButton, DateField::Variant::HiddenButton);
    return f;
}

void DateRangeFields::setLastThirtyDays()
{
    const QDate today = appClock().today();
    from->setText(DateFormat::text(today.addDays(-30)));
    to->setText(DateFormat::text(today));
}
