#pragma once
#include <QObject>

class QKeyEvent;
class QLineEdit;
class QMenu;
class QWidget;

// The key filter of amount and password fields: digits, '.', '-', Backspace
// and Escape pass; every other character key and input-method text is
// swallowed. A filter, not a validator: "1.2.3" can be typed.
//
// Keys that type nothing (arrows, Home, End, Delete, Tab) and Ctrl+A keep
// working; the other control shortcuts are swallowed. Enter
// is swallowed too; an edit that reacts to Enter installs its own filter
// after this one (the last installed filter sees the key first).
class NumericKeyFilter : public QObject {
    Q_OBJECT
public:
    explicit NumericKeyFilter(QObject* parent = nullptr);
    // Installs a filter owned by the edit and returns it.
    static NumericKeyFilter* install(QWidget* edit);
    // Whether a key press may reach the edit.
    static bool accepts(const QKeyEvent* e);
    // The edit's own context menu, its labels showing only the shortcuts the
    // filter lets through. The caller owns the menu.
    static QMenu* contextMenu(QLineEdit* edit);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool m_answering = false;
};
