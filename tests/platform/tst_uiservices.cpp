// The real boxes of the UI seam: where they open.
#include "platform/uiservices.h"
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>

class TestUiServices : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A box raised while a modal dialog is open (the login dialog over the
    // main window) belongs to that dialog, even when another window is the
    // active one, so it shows above the dialog and not behind it.
    void boxesOpenAboveTheModalDialog()
    {
        QMainWindow main;
        main.show();
        QDialog login(&main);
        login.setWindowModality(Qt::ApplicationModal);
        login.show();
        QVERIFY(QTest::qWaitForWindowExposed(&login));
        QApplication::setActiveWindow(&main);

        QtUiServices real;
        for (int kind = 0; kind < 3; ++kind) {
            QWidget* parent = nullptr;
            QTimer::singleShot(0, [&] {
                auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                QVERIFY(box);
                parent = box->parentWidget();
                box->buttons().constFirst()->click();
            });
            if (kind == 0)
                real.errorBox(QStringLiteral("磁盘空间不足"));
            else if (kind == 1)
                real.ask(QStringLiteral("继续吗？"), QStringLiteral("询问"));
            else
                real.askOkCancel(QStringLiteral("替换吗？"), QStringLiteral("提示"));
            QCOMPARE(parent, &login);
        }
    }
};

QTEST_MAIN(TestUiServices)
#include "tst_uiservices.moc"
