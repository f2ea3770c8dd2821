#pragma once
#include <QFrame>
#include <QPointer>

class QLabel;
class QToolButton;

// A small frameless notification in the lower right corner of its owner
// window: a bold title, a text that reads as a link, a close button. It stays
// until it is clicked or closed, and frees itself when it closes. The owner's
// CloseChildForms closes it with the business windows.
class NotificationPopup : public QFrame {
    Q_OBJECT
public:
    explicit NotificationPopup(QWidget* owner);

    void setTitle(const QString& title);
    void setText(const QString& text);
    QString title() const;
    QString text() const;
    QToolButton* closeButton() const { return m_close; }

    // Shows it at the owner's lower right corner, margin pixels inside.
    void popUp(int width = 260, int height = 150, int margin = 2);

Q_SIGNALS:
    // A left click anywhere on it but the close button; it closes first.
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void place();

    QPointer<QWidget> m_owner;
    QLabel* m_title;
    QLabel* m_text;
    QString m_textAsSet;
    QToolButton* m_close;
    int m_margin = 2;
};
