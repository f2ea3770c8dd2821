/*
 * Checks the support window with a FakeUi installed, so message boxes are recorded instead of
 * shown. It checks the window's title and labels, then checks that the upgrade button answers at
 * once with one box that starts with the current build version. Last, it checks that the back
 * button hides the window.
 */
#include "fakeui.h"
#include "shell/mainwindow.h"
#include "shell/supportwindow.h"
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>

class TestSupport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void window()
    {
        // FakeUi must be built before the window and outlive it, since its constructor installs it
        // as the program's UI services and its destructor removes it again.
        FakeUi fake;
        TFormSupport w;
        w.show();
        QCOMPARE(w.windowTitle(), QStringLiteral("在线技术支持"));
        QStringList labels;
        for (const QLabel* l : w.findChildren<QLabel*>())
            labels << l->text();
        QVERIFY(labels.contains(TFormMain::title()));
        QVERIFY(labels.contains(QStringLiteral("提示：需要定制和修改软件的用户请和开发商联系")));
        QVERIFY(labels.contains(QStringLiteral("400-800-5218")));
        QVERIFY(labels.contains(QStringLiteral("support@velnaro.cn")));

        // The upgrade button says what runs and how updates come; it pretends nothing.
        QElapsedTimer clock;
        clock.start();
        w.upgradeButton->click();
        // FakeUi never blocks, so a click that takes a second or more would be waiting on
        // something inside the window itself.
        QVERIFY(clock.elapsed() < 1000);
        QCOMPARE(fake.shown.size(), size_t(1));
        QVERIFY(fake.lastText().startsWith(QStringLiteral("当前版本：") + QStringLiteral(VELNARO_VERSION) + QLatin1Char('\n')));
        QVERIFY(fake.lastText().contains(QStringLiteral("安装包")));
        // The box must not claim the upgrade is done, and no progress bar may appear, so nothing
        // suggests that an upgrade ran.
        QVERIFY(!fake.lastText().contains(QStringLiteral("已升级完成")));
        QVERIFY(w.findChildren<QProgressBar*>().isEmpty());

        w.backButton->click();
        QVERIFY(!w.isVisible());
    }
};

QTEST_MAIN(TestSupport)
#include "tst_support.moc"
