/*
 * Builds the pieces form windows share: buttons that Enter never clicks, line edits that show a
 * text the window sets from its start, and a dialog of a form above a button row that widens to
 * fit its field texts. formDialog calls buttonRow and attaches a FitsItsTexts helper, which grows
 * the dialog through resizeWithinScreen and sizeWithin. barProgress gives a progress callback that
 * repaints at a limited rate. WaitCursor pairs one override cursor with exactly one restore.
 */
#include "platform/formkit.h"
#include <QApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QProgressBar>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QVBoxLayout>
#include <QEvent>
#include <memory>
#include <utility>

namespace FormKit {

QPushButton* button(QWidget* parent, const char* objectName, const QString& caption)
{
    return button(parent, QString::fromLatin1(objectName), caption);
}

QPushButton* button(QWidget* parent, const QString& objectName, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(objectName);
    // With autoDefault on, a dialog would make a push button its default, and Enter in any field
    // would click it.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

QLineEdit* edit(QWidget* parent, const char* objectName)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(objectName));
    // A text the window puts in shows from its start (a long address its
    // street, not its house number); what the user types is left alone (Qt
    // says "edited" just before "changed").
    auto typed = std::make_shared<bool>(false);
    // Both lambdas share the flag. textEdited sets it just before textChanged, which clears it
    // with exchange, so a later change made by code starts from false again.
    QObject::connect(e, &QLineEdit::textEdited, e, [typed] { *typed = true; });
    QObject::connect(e, &QLineEdit::textChanged, e, [e, typed] {
        // While the edit has focus the cursor is also left where it is, even when the change did
        // not come from a keystroke.
        if (std::exchange(*typed, false) || e->hasFocus())
            return;
        e->setCursorPosition(0);
    });
    return e;
}

QLineEdit* labelledEdit(QFormLayout* form, const QString& label, const char* objectName)
{
    // If the form is not yet on a widget, parentWidget() is null and the edit starts without an
    // owner until the layout is installed.
    return labelledEdit(form->parentWidget(), form, label, objectName);
}

QLineEdit* labelledEdit(QWidget* owner, QFormLayout* form, const QString& label, const char* objectName)
{
    QLineEdit* e = edit(owner, objectName);
    form->addRow(label, e);
    return e;
}

ButtonRow buttonRow(QDialog* dialog, const QString& okCaption, const QString& backCaption, QPushButton* extra)
{
    ButtonRow row;
    row.ok = button(dialog, "okButton", okCaption);
    row.back = button(dialog, "backButton", backCaption);
    row.layout = new QHBoxLayout;
    row.layout->addStretch();
    if (extra)
        row.layout->addWidget(extra);
    row.layout->addWidget(row.ok);
    row.layout->addWidget(row.back);
    // Only back is connected; ok stays unconnected.
    QObject::connect(row.back, &QPushButton::clicked, dialog, &QDialog::reject);
    return row;
}

namespace {

// Widens a form dialog, within the screen, until the texts put in its
// fields show whole: a partner's long name picked into a field.
class FitsItsTexts : public QObject {
public:
    explicit FitsItsTexts(QDialog* dialog) : QObject(dialog), m_dialog(dialog)
    {
        // Only edits that already exist at construction are connected. Edits added later are
        // measured on Show but do not trigger a refit when their text changes.
        dialog->installEventFilter(this);
        for (QLineEdit* e : dialog->findChildren<QLineEdit*>())
            connect(e, &QLineEdit::textChanged, this, [this] {
                // Texts set before the dialog shows are handled once by the Show event.
                if (m_dialog->isVisible())
                    fit();
            });
    }

    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == m_dialog && event->type() == QEvent::Show)
            fit();
        // Returning false lets the Show event still reach the dialog.
        return false;
    }

private:
    void fit()
    {
        // Activating first makes the edits' widths reflect the current layout before they are
        // measured.
        if (m_dialog->layout())
            m_dialog->layout()->activate();
        int extra = 0;
        for (const QLineEdit* e : m_dialog->findChildren<QLineEdit*>()) {
            if (!e->isVisibleTo(m_dialog) || e->text().isEmpty())
                continue;
            // The 14 pixels leave room for the edit's frame and padding. For example, a 300 px
            // text in a 250 px edit needs 314, so the dialog grows by 64.
            const int need = e->fontMetrics().horizontalAdvance(e->text()) + 14;
            extra = std::max(extra, need - e->width());
        }
        if (extra > 0)
            resizeWithinScreen(m_dialog, QSize(m_dialog->width() + extra, m_dialog->height()));
    }

    QDialog* m_dialog;
};

} // namespace

ButtonRow formDialog(QDialog* dialog, QFormLayout* form, const QString& okCaption, const QString& backCaption,
                     QPushButton* extra)
{
    ButtonRow row = buttonRow(dialog, okCaption, backCaption, extra);
    auto* root = new QVBoxLayout(dialog);
    root->addLayout(form);
    root->addLayout(row.layout);
    dialog->setMinimumWidth(420);
    // Parented to the dialog, the helper is deleted with it.
    new FitsItsTexts(dialog);
    return row;
}

std::function<void(int, int)> barProgress(QProgressBar* bar)
{
    auto sincePaint = std::make_shared<QElapsedTimer>();
    return [bar = QPointer<QProgressBar>(bar), sincePaint](int pos, int max) {
        if (bar) {
            // Clamping max to at least 1 keeps a range of 0..0 from turning the bar into a busy
            // indicator.
            bar->setRange(0, std::max(1, max));
            bar->setValue(pos);
        }
        // The first call always processes events, because the timer is not yet started; after that
        // it does so at most every 50 ms.
        if (!sincePaint->isValid() || sincePaint->elapsed() >= 50) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sincePaint->start();
        }
    };
}

QSize sizeWithin(const QSize& wanted, const QSize& minimum, const QRect& available, const QMargins& frame)
{
    // With no screen area known, wanted is returned as is and minimum is not applied.
    if (!available.isValid())
        return wanted;
    const QSize room = available.size().shrunkBy(frame);
    // The minimum is applied last, so it wins over the screen. With room 800x600, wanted 1000x500
    // and minimum 420x300, the result is 800x500.
    return wanted.boundedTo(room).expandedTo(minimum);
}

void resizeWithinScreen(QWidget* window, const QSize& wanted)
{
    const QScreen* screen = window->screen();
    // The frame is not known before the window manager maps the window: a
    // caption bar and a border are assumed.
    const QStyle* style = window->style();
    const int border = style->pixelMetric(QStyle::PM_MdiSubWindowFrameWidth, nullptr, window);
    const int caption = style->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, window);
    const QMargins frame(border, caption + border, border, border);
    window->resize(sizeWithin(wanted, window->minimumSizeHint().expandedTo(window->minimumSize()),
                              screen ? screen->availableGeometry() : QRect(), frame));
}

} // namespace FormKit

WaitCursor::WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }

WaitCursor::~WaitCursor() { restore(); }

void WaitCursor::restore()
{
    // Each constructor sets one override cursor. m_on lets only the first of restore() or the
    // destructor remove it.
    if (!m_on)
        return;
    m_on = false;
    QApplication::restoreOverrideCursor();
}
