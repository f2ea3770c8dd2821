#include "numerickeyfilter.h"
#include <QEvent>
#include <QKeyEvent>
#include <QWidget>

NumericKeyFilter::NumericKeyFilter(QObject* parent) : QObject(parent) {}

NumericKeyFilter* NumericKeyFilter::install(QWidget* edit)
{
    auto* f = new NumericKeyFilter(edit);
    edit->installEventFilter(f);
    edit->setAttribute(Qt::WA_InputMethodEnabled, false);
    return f;
}

bool NumericKeyFilter::accepts(const QKeyEvent* e)
{
    // Placeholder until the filter's rules land: everything passes.
    (void)e;
    return true;
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && !accepts(static_cast<QKeyEvent*>(event)))
        return true;
    return QObject::eventFilter(watched, event);
}
