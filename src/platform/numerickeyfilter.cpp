#include "platform/numerickeyfilter.h"
#include <QCoreApplication>
#include <QEvent>
#include <QInputMethodEvent>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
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
    switch (e->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Escape:
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return false;
    default:
        break;
    }
    // Select-all works as in every other field, so typing replaces a number.
    if (e->matches(QKeySequence::SelectAll))
        return true;
    // Copy, cut, paste and undo arrive as control characters in the fields
    // this filter guards and are dropped with them; the context menu still
    // pastes.
    if (e->matches(QKeySequence::Copy) || e->matches(QKeySequence::Cut) || e->matches(QKeySequence::Paste)
        || e->matches(QKeySequence::Undo) || e->matches(QKeySequence::Redo))
        return false;
    if ((e->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
        && e->key() >= Qt::Key_Space && e->key() <= Qt::Key_AsciiTilde)
        return false;
    const QString t = e->text();
    if (t.isEmpty() || !t.at(0).isPrint())
        return true; // a key that types nothing: navigation, Delete, Tab
    return t.size() == 1 && QStringLiteral("-.0123456789").contains(t.at(0));
}

QMenu* NumericKeyFilter::contextMenu(QLineEdit* edit)
{
    QMenu* menu = edit->createStandardContextMenu();
    for (QAction* a : menu->actions()) {
        // The standard items carry their key after a tab: "粘贴(&P)\tCtrl+V".
        const qsizetype tab = a->text().indexOf(QLatin1Char('\t'));
        if (tab < 0)
            continue;
        const QKeySequence keys(a->text().mid(tab + 1), QKeySequence::NativeText);
        const QKeyCombination key = keys.isEmpty() ? QKeyCombination() : keys[0];
        const QKeyEvent press(QEvent::KeyPress, key.key(), key.keyboardModifiers());
        if (keys.isEmpty() || !accepts(&press))
            a->setText(a->text().left(tab));
    }
    return menu;
}

bool NumericKeyFilter::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::ContextMenu:
        if (auto* edit = qobject_cast<QLineEdit*>(watched); edit && edit->contextMenuPolicy() == Qt::DefaultContextMenu) {
            QMenu* menu = contextMenu(edit);
            menu->setAttribute(Qt::WA_DeleteOnClose);
            menu->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
            return true;
        }
        break;
    case QEvent::KeyPress:
        if (!accepts(static_cast<QKeyEvent*>(event)))
            return true;
        break;
    case QEvent::InputMethodQuery: {
        // A line edit answers "enabled" itself, also after its echo mode or
        // read-only state turned input methods back on: let it answer the
        // rest, then say no.
        auto* query = static_cast<QInputMethodQueryEvent*>(event);
        if (m_answering || !(query->queries() & Qt::ImEnabled))
            break;
        m_answering = true;
        QCoreApplication::sendEvent(watched, event);
        m_answering = false;
        query->setValue(Qt::ImEnabled, false);
        return true;
    }
    case QEvent::InputMethod: {
        const auto* im = static_cast<QInputMethodEvent*>(event);
        if (!im->commitString().isEmpty() || !im->preeditString().isEmpty())
            return true;
        break;
    }
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}
