/*
 * Tests the date picker dialog TFormDatePicker and DateField, which ties a line edit and its
 * button to the picker. A ScopedClock fixes today at 2024-05-07 15:45 for every test, so a picker
 * given no date opens on that day. The step tests click the month and year buttons and check the
 * date, the calendar page and the labels. The field tests drive focus and use FakeUi's onModal to
 * act for the user while the picker is modal, then check the edit's text, where focus went, and
 * that no picker is left behind.
 */
#include "testclock.h"
#include "platform/base/clock.h"
#include "common/datefield.h"
#include "fakeui.h"
#include "common/pickdate.h"
#include "platform/base/dateformat.h"
#include <QApplication>
#include <QCalendarWidget>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// A window with a date edit, its ">>>" button, the field the focus moves to
// after a pick, and an unrelated field.
struct DateWindow {
    // Parent of every widget below, so they are all destroyed with the window.
    QWidget w;
    QLineEdit* edit;
    QPushButton* button;
    QLineEdit* next;
    QLineEdit* other;
    // Returned by DateField::attach; the error test calls pick() on it directly.
    DateField* field;

    // withNext false: the field moves the focus nowhere after a pick.
    explicit DateWindow(DateField::Variant variant, bool withNext = true)
    {
        // Widgets are created in the order other, edit, button, next, which is also Qt's default
        // Tab order, so Tab from the edit lands on the button.
        auto* layout = new QVBoxLayout(&w);
        other = new QLineEdit(&w);
        edit = new QLineEdit(&w);
        edit->setObjectName(QStringLiteral("Edit2"));
        button = DateField::newButton(&w, QStringLiteral("BitBtn7"));
        next = new QLineEdit(&w);
        layout->addWidget(other);
        layout->addWidget(edit);
        layout->addWidget(button);
        layout->addWidget(next);
        // With withNext false no target is passed, so after a pick the focus stays where it was,
        // as alwaysVisibleButtonStays checks.
        field = DateField::attach(edit, button, variant, withNext ? next : nullptr);
        // Shown and activated so that the focus checks can work; each test then waits until the
        // window is active.
        w.show();
        w.activateWindow();
    }
};

// A failed compare is recorded against the running test but only returns from this helper, so the
// caller goes on.
void focus(QWidget* target, Qt::FocusReason reason = Qt::TabFocusReason)
{
    target->setFocus(reason);
    QCOMPARE(QApplication::focusWidget(), target);
}

} // namespace

class TestPickDate : public QObject {
    Q_OBJECT
private:
    // Optional, so that init can build a fresh ScopedClock for each test and cleanup can end it
    // before the next one starts.
    std::optional<ScopedClock> m_clock;

private Q_SLOTS:
    // Each test starts with today at 2024-05-07 15:45, which is why a picker with no date opens on
    // 7 May 2024.
    void init() { m_clock.emplace(QDateTime(QDate(2024, 5, 7), QTime(15, 45))); }
    void cleanup() { m_clock.reset(); }

    void steps_data()
    {
        QTest::addColumn<QDate>("start");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QDate>("expected");
        QTest::addColumn<bool>("refused");
        // A month step past the target month's end clamps to its last day: 31 May goes back to 30
        // April, and 31 January goes to 29 February in 2024 but 28 February in 2023. Year steps
        // keep the day, except from 29 February, where the step is refused, the date stays, and
        // one Stop box names the -02-29 date.
        QTest::newRow("31 May, prior month") << QDate(2024, 5, 31) << "PrevMonthBtn" << QDate(2024, 4, 30) << false;
        QTest::newRow("31 Jan leap, next month") << QDate(2024, 1, 31) << "NextMonthBtn" << QDate(2024, 2, 29) << false;
        QTest::newRow("31 Jan common, next month") << QDate(2023, 1, 31) << "NextMonthBtn" << QDate(2023, 2, 28) << false;
        QTest::newRow("31 Mar, prior month") << QDate(2023, 3, 31) << "PrevMonthBtn" << QDate(2023, 2, 28) << false;
        QTest::newRow("15 Dec, next month") << QDate(2024, 12, 15) << "NextMonthBtn" << QDate(2025, 1, 15) << false;
        QTest::newRow("15 Jan, prior month") << QDate(2025, 1, 15) << "PrevMonthBtn" << QDate(2024, 12, 15) << false;
        QTest::newRow("next year") << QDate(2024, 5, 31) << "nextyear" << QDate(2025, 5, 31) << false;
        QTest::newRow("28 Feb, prior year") << QDate(2025, 2, 28) << "prioryear" << QDate(2024, 2, 28) << false;
        QTest::newRow("29 Feb, next year") << QDate(2024, 2, 29) << "nextyear" << QDate(2024, 2, 29) << true;
        QTest::newRow("29 Feb, prior year") << QDate(2024, 2, 29) << "prioryear" << QDate(2024, 2, 29) << true;
    }
    void steps()
    {
        QFETCH(QDate, start);
        QFETCH(QString, button);
        QFETCH(QDate, expected);
        QFETCH(bool, refused);
        FakeUi fake;
        // Today is set to the start date so that the picker opens on it.
        m_clock->set(start.startOfDay());
        TFormDatePicker f;
        QCOMPARE(f.GetDate(), start);
        // The step buttons are found by object name, which is the button column's value.
        f.findChild<QToolButton*>(button)->click();
        QCOMPARE(f.GetDate(), expected);
        // The calendar's page and all three labels must follow the new date, not only GetDate.
        QCOMPARE(f.Calendar->yearShown(), expected.year());
        QCOMPARE(f.Calendar->monthShown(), expected.month());
        QCOMPARE(f.yearLabel->text(), QString::number(expected.year()));
        QCOMPARE(f.monthLabel->text(), QString::number(expected.month()));
        QCOMPARE(f.dayLabel->text(), QString::number(expected.day()));
        if (refused) {
            QCOMPARE(fake.shown.size(), size_t(1));
            QCOMPARE(fake.shown[0].kind, UiServices::Box::Stop);
            QVERIFY(fake.shown[0].text.contains(QLatin1String("-02-29")));
        } else {
            QVERIFY(fake.shown.empty());
        }
    }

    void layoutOfThePicker()
    {
        TFormDatePicker f;
        QCOMPARE(f.windowTitle(), QStringLiteral("选择日期"));
        // The week starts on Sunday, which fixes the grid positions that the double-click case in
        // endings relies on.
        QCOMPARE(f.Calendar->firstDayOfWeek(), Qt::Sunday);
        QCOMPARE(f.OKBtn->text(), QStringLiteral("确定&Y"));
        QCOMPARE(f.cancelBtn->text(), QStringLiteral("关闭&C "));
        QVERIFY(f.OKBtn->isDefault());
        QCOMPARE(f.GetDate(), QDate(2024, 5, 7));
        // The labels show numbers without padding, so 7 May 2024 reads 2024, 5 and 7.
        QCOMPARE(f.yearLabel->text() + f.monthLabel->text() + f.dayLabel->text(), QStringLiteral("202457"));
    }

    // The accelerators press the buttons (a pressed accelerator releases the
    // button a moment later, hence the waiting).
    void accelerators()
    {
        TFormDatePicker f;
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        // Focus starts on the calendar's day grid.
        QCOMPARE(QApplication::focusWidget(), f.Calendar->findChild<QTableView*>());
        // From 2024-05-07: Alt+X steps a month forward, Alt+N a year forward, Alt+S a month back
        // and Alt+P a year back. Alt+Y then ends with Chosen, and Alt+C on a second picker ends
        // with Closed.
        QTest::keyClick(&f, Qt::Key_X, Qt::AltModifier);
        QTRY_COMPARE(f.GetDate(), QDate(2024, 6, 7));
        QTest::keyClick(&f, Qt::Key_N, Qt::AltModifier);
        QTRY_COMPARE(f.GetDate(), QDate(2025, 6, 7));
        QTest::keyClick(&f, Qt::Key_S, Qt::AltModifier);
        QTRY_COMPARE(f.GetDate(), QDate(2025, 5, 7));
        QTest::keyClick(&f, Qt::Key_P, Qt::AltModifier);
        QTRY_COMPARE(f.GetDate(), QDate(2024, 5, 7));
        QTest::keyClick(&f, Qt::Key_Y, Qt::AltModifier);
        QTRY_COMPARE(f.result(), int(TFormDatePicker::Chosen));

        TFormDatePicker g;
        g.show();
        g.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&g));
        QTest::keyClick(&g, Qt::Key_C, Qt::AltModifier);
        QTRY_COMPARE(g.result(), int(TFormDatePicker::Closed));
    }

    // How each way out of the picker ends it.
    void endings_data()
    {
        QTest::addColumn<QString>("how");
        QTest::addColumn<int>("result");
        // Result 1 for the three ways that pick a date, and 2 for the three that close without
        // one.
        QTest::newRow("OK") << "ok" << 1;
        QTest::newRow("Enter on the calendar") << "enter" << 1;
        QTest::newRow("double-click on a day") << "double-click" << 1;
        QTest::newRow("close button") << "close" << 2;
        QTest::newRow("Escape") << "escape" << 2;
        QTest::newRow("window closed") << "window" << 2;
    }
    void endings()
    {
        QFETCH(QString, how);
        QFETCH(int, result);
        TFormDatePicker f;
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        auto* grid = f.Calendar->findChild<QTableView*>();
        if (how == QLatin1String("ok")) {
            QTest::mouseClick(f.OKBtn, Qt::LeftButton);
        } else if (how == QLatin1String("enter")) {
            // Right moves the selection from the 7th to the 8th before Return ends the dialog on
            // that date.
            QTest::keyClick(grid, Qt::Key_Right);
            QTest::keyClick(grid, Qt::Key_Return);
            QCOMPARE(f.GetDate(), QDate(2024, 5, 8));
        } else if (how == QLatin1String("double-click")) {
            // The 7th is in the second row, Tuesday's column (week from Sunday).
            const QModelIndex day = grid->model()->index(2, 2);
            QCOMPARE(grid->model()->data(day).toInt(), 7);
            // Two columns right and one row down from the 7th (Tuesday) is the next week's
            // Thursday, the 16th.
            const QModelIndex later = grid->model()->index(3, 4);
            const QPoint at = grid->visualRect(later).center();
            // A single click selects the day first, and the double-click on the same spot then
            // ends the dialog on that date.
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
            QCOMPARE(f.GetDate(), QDate(2024, 5, 16));
        } else if (how == QLatin1String("close")) {
            QTest::mouseClick(f.cancelBtn, Qt::LeftButton);
        } else if (how == QLatin1String("escape")) {
            QTest::keyClick(grid, Qt::Key_Escape);
        } else {
            // Closing the window counts as closing without a date, so the result is 2.
            f.close();
        }
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), result);
    }

    // Enter on the form itself does not end it; it goes to OK first.
    void enterOnTheFormMovesToOk()
    {
        TFormDatePicker f;
        f.show();
        f.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&f));
        f.setFocus();
        QTest::keyClick(&f, Qt::Key_Return);
        QVERIFY(f.isVisible());
        QCOMPARE(QApplication::focusWidget(), f.OKBtn);
        // The second Return, now on OK, ends the dialog with result 1.
        QTest::keyClick(f.OKBtn, Qt::Key_Return);
        QCOMPARE(f.result(), 1);
    }

    void hiddenButtonFollowsTheFocus()
    {
        FakeUi fake;
        // HiddenButton: the button shows only while the edit or the button itself has focus.
        DateWindow win(DateField::Variant::HiddenButton);
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        QVERIFY(win.button->isHidden());
        focus(win.edit);
        QVERIFY(win.button->isVisible());
        // Tab from the edit reaches the button and keeps it.
        QTest::keyClick(win.edit, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), win.button);
        QVERIFY(win.button->isVisible());
        // Leaving both hides it.
        focus(win.other);
        QVERIFY(win.button->isHidden());
        focus(win.edit);
        QVERIFY(win.button->isVisible());
        focus(win.next);
        QVERIFY(win.button->isHidden());
        // Going to another window and back is not leaving the field.
        focus(win.edit);
        // Activating another window moves the active window but not the focus inside win, so the
        // button stays shown.
        QWidget elsewhere;
        elsewhere.show();
        elsewhere.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&elsewhere));
        QVERIFY(win.button->isVisible());
    }

    // Clicking the button keeps it while the picker runs; the picker opens on
    // the edit's date, today when it holds none; OK writes the date and moves
    // on, and the button hides after the picker closed.
    void pickingWithTheHiddenButton_data()
    {
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("held");
        QTest::addColumn<QDate>("start");
        // start is the date the picker must open on. That is the edit's date, the date part when a
        // time follows, and the clock's today when the text is empty or is no valid date (month
        // 13).
        QTest::newRow("OK") << true << "2020-01-31" << QDate(2020, 1, 31);
        QTest::newRow("close") << false << "2020-01-31" << QDate(2020, 1, 31);
        QTest::newRow("with a time") << true << "2023-12-05 18:30:00" << QDate(2023, 12, 5);
        QTest::newRow("empty") << true << "" << QDate(2024, 5, 7);
        QTest::newRow("no date") << true << "2024-13-01" << QDate(2024, 5, 7);
    }
    void pickingWithTheHiddenButton()
    {
        QFETCH(bool, ok);
        QFETCH(QString, held);
        QFETCH(QDate, start);
        FakeUi fake;
        DateWindow win(DateField::Variant::HiddenButton);
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        win.edit->setText(held);
        focus(win.edit);
        bool visibleWhilePicking = false;
        QDate openedOn;
        // Runs in place of the modal loop. It records the button's visibility and the opening
        // date, steps one month, ends with OK or Close, and returns the picker's result as the
        // loop would.
        fake.onModal = [&](QDialog* d) {
            auto* picker = qobject_cast<TFormDatePicker*>(d);
            visibleWhilePicking = win.button->isVisible();
            openedOn = picker->GetDate();
            picker->NextMonthBtn->click();
            (ok ? picker->OKBtn : picker->cancelBtn)->click();
            return picker->result();
        };
        // The click opens the picker through the fake, so every check below runs after the picker
        // has ended.
        QTest::mouseClick(win.button, Qt::LeftButton);
        QVERIFY(visibleWhilePicking);
        QCOMPARE(openedOn, start);
        QVERIFY(win.button->isHidden());
        // No picker is left as a child of the window once it has closed.
        QVERIFY(win.w.findChildren<TFormDatePicker*>().isEmpty());
        if (ok) {
            // OK writes the picked date, one month after start, in DateFormat's text, and moves
            // focus to next.
            QCOMPARE(win.edit->text(), DateFormat::text(TFormDatePicker::stepMonths(start, 1)));
            QCOMPARE(QApplication::focusWidget(), win.next);
        } else {
            // Close leaves the edit's text untouched, even text that holds no valid date.
            QCOMPARE(win.edit->text(), held);
        }
    }

    void alwaysVisibleButtonStays()
    {
        FakeUi fake;
        // AlwaysVisible with no next field: the button never hides, and a pick leaves focus where
        // it was.
        DateWindow win(DateField::Variant::AlwaysVisible, false);
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        QVERIFY(win.button->isVisible());
        focus(win.edit);
        focus(win.other);
        QVERIFY(win.button->isVisible());
        // Accepts the picker unchanged, so the edit receives today, 2024-05-07.
        fake.onModal = [](QDialog* d) {
            static_cast<TFormDatePicker*>(d)->OKBtn->click();
            return d->result();
        };
        focus(win.other);
        win.button->click();
        QCOMPARE(win.edit->text(), QStringLiteral("2024-05-07"));
        QCOMPARE(QApplication::focusWidget(), win.other);
        QVERIFY(win.button->isVisible());
    }

    // An error while the picker runs still frees it and hides the button.
    void errorWhilePicking()
    {
        FakeUi fake;
        DateWindow win(DateField::Variant::HiddenButton);
        QVERIFY(QTest::qWaitForWindowActive(&win.w));
        focus(win.edit);
        // The throw leaves the modal run, and pick() must let it through after freeing the picker
        // and hiding the button.
        fake.onModal = [](QDialog*) -> int { throw std::runtime_error("interrupted"); };
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, win.field->pick());
        QVERIFY(win.button->isHidden());
        QVERIFY(win.w.findChildren<TFormDatePicker*>().isEmpty());
    }
};

QTEST_MAIN(TestPickDate)
#include "tst_pickdate.moc"
#include <optional>
