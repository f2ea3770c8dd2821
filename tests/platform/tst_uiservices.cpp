// The real boxes of the UI seam: where they open.
#include "platform/uiservices.h"
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTreeView>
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

    // The test runs with TZ=Asia/Shanghai; the program's own zone is UTC.
    void fileDialogsSpeakChineseInTheUsersZone()
    {
        QTemporaryDir dir;
        const struct { const char* name; qint64 size; const char* sizeText; const char* kind; } files[] = {
            {"账目.xls", 2, "2 字节", "Excel 工作表"},
            {"b.csv", 1500, "1.46 KB", "逗号分隔值文件"},
            {"c.weird", 3 * 1024 * 1024, "3.00 MB", "WEIRD 文件"},
        };
        const QDateTime madeAt(QDate(2026, 1, 5), QTime(6, 0), Qt::UTC);
        for (const auto& f : files) {
            QFile file(dir.filePath(QString::fromUtf8(f.name)));
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.resize(f.size);
            QVERIFY(file.setFileTime(madeAt, QFileDevice::FileModificationTime));
        }
        auto dialog = newFileDialog(nullptr, QStringLiteral("另存为"), dir.path(), QStringLiteral("全部 (*)"));
        dialog->show();
        auto* texts = dialog->proxyModel();
        auto* fs = qobject_cast<QFileSystemModel*>(texts->sourceModel());
        QVERIFY(fs);
        for (const auto& f : files) {
            const QModelIndex row = texts->mapFromSource(fs->index(dir.filePath(QString::fromUtf8(f.name))));
            QTRY_COMPARE(row.siblingAtColumn(3).data().toString(), QStringLiteral("2026/1/5 14:00"));
            QCOMPARE(row.siblingAtColumn(1).data().toString(), QString::fromUtf8(f.sizeText));
            QTRY_COMPARE(row.siblingAtColumn(2).data().toString(), QString::fromUtf8(f.kind));
        }
        // The date and kind columns hold their texts at the dialog's size.
        auto* list = dialog->findChild<QTreeView*>(QStringLiteral("treeView"));
        QVERIFY(list);
        const QFontMetrics fm(list->font());
        QVERIFY(list->header()->sectionSize(3) > fm.horizontalAdvance(QStringLiteral("2026/12/28 23:59")));
        QVERIFY(list->header()->sectionSize(2) > fm.horizontalAdvance(QStringLiteral("逗号分隔值文件")));
    }

    // A folder or help file opens in a program started with the user's own
    // zone, not the program's UTC.
    void openedProgramsGetTheUsersZone()
    {
        QTemporaryDir bin;
        const QString seen = bin.filePath(QStringLiteral("seen"));
        QFile opener(bin.filePath(QStringLiteral("xdg-open")));
        QVERIFY(opener.open(QIODevice::WriteOnly));
        opener.write(QStringLiteral("#!/bin/sh\necho \"$TZ|$1\" > '%1'\n").arg(seen).toUtf8());
        opener.close();
        opener.setPermissions(opener.permissions() | QFileDevice::ExeOwner);
        const QByteArray path = qgetenv("PATH");
        qputenv("PATH", bin.path().toUtf8() + ':' + path);

        QtUiServices real;
        QVERIFY(real.openPath(bin.path()));
        qputenv("PATH", path);
        QTRY_VERIFY(QFile::exists(seen) && QFileInfo(seen).size() > 0);
        QFile f(seen);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QCOMPARE(QString::fromUtf8(f.readAll()).trimmed(), QStringLiteral("Asia/Shanghai|") + bin.path());
        QCOMPARE(qgetenv("TZ"), QByteArray("UTC0"));
    }
};

QTEST_MAIN(TestUiServices)
#include "tst_uiservices.moc"
