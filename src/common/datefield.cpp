/*
 * Joins a date edit to a button that runs the date picker modally. attach creates the DateField as
 * a child of the edit and connects the click to pick. In the HiddenButton variant it also filters
 * the focus events of the edit and button, showing the button when the edit gains focus and hiding
 * it once the focus leaves both. m_picking stops that hiding while the picker is open.
 */
#include "common/datefield.h"
#include "platform/base/dateformat.h"
#include "platform/formkit.h"
#include "common/pickdate.h"
#include "platform/uiservices.h"
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPushButton>
#include <memory>

DateField::DateField(QLineEdit* edit, QAbstractButton* button, Variant variant, QWidget* next)
    : QObject(edit), m_edit(edit), m_button(button), m_variant(variant), m_next(next)
{
}

DateField* DateField::attach(QLineEdit* edit, QAbstractButton* button, Variant variant, QWidget* next)
{
    auto* f = new DateField(edit, button, variant, next);
    connect(button, &QAbstractButton::clicked, f, &DateField::pick);
    if (variant == Variant::HiddenButton) {
        button->hide();
        // Filters are installed only in this variant, so eventFilter never runs for AlwaysVisible.
        edit->installEventFilter(f);
        button->installEventFilter(f);
    }
    return f;
}

QPushButton* DateField::newButton(QWidget* parent, const QString& objectName)
{
    QPushButton* b = FormKit::button(parent, objectName, QStringLiteral(">>>")); // Enter in a dialog is not a click on it
    b->setFixedWidth(b->fontMetrics().horizontalAdvance(QStringLiteral(">>>")) + 16);
    return b;
}

bool DateField::pick()
{
    // The picker is freed and the button hidden whatever happens below,
    // an error included.
    struct Done {
        DateField* self;
        // This runs on every exit from pick, a return or a thrown error, so m_picking never stays
        // set.
        ~Done()
        {
            self->m_picking = false;
            if (self->m_variant == Variant::HiddenButton)
                self->m_button->hide();
        }
    } done{this};
    // The flag is set before the picker opens, because the picker's window takes the focus from
    // the edit.
    m_picking = true;

    auto picker = std::make_unique<TFormDatePicker>(m_edit->window());
    picker->startFrom(m_edit->text());
    if (ui().runModal(picker.get()) != TFormDatePicker::Chosen)
        return false;
    m_edit->setText(DateFormat::text(picker->GetDate()));
    if (m_next)
        m_next->setFocus();
    return true;
}

bool DateField::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::FocusIn && watched == m_edit) {
        m_button->show();
    } else if (event->type() == QEvent::FocusOut && !m_picking) {
        // Switching to another window is not leaving the field.
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Moving from the edit to its button leaves now at the button, so the button stays shown.
        // Tabbing to another field hides it.
        const QWidget* now = QApplication::focusWidget();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason
            && now != m_edit && now != m_button)
            m_button->hide();
    }
    return QObject::eventFilter(watched, event);
}
