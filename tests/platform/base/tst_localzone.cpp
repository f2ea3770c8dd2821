#include "platform/base/clock.h"
#include "platform/base/localzone.h"
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

// The program runs in a local time that skips nothing, and its clock still
// tells the time of the zone the machine is in.
class TestLocalZone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void skippedTimesStayValid_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::addColumn<QDateTime>("skipped"); // a time that zone's clocks jumped over
        QTest::newRow("Shanghai 1988") << QByteArray("Asia/Shanghai") << QDateTime(QDate(1988, 4, 17), QTime(2, 30));
        QTest::newRow("New York 2024") << QByteArray("America/New_York") << QDateTime(QDate(2024, 3, 10), QTime(2, 30));
    }
    void skippedTimesStayValid()
    {
        QFETCH(QByteArray, tz);
        QFETCH(QDateTime, skipped);
        const QByteArray before = qgetenv("TZ");
        qputenv("TZ", tz);
        useWallClockTime();
        QCOMPARE(realLocalZone().id(), tz);
        QCOMPARE(qgetenv("TZ"), QByteArray("UTC0"));

        const QDateTime again(skipped.date(), skipped.time());
        QVERIFY(again.isValid());
        QCOMPARE(again.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")), skipped.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
        QCOMPARE(QDateTime::fromString(QStringLiteral("1988-04-17 02:30:00"), QStringLiteral("yyyy-MM-dd HH:mm:ss")).time(),
                 QTime(2, 30));
        QCOMPARE(again.addSecs(3600).time(), QTime(3, 30));

        // "Now" is that zone's wall clock.
        const QDateTime there = QDateTime::currentDateTimeUtc().toTimeZone(QTimeZone(tz));
        const QDateTime now = appClock().now();
        QVERIFY2(std::abs(QDateTime(there.date(), there.time()).secsTo(now)) <= 2, qPrintable(now.toString()));
        QCOMPARE(appClock().today(), now.date());

        qputenv("TZ", before);
        useWallClockTime();
    }
};

QTEST_GUILESS_MAIN(TestLocalZone)
#include "tst_localzone.moc"
