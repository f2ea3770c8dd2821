#pragma once
#include <QObject>
#include <QPointer>

class QAbstractButton;
class QLineEdit;
class QPushButton;
class QWidget;

// A date edit with its ">>>" button: the button opens the date picker on the
// edit's date (today when it holds none) and, on
// a chosen date, writes it as "yyyy-MM-dd" into the edit and moves the focus
// to the window's next field. In the hidden-button variant the button shows
// only while the edit (or the button itself) has the focus and hides again
// after the picker closes; the other variant keeps it visible.
class DateField : public QObject {
    Q_OBJECT
public:
    enum class Variant { HiddenButton, AlwaysVisible };

    // Wires an existing edit and button; the field belongs to the edit.
    // next: where the focus goes after a date was chosen; none leaves it alone.
    static DateField* attach(QLineEdit* edit, QAbstractButton* button, Variant variant,
                             QWidget* next = nullptr);
    // A ">>>" button for a window to place beside its date edit.
    static QPushButton* newButton(QWidget* parent, const QString& objectName);

    QLineEdit* edit() const { return m_edit; }
    QAbstractButton* button() const { return m_button; }
    Variant variant() const { return m_variant; }

public Q_SLOTS:
    // The button's click: runs the picker modally. True when a date was written.
    bool pick();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DateField(QLineEdit* edit, QAbstractButton* button, Variant variant, QWidget* next);

    QLineEdit* m_edit;
    QAbstractButton* m_button;
    Variant m_variant;
    QPointer<QWidget> m_next;
    bool m_picking = false;
};
