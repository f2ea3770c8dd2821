/*
 * Checks keepLocalZoneLoaded on the TZ environment variable. With TZ unset, the call must set it
 * to ":/etc/localtime" and leave unchanged the UTC offset and instant of local date-times in
 * January, July and 1988, and also the system zone id. With TZ already set, even to an empty
 * value, the call must leave it exactly as it was.
 */
#include "platform/base/localzone.h"
#include <QDateTime>
#include <QTest>
#include <QTimeZone>

// Local time stays the system's when the zone is pinned; a TZ of the user's stays.
class TestLocalZone : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void unsetNamesTheSystemZone()
    {
        qunsetenv("TZ");
        const QList<QDateTime> samples{QDateTime(QDate(2024, 1, 15), QTime(12, 0)),
                                       QDateTime(QDate(2024, 7, 15), QTime(12, 0)),
                                       QDateTime(QDate(1988, 7, 1), QTime(3, 30))};
        // Offsets are recorded before the call so that the checks afterwards compare against the
        // zone that was in force without TZ.
        QList<int> before;
        for (const QDateTime& dt : samples)
            before << dt.offsetFromUtc();
        const QByteArray zoneBefore = QTimeZone::systemTimeZoneId();

        keepLocalZoneLoaded();
        QCOMPARE(qgetenv("TZ"), QByteArray(":/etc/localtime"));
        for (qsizetype i = 0; i < samples.size(); ++i) {
            // A new date-time is built from the same date and time, so that its conversion runs
            // under the TZ value the call just set.
            const QDateTime again(samples[i].date(), samples[i].time());
            QCOMPARE(again.offsetFromUtc(), before[i]);
            QCOMPARE(again.toMSecsSinceEpoch(), samples[i].toMSecsSinceEpoch());
        }
        QCOMPARE(QTimeZone::systemTimeZoneId(), zoneBefore);
    }

    void userZoneKept_data()
    {
        QTest::addColumn<QByteArray>("tz");
        QTest::newRow("named") << QByteArray("Asia/Shanghai");
        // An empty TZ still counts as set by the user and must not be replaced.
        QTest::newRow("empty: UTC") << QByteArray("");
    }
    void userZoneKept()
    {
        QFETCH(QByteArray, tz);
        qputenv("TZ", tz);
        keepLocalZoneLoaded();
        QCOMPARE(qgetenv("TZ"), tz);
    }
};

QTEST_GUILESS_MAIN(TestLocalZone)
#include "tst_localzone.moc"
