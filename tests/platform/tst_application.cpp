/*
 * Tests behaviour that Application adds for the whole program: Chinese texts in Qt's own file
 * dialog, an exception escaping an event handler turning into a stop box rather than ending the
 * run, and message boxes whose Enter key gives the default the caller chose. main builds an
 * Application before running the tests, so the events they send pass through it. In the exception
 * test, FakeUi records the boxes that would be shown.
 */
#include "platform/application.h"
#include "fakeui.h"
#include <QDir>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <stdexcept>

namespace {
// event() throws a standard exception only for QEvent::User, so a test can make a handler fail on
// demand.
class Thrower : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() == QEvent::User)
            throw std::runtime_error("表 h_ddhzb 不存在");
        return QObject::event(e);
    }
};
}

class TestApplication : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // The file dialogs' titles and the type of a folder in Chinese.
    void fileDialogInChinese()
    {
        QtChineseTexts texts;
        QVERIFY(texts.load());
        QCoreApplication::installTranslator(&texts);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("订单")));
        QFileDialog d(nullptr, QStringLiteral("另存为"), dir.path());
        // The non-native dialog owns a QFileSystemModel child that the test can find and query.
        d.setOption(QFileDialog::DontUseNativeDialog);
        d.show();
        auto* files = d.findChild<QFileSystemModel*>();
        QVERIFY(files);
        QStringList titles;
        for (int c = 0; c < 4; ++c)
            titles << files->headerData(c, Qt::Horizontal).toString();
        QCOMPARE(titles, (QStringList{"名称", "体积", "类型", "修改日期"}));
        const QModelIndex folder = files->index(dir.filePath(QStringLiteral("订单")));
        // QFileSystemModel fills folders in the background, so the row is waited for.
        QTRY_VERIFY(folder.isValid());
        QCOMPARE(files->index(folder.row(), 2, folder.parent()).data().toString(), QStringLiteral("文件夹"));
        // Removed so that later tests see Qt's untranslated texts.
        QCoreApplication::removeTranslator(&texts);
    }

    void escapedErrorShowsStopBoxAndRunGoesOn()
    {
        FakeUi fake;
        setAppTitle(QStringLiteral("Taviro婚庆费用管理软件"));
        Thrower t;
        QEvent e(QEvent::User);
        // sendEvent delivers at once, so the box is already recorded on the next line.
        QCoreApplication::sendEvent(&t, &e);
        QCOMPARE(fake.shown.size(), size_t(1));
        QCOMPARE(fake.shown[0].kind, UiServices::Box::Stop);
        QCOMPARE(fake.shown[0].caption, QStringLiteral("Taviro婚庆费用管理软件"));
        // The shown text gains a trailing full stop.
        QCOMPARE(fake.shown[0].text, QStringLiteral("表 h_ddhzb 不存在."));
        QEvent again(QEvent::User);
        // A second failure shows a second box, so the first one did not stop event handling.
        QCoreApplication::sendEvent(&t, &again);
        QCOMPARE(fake.shown.size(), size_t(2));
    }

    // Enter presses the default button the caller chose; a question whose
    // Yes deletes data defaults to "否".
    void enterAnswersTheDefault_data()
    {
        QTest::addColumn<bool>("destructive");
        QTest::addColumn<QString>("defaultText");
        QTest::addColumn<bool>("answer");
        QTest::newRow("question") << false << QStringLiteral("是") << true;
        QTest::newRow("destructive") << true << QStringLiteral("否") << false;
    }
    void enterAnswersTheDefault()
    {
        QFETCH(bool, destructive);
        QFETCH(QString, defaultText);
        QFETCH(bool, answer);
        QString seenDefault, seenCaption;
        // A zero timer fires once the box's own event loop runs, letting the test inspect the
        // modal box and answer it.
        QTimer::singleShot(0, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            QVERIFY(box);
            seenCaption = box->windowTitle();
            seenDefault = box->defaultButton() ? box->defaultButton()->text() : QString();
            QTest::keyClick(box, Qt::Key_Return);
        });
        const bool yes = destructive ? ui().askDestructive(QStringLiteral("您确定要初始化吗？"))
                                     : ui().question(QStringLiteral("您确定要初始化吗？"));
        QCOMPARE(seenCaption, QStringLiteral("询问"));
        QCOMPARE(seenDefault, defaultText);
        QCOMPARE(yes, answer);
    }
};

int main(int argc, char* argv[])
{
    // The Application must exist before the test object so that its event handling covers every
    // test.
    Application app(argc, argv);
    TestApplication t;
    return QTest::qExec(&t, argc, argv);
}
#include "tst_application.moc"
