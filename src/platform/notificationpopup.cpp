/*
 * Shows a frameless, always-on-top tool window with a title, wrapped text and a close button in
 * the bottom-right corner of its owner window. popUp sizes it, places it and shows it without
 * taking focus. An event filter on the owner moves it again whenever the owner moves or resizes. A
 * second filter on the text label makes the text look like a link while hovered. A left click
 * inside the popup closes it and emits clicked; closing also deletes it.
 */
#include "platform/notificationpopup.h"
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

NotificationPopup::NotificationPopup(QWidget* owner)
    : QFrame(owner, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), m_owner(owner)
{
    setObjectName(QStringLiteral("MSNPopUp"));
    // Closing by the button or by a click deletes the popup, so callers must not keep the pointer
    // once it is closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_ShowWithoutActivating);
    setProperty("velnaroChild", true);
    setFrameShape(QFrame::Box);
    setCursor(Qt::PointingHandCursor);

    m_title = new QLabel(this);
    m_title->setObjectName(QStringLiteral("title"));
    m_title->setStyleSheet(QStringLiteral("font-family: '宋体'; font-size: 13px; font-weight: bold;"));
    m_close = new QToolButton(this);
    m_close->setObjectName(QStringLiteral("close"));
    m_close->setText(QStringLiteral("×"));
    m_close->setAutoRaise(true);
    m_close->setCursor(Qt::ArrowCursor);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("text"));
    m_text->setWordWrap(true);
    m_text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_text->setAttribute(Qt::WA_Hover);
    m_text->installEventFilter(this);
    m_text->setStyleSheet(QStringLiteral("font-family: '宋体'; font-size: 12px;"));

    auto* head = new QHBoxLayout;
    head->addWidget(m_title, 1);
    head->addWidget(m_close);
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(8, 8, 8, 8);
    root->addLayout(head);
    root->addWidget(m_text, 1);

    connect(m_close, &QToolButton::clicked, this, &QWidget::close);
    // Without an owner, place() does nothing and the popup stays where the window system puts it.
    if (owner)
        owner->installEventFilter(this);
}

void NotificationPopup::setTitle(const QString& title) { m_title->setText(title); }
void NotificationPopup::setText(const QString& text)
{
    // text() returns this string with its \r\n intact, not the label's converted copy.
    m_textAsSet = text;
    // Line breaks as the desktop writes them; the label wants plain ones.
    m_text->setText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
}
QString NotificationPopup::title() const { return m_title->text(); }
QString NotificationPopup::text() const { return m_textAsSet; }

void NotificationPopup::popUp(int width, int height, int margin)
{
    m_margin = margin;
    resize(width, height);
    place();
    show();
    raise();
}

void NotificationPopup::place()
{
    if (!m_owner)
        return;
    const QRect r = m_owner->frameGeometry();
    // QRect::right() is inclusive, hence the +1: with a right edge of 1279, a width of 300 and a
    // margin of 10, x = 970, so the popup ends 10 px inside the owner.
    move(r.right() - width() - m_margin + 1, r.bottom() - height() - m_margin + 1);
}

void NotificationPopup::mouseReleaseEvent(QMouseEvent* e)
{
    QFrame::mouseReleaseEvent(e);
    // A press that is dragged off the popup before release does not close it.
    if (e->button() != Qt::LeftButton || !rect().contains(e->position().toPoint()))
        return;
    // With delete-on-close, deletion is deferred, so the object still exists when clicked is
    // emitted.
    close();
    Q_EMIT clicked();
}

void NotificationPopup::paintEvent(QPaintEvent* e)
{
    // Light blue fading into white, top to bottom.
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0x99, 0xcc, 0xff));
    g.setColorAt(1, Qt::white);
    p.fillRect(rect(), g);
    // The painter ends before the base class paints, so the frame is drawn over the gradient.
    p.end();
    QFrame::paintEvent(e);
}

bool NotificationPopup::eventFilter(QObject* watched, QEvent* e)
{
    if (watched == m_owner && (e->type() == QEvent::Move || e->type() == QEvent::Resize) && isVisible())
        place();
    if (watched == m_text && (e->type() == QEvent::HoverEnter || e->type() == QEvent::HoverLeave)) {
        // The text reads as a link while the mouse is over it.
        const bool over = e->type() == QEvent::HoverEnter;
        // setStyleSheet replaces the whole sheet, so both strings repeat the font to keep it on
        // hover.
        m_text->setStyleSheet(over ? QStringLiteral("font-family: '宋体'; font-size: 12px; color: blue; text-decoration: underline;")
                                   : QStringLiteral("font-family: '宋体'; font-size: 12px;"));
    }
    return QFrame::eventFilter(watched, e);
}
