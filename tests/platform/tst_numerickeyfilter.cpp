/*
 * Tests NumericKeyFilter at three levels. First, accepts() is checked against single synthetic key
 * presses. Then whole typing sessions in a QLineEdit that has the filter installed are checked.
 * Finally the filter's context menu is checked, along with the edit's input-method handling. The
 * key table and the edit tests agree: digits, minus, full stop and editing or navigation keys
 * pass. Letters, other punctuation, Return and the clipboard and undo shortcuts are dropped, with
 * Ctrl+A as the one accepted Ctrl combination.
 */
#include "platform/numerickeyfilter.h"
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QInputMethodQueryEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <memory>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

class TestNumericKeyFilter : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void keys_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        const int none = Qt::NoModifier;
        const int ctrl = Qt::ControlModifier;
        QTest::newRow("0") << int(Qt::Key_0) << none << "0" << true;
        QTest::newRow("9") << int(Qt::Key_9) << none << "9" << true;
        QTest::newRow("keypad 5") << int(Qt::Key_5) << int(Qt::KeypadModifier) << "5" << true;
        QTest::newRow("minus") << int(Qt::Key_Minus) << none << "-" << true;
        QTest::newRow("full stop") << int(Qt::Key_Period) << none << "." << true;
        QTest::newRow("backspace") << int(Qt::Key_Backspace) << none << "\b" << true;
        QTest::newRow("escape") << int(Qt::Key_Escape) << none << "\x1b" << true;
        QTest::newRow("letter") << int(Qt::Key_A) << none << "a" << false;
        QTest::newRow("capital") << int(Qt::Key_E) << int(Qt::ShiftModifier) << "E" << false;
        QTest::newRow("blank") << int(Qt::Key_Space) << none << " " << false;
        QTest::newRow("plus") << int(Qt::Key_Plus) << int(Qt::ShiftModifier) << "+" << false;
        QTest::newRow("comma") << int(Qt::Key_Comma) << none << "," << false;
        QTest::newRow("slash") << int(Qt::Key_Slash) << none << "/" << false;
        // A digit outside ASCII is rejected even though it is a number.
        QTest::newRow("full-width digit") << int(Qt::Key_unknown) << none << QStringLiteral("１") << false;
        QTest::newRow("enter") << int(Qt::Key_Return) << none << "\r" << false;
        QTest::newRow("keypad enter") << int(Qt::Key_Enter) << int(Qt::KeypadModifier) << "\r" << false;
        QTest::newRow("ctrl+c") << int(Qt::Key_C) << ctrl << "\x03" << false;
        QTest::newRow("ctrl+v") << int(Qt::Key_V) << ctrl << "\x16" << false;
        QTest::newRow("ctrl+x") << int(Qt::Key_X) << ctrl << "\x18" << false;
        QTest::newRow("ctrl+z") << int(Qt::Key_Z) << ctrl << "\x1a" << false;
        // Of the Ctrl combinations listed, only select-all is accepted; Ctrl+1 is rejected
        // although the digit alone passes.
        QTest::newRow("ctrl+a") << int(Qt::Key_A) << ctrl << "\x01" << true;
        QTest::newRow("ctrl+1") << int(Qt::Key_1) << ctrl << "1" << false;
        // Shift+Insert is rejected along with Ctrl+V, so neither paste shortcut gets through.
        QTest::newRow("shift+insert") << int(Qt::Key_Insert) << int(Qt::ShiftModifier) << "" << false;
        // Keys that type nothing keep the edit usable.
        QTest::newRow("left") << int(Qt::Key_Left) << none << "" << true;
        QTest::newRow("ctrl+left") << int(Qt::Key_Left) << ctrl << "" << true;
        QTest::newRow("home") << int(Qt::Key_Home) << none << "" << true;
        QTest::newRow("delete") << int(Qt::Key_Delete) << none << "\x7f" << true;
        QTest::newRow("tab") << int(Qt::Key_Tab) << none << "\t" << true;
    }
    void keys()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // Each row supplies key, modifiers and text together, because several rows share a key and
        // differ only in modifiers, or share text and differ in key.
        const QKeyEvent e(QEvent::KeyPress, key, Qt::KeyboardModifiers(modifiers), text);
        QCOMPARE(NumericKeyFilter::accepts(&e), accepted);
    }

    // Typing into a filtered edit: only the accepted characters land, and the
    // shape of the number is not checked.
    void typingIntoAnEdit()
    {
        QLineEdit edit;
        NumericKeyFilter::install(&edit);
        QSignalSpy returns(&edit, &QLineEdit::returnPressed);
        // Tracing the input: a, space, +, comma, slash and x are dropped, which leaves "12.3-.", a
        // string with two dots and a trailing minus.
        QTest::keyClicks(&edit, QStringLiteral("1a2 .+3,/-.x"));
        QCOMPARE(edit.text(), QStringLiteral("12.3-."));
        QTest::keyClick(&edit, Qt::Key_Backspace);
        QCOMPARE(edit.text(), QStringLiteral("12.3-"));
        QTest::keyClick(&edit, Qt::Key_Return);
        // Return is rejected, so returnPressed never fires from the filtered edit.
        QCOMPARE(returns.count(), 0);

        edit.setText(QStringLiteral("1.5"));
        // The clipboard holds letters, and the whole text is selected, so an accepted paste or cut
        // would visibly change "1.5".
        QApplication::clipboard()->setText(QStringLiteral("abc"));
        edit.selectAll();
        QTest::keyClick(&edit, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(&edit, Qt::Key_X, Qt::ControlModifier);
        QCOMPARE(edit.text(), QStringLiteral("1.5"));
        QTest::keyClick(&edit, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(edit.text(), QStringLiteral("1.5"));

        // Ctrl+A then typing replaces the number instead of appending to it.
        edit.setText(QStringLiteral("50"));
        // Ctrl+A is accepted and selects all, so the typed "30" overwrites the selection.
        QTest::keyClick(&edit, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&edit, QStringLiteral("30"));
        QCOMPARE(edit.text(), QStringLiteral("30"));
    }

    // The context menu still pastes, and names no key the field discards.
    void contextMenuShowsOnlyKeysThatWork()
    {
        QLineEdit edit;
        NumericKeyFilter::install(&edit);
        edit.setText(QStringLiteral("12"));
        edit.selectAll();
        // The caller owns the returned menu; unique_ptr deletes it when the test ends.
        std::unique_ptr<QMenu> menu(NumericKeyFilter::contextMenu(&edit));
        QStringList labels;
        QAction* paste = nullptr;
        for (QAction* a : menu->actions()) {
            labels << a->text();
            // The paste action is found by its label, mnemonic included, because it is triggered
            // directly below.
            if (a->text().startsWith(QStringLiteral("&Paste")))
                paste = a;
        }
        const QString all = labels.join(QLatin1Char('|'));
        // No shortcut the filter rejects may appear as native text in any label, since pressing it
        // would do nothing.
        for (const QKeySequence::StandardKey k : {QKeySequence::Copy, QKeySequence::Paste, QKeySequence::Cut,
                                                  QKeySequence::Undo, QKeySequence::Redo})
            QVERIFY2(!all.contains(QKeySequence(k).toString(QKeySequence::NativeText)), qPrintable(all));
        // Ctrl+A is accepted, so its shortcut text is expected to appear in the menu.
        QVERIFY2(all.contains(QKeySequence(QKeySequence::SelectAll).toString(QKeySequence::NativeText)), qPrintable(all));
        QVERIFY(paste);
        QApplication::clipboard()->setText(QStringLiteral("7.5"));
        // Paste through the menu goes around the key filter, so clipboard text lands as-is.
        paste->trigger();
        QCOMPARE(edit.text(), QStringLiteral("7.5"));
    }

    // Tab is accepted by the filter, but the edit must still hand focus to the next widget rather
    // than swallow the key.
    void tabStillMovesOn()
    {
        QWidget w;
        auto* layout = new QVBoxLayout(&w);
        auto* amount = new QLineEdit(&w);
        auto* next = new QLineEdit(&w);
        layout->addWidget(amount);
        layout->addWidget(next);
        NumericKeyFilter::install(amount);
        w.show();
        w.activateWindow();
        // Focus changes only take effect in an active window, so the test waits for activation
        // before setting focus.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        amount->setFocus();
        QTest::keyClick(amount, Qt::Key_Tab);
        QCOMPARE(QApplication::focusWidget(), next);
    }

    // An input method could commit any text; it stays out, also after the
    // edit turned input methods back on by itself.
    void inputMethodTextStaysOut()
    {
        QLineEdit edit;
        NumericKeyFilter::install(&edit);
        edit.setText(QStringLiteral("12"));
        // Qt's QLineEdit resets its input-method attribute in setReadOnly and setEchoMode, so
        // these calls exercise the case where the edit re-enables input methods after install.
        edit.setReadOnly(true);
        edit.setReadOnly(false);
        edit.setEchoMode(QLineEdit::Normal);

        QInputMethodQueryEvent query(Qt::ImEnabled);
        QApplication::sendEvent(&edit, &query);
        // The edit, queried through the widget, must report input methods as off.
        QCOMPARE(query.value(Qt::ImEnabled).toBool(), false);

        QInputMethodEvent preedit(QStringLiteral("zhong"), {});
        QApplication::sendEvent(&edit, &preedit);
        QInputMethodEvent commit;
        // The commit mixes other characters with a digit; the whole commit is dropped, so even the
        // 3 does not land.
        commit.setCommitString(QStringLiteral("中文3"));
        QApplication::sendEvent(&edit, &commit);
        QCOMPARE(edit.text(), QStringLiteral("12"));
    }
};

// QTEST_MAIN creates a QApplication, which the widgets, the clipboard and window activation here
// require.
QTEST_MAIN(TestNumericKeyFilter)
#include "tst_numerickeyfilter.moc"
