#include "platform/formkit.h"
#include <QApplication>
#include <QFormLayout>
#include <QDialog>
#include <QLineEdit>
#include <QTest>
#include <QWidget>

class TestFormKit : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // A window opens within the screen's available area, frame included,
    // unless its layout cannot be smaller.
    void sizeWithin_data()
    {
        QTest::addColumn<QSize>("wanted");
        QTest::addColumn<QSize>("minimum");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QSize>("size");
        const QRect laptop(0, 0, 1366, 728);            // 1366 x 768 less a 40-pixel panel
        const QRect laptop150(0, 0, 911, 485);          // the same at 150 %
        const QRect fullHd125(0, 0, 1536, 834);         // 1920 x 1080 at 125 %, panel 33
        QTest::newRow("preview on a laptop") << QSize(1000, 760) << QSize(400, 300) << laptop << QSize(1000, 694);
        QTest::newRow("designer on a laptop") << QSize(1200, 760) << QSize(400, 300) << laptop << QSize(1200, 694);
        QTest::newRow("designer at 150 %") << QSize(1200, 760) << QSize(400, 300) << laptop150 << QSize(903, 451);
        QTest::newRow("fits as asked") << QSize(1000, 760) << QSize(400, 300) << fullHd125 << QSize(1000, 760);
        QTest::newRow("layout cannot shrink further") << QSize(1200, 760) << QSize(950, 500) << laptop150
                                                      << QSize(950, 500);
        QTest::newRow("no screen known") << QSize(1200, 760) << QSize() << QRect() << QSize(1200, 760);
    }
    void sizeWithin()
    {
        QFETCH(QSize, wanted);
        QFETCH(QSize, minimum);
        QFETCH(QRect, available);
        QFETCH(QSize, size);
        QCOMPARE(FormKit::sizeWithin(wanted, minimum, available, QMargins(4, 30, 4, 4)), size);
    }

    // A long text the window puts in shows its start; typing is not moved.
    void editShowsItsStart()
    {
        QWidget w;
        auto* form = new QFormLayout(&w);
        QLineEdit* address = FormKit::labelledEdit(&w, form, QStringLiteral("地址"), "Edit1");
        QLineEdit* other = FormKit::labelledEdit(&w, form, QStringLiteral("其他"), "Edit2");
        w.resize(200, 80);
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        other->setFocus();
        address->setText(QStringLiteral("上海市徐汇区漕溪北路88号圣爱大厦二十一楼二一零六室"));
        QCOMPARE(address->cursorPosition(), 0);
        address->end(false);
        QTest::keyClicks(address, QStringLiteral("12"));
        QVERIFY2(address->text().endsWith(QStringLiteral("12")), qPrintable(address->text()));
        QCOMPARE(address->cursorPosition(), address->text().size());
    }

    // A long name put in a form dialog's field shows whole, when it is put
    // in before the dialog opens and when picked while it is open.
    void formDialogWidensForLongTexts()
    {
        // Wider than the field at the dialog's least width, narrower than the screen.
        QString name = QStringLiteral("上海浦东新区");
        while (QFontMetrics(QApplication::font()).horizontalAdvance(name) < 480)
            name += QStringLiteral("婚庆礼仪工程");
        name += QStringLiteral("有限公司");
        for (const bool open : {false, true}) {
            QDialog d;
            auto* form = new QFormLayout;
            QLineEdit* company = FormKit::labelledEdit(&d, form, QStringLiteral("支出公司"), "Edit6");
            FormKit::formDialog(&d, form, QStringLiteral("保存"), QStringLiteral("返回"));
            if (!open)
                company->setText(name);
            d.show();
            QVERIFY(QTest::qWaitForWindowExposed(&d));
            if (open)
                company->setText(name);
            QTRY_VERIFY2(company->width() > company->fontMetrics().horizontalAdvance(name) + 4,
                         qPrintable(QString::number(company->width())));
        }
    }
};

QTEST_MAIN(TestFormKit)
#include "tst_formkit.moc"
