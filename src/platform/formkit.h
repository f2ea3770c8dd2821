#pragma once
#include <QMargins>
#include <QRect>
#include <QSize>
#include <QString>
#include <functional>

class QDialog;
class QFormLayout;
class QHBoxLayout;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QWidget;

// The shapes every window repeats. Object names keep the component names the
// menu rights and the tests look for; members get names that say what they hold.
namespace FormKit {

// A button that Enter in a field never clicks.
QPushButton* button(QWidget* parent, const char* objectName, const QString& caption);
QPushButton* button(QWidget* parent, const QString& objectName, const QString& caption);
// An edit whose text, when put in by the window, shows from its start.
QLineEdit* edit(QWidget* parent, const char* objectName);
// An edit added to a form under its label.
QLineEdit* labelledEdit(QFormLayout* form, const QString& label, const char* objectName);
// The same for a form not yet placed on its window: the edit belongs to owner
// from the start, so the tab order follows the order the fields are made in.
QLineEdit* labelledEdit(QWidget* owner, QFormLayout* form, const QString& label, const char* objectName);

// The row of a dialog's closing buttons, right-aligned: extra (may be null),
// ok, back. back rejects the dialog; what ok does is the caller's.
struct ButtonRow {
    QPushButton* ok = nullptr;
    QPushButton* back = nullptr;
    QHBoxLayout* layout = nullptr;
};
ButtonRow buttonRow(QDialog* dialog, const QString& okCaption, const QString& backCaption,
                    QPushButton* extra = nullptr);
// A dialog laid out as a form above its button row. It widens, within the
// screen, for a text put in one of its fields that would not show whole.
ButtonRow formDialog(QDialog* dialog, QFormLayout* form, const QString& okCaption,
                     const QString& backCaption, QPushButton* extra = nullptr);

// The progress(position, maximum) of a long run shown on bar (may be
// null): the window repaints now and then, but no user input is handled,
// so nothing can start a second run meanwhile.
std::function<void(int, int)> barProgress(QProgressBar* bar);

// The size a window asks for, cut so that it and its frame fit the screen's
// available area; never below minimum (what its layout cannot do without).
QSize sizeWithin(const QSize& wanted, const QSize& minimum, const QRect& available, const QMargins& frame);
// Resizes a top-level window to wanted, or less where the screen it opens on
// has less room, so its buttons stay on the screen.
void resizeWithinScreen(QWidget* window, const QSize& wanted);

} // namespace FormKit

// The wait cursor for the life of a scope: restored however the scope ends,
// an exception included.
class WaitCursor {
public:
    WaitCursor();
    ~WaitCursor();
    // Back to the normal cursor before the scope ends (say, before a box).
    void restore();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
private:
    bool m_on = true;
};
