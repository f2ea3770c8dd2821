/*
 * A modal date-picking dialog. A QCalendarWidget with its own navigation bar hidden is moved by
 * four step buttons, and three labels echo the selected year, month and day. The calendar's
 * selected date is the only state: each step reads it through GetDate, computes the new date with
 * stepMonths or stepYears, and writes it back. selectionChanged then refreshes the labels. OK,
 * Enter on the calendar and a double-click on a day end the dialog with Chosen; "关闭", Escape and
 * closing the window end it with Closed.
 */
#include "common/pickdate.h"
#include "platform/base/clock.h"
#include "platform/base/dateformat.h"
#include "platform/uiservices.h"
#include "data/typedvalue.h"
#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The button never takes focus, so clicking it leaves the keyboard on the calendar. Auto-raise
// draws it flat until the pointer is over it.
QToolButton* stepButton(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(caption); // the letter after & becomes its Alt accelerator
    b->setFocusPolicy(Qt::NoFocus);
    b->setAutoRaise(true);
    return b;
}

// A null name leaves the label unnamed; this is used for the fixed unit texts between the date
// labels.
QLabel* label(QWidget* parent, const char* name, const QString& text = {})
{
    auto* l = new QLabel(text, parent);
    if (name)
        l->setObjectName(QLatin1String(name));
    return l;
}
} // namespace

TFormDatePicker::TFormDatePicker(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("BrDateForm"));
    setWindowTitle(QStringLiteral("选择日期"));

    Calendar = new QCalendarWidget(this);
    Calendar->setObjectName(QStringLiteral("Calendar"));
    // A Chinese locale gives Chinese day names in the header, and weeks start on Sunday.
    Calendar->setLocale(QLocale(QLocale::Chinese, QLocale::China));
    Calendar->setFirstDayOfWeek(Qt::Sunday);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    Calendar->setHorizontalHeaderFormat(QCalendarWidget::ShortDayNames);
    Calendar->setNavigationBarVisible(false); // the step buttons move it
    // Today is the starting date; startFrom may replace it before the dialog is shown.
    Calendar->setSelectedDate(appClock().today());

    prioryear = stepButton(this, "prioryear", QStringLiteral("上年&P"));
    nextyear = stepButton(this, "nextyear", QStringLiteral("下年&N"));
    PrevMonthBtn = stepButton(this, "PrevMonthBtn", QStringLiteral("上月&S"));
    NextMonthBtn = stepButton(this, "NextMonthBtn", QStringLiteral("下月&X"));

    OKBtn = new QPushButton(QStringLiteral("确定&Y"), this);
    OKBtn->setObjectName(QStringLiteral("OKBtn"));
    // Because keyPressEvent intercepts a stray Enter, this default only fires once OK itself has
    // focus.
    OKBtn->setDefault(true);
    cancelBtn = new QPushButton(QStringLiteral("关闭&C "), this);
    cancelBtn->setObjectName(QStringLiteral("cancelBtn"));

    yearLabel = label(this, "nf");
    monthLabel = label(this, "yf");
    dayLabel = label(this, "rq");

    auto* steps = new QHBoxLayout;
    steps->addWidget(prioryear);
    steps->addWidget(PrevMonthBtn);
    steps->addStretch();
    steps->addWidget(yearLabel);
    steps->addWidget(label(this, nullptr, QStringLiteral("年")));
    steps->addWidget(monthLabel);
    steps->addWidget(label(this, nullptr, QStringLiteral("月")));
    steps->addWidget(dayLabel);
    steps->addWidget(label(this, nullptr, QStringLiteral("日")));
    steps->addStretch();
    steps->addWidget(NextMonthBtn);
    steps->addWidget(nextyear);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(OKBtn);
    buttons->addWidget(cancelBtn);

    auto* root = new QVBoxLayout(this);
    root->addLayout(steps);
    root->addWidget(Calendar);
    root->addLayout(buttons);
    // The size is fixed at the laid-out size hint, so the dialog cannot be resized.
    setFixedSize(sizeHint());

    connect(prioryear, &QToolButton::clicked, this, [this] { stepYear(-1); });
    connect(nextyear, &QToolButton::clicked, this, [this] { stepYear(1); });
    connect(PrevMonthBtn, &QToolButton::clicked, this, [this] { stepMonth(-1); });
    connect(NextMonthBtn, &QToolButton::clicked, this, [this] { stepMonth(1); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { done(Chosen); });
    connect(cancelBtn, &QPushButton::clicked, this, [this] { done(Closed); });
    // Enter on the calendar and a double-click on a day both arrive here.
    connect(Calendar, &QCalendarWidget::activated, OKBtn, &QPushButton::click);
    // Labels follow every selection change, whether from a step button, a click or the arrow keys.
    connect(Calendar, &QCalendarWidget::selectionChanged, this, &TFormDatePicker::showDateLabels);
    // Fills the labels for today's date before the first selection change happens.
    showDateLabels();
}

QDate TFormDatePicker::GetDate() const
{
    return Calendar->selectedDate();
}

void TFormDatePicker::startFrom(const QString& fieldText)
{
    QDateTime held;
    // On unreadable text toDateTime returns false and the selection stays as it was.
    if (TypedValue::toDateTime(fieldText, &held))
        Calendar->setSelectedDate(held.date());
}

QDate TFormDatePicker::stepMonths(const QDate& d, int months)
{
    // For example, 31 January plus one month gives 28 or 29 February, and 31 March minus one month
    // does the same.
    return d.addMonths(months); // clips to the last day of a shorter month
}

std::optional<QDate> TFormDatePicker::stepYears(const QDate& d, int years)
{
    // The date is built directly, so an impossible day comes out invalid rather than moved: 29
    // February plus one year gives no date.
    const QDate out(d.year() + years, d.month(), d.day());
    if (!out.isValid())
        return std::nullopt;
    return out;
}

// Result 2 is used rather than QDialog's Rejected value of 0, so every way of closing gives
// Closed.
void TFormDatePicker::reject()
{
    // Escape and the window's own close count as "关闭".
    done(Closed);
}

void TFormDatePicker::showEvent(QShowEvent* e)
{
    QDialog::showEvent(e);
    // The dialog is centred on the screen's available area each time it is shown; with no screen
    // it stays where it is.
    if (QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    showDateLabels();
    // With focus on the calendar, the arrow keys and Enter go to it first.
    Calendar->setFocus();
}

void TFormDatePicker::keyPressEvent(QKeyEvent* e)
{
    // Enter that no control took (the calendar and the buttons take theirs)
    // only moves the focus to OK.
    if ((e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter)
        && !qobject_cast<QPushButton*>(focusWidget())) {
        // Once OK has focus, a second Enter reaches QDialog, which clicks it and chooses the date.
        OKBtn->setFocus();
        return;
    }
    QDialog::keyPressEvent(e);
}

void TFormDatePicker::stepMonth(int months)
{
    // Month steps never fail: a missing day is clipped to the month's last day.
    Calendar->setSelectedDate(stepMonths(GetDate(), months));
}

void TFormDatePicker::stepYear(int years)
{
    const QDate from = GetDate();
    const std::optional<QDate> to = stepYears(from, years);
    // The error names the impossible date, zero-padded: 29 February stepped one year shows the
    // next year's "-02-29", and the selection does not change.
    if (!to) {
        ui().errorBox(QStringLiteral("无效的日期：%1-%2-%3")
                          .arg(from.year() + years)
                          .arg(from.month(), 2, 10, QLatin1Char('0'))
                          .arg(from.day(), 2, 10, QLatin1Char('0')));
        return;
    }
    Calendar->setSelectedDate(*to);
}

void TFormDatePicker::showDateLabels()
{
    const QDate d = GetDate();
    yearLabel->setText(QString::number(d.year()));
    monthLabel->setText(QString::number(d.month()));
    dayLabel->setText(QString::number(d.day()));
}
