// The "HH:MM" form that tiktak-say and the clock's say-time request both read.
#include "platform/HourMinute.h"

#include <QTest>

// Feeds texts to HourMinute::parse and checks the optional QTime it returns. Each _data method
// fills the table for the test of the same name, which runs once per row: accepted compares the
// time with the hour and minute given beside the text, refused wants no time at all.
class TestHourMinute : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void accepted_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("hour");
        QTest::addColumn<int>("minute");
        QTest::newRow("midnight") << "00:00" << 0 << 0;
        QTest::newRow("one-digit hour") << "9:05" << 9 << 5;
        QTest::newRow("one-digit zero hour") << "0:59" << 0 << 59;
        QTest::newRow("leading zero") << "07:30" << 7 << 30;
        QTest::newRow("afternoon") << "14:30" << 14 << 30;
        QTest::newRow("last minute") << "23:59" << 23 << 59;
        QTest::newRow("19") << "19:10" << 19 << 10;
    }

    void accepted()
    {
        QFETCH(QString, text);
        QFETCH(int, hour);
        QFETCH(int, minute);
        const std::optional<QTime> time = HourMinute::parse(text);
        QVERIFY(time);
        // QTime(hour, minute) has zero seconds and milliseconds, so the comparison pins those down
        // too.
        QCOMPARE(*time, QTime(hour, minute));
    }

    void refused_data()
    {
        QTest::addColumn<QString>("text");
        for (const char *bad : {"24:00", "25:00", "12:60", "99:99", "12:5", "123:00", "1:2:3", "12:00:00", ":30",
                                "12:", "12", "", " 12:00", "12:00 ", "12:00\n", "12.30", "1a:00", "-1:00",
                                "+1:00", "12:-5", "noon"})
            QTest::newRow(bad) << QString::fromUtf8(bad);
        // Unicode counts these as digits as well, so a parser that asked QChar::isDigit instead of
        // comparing with '0' to '9' would let them through.
        QTest::newRow("full-width digits") << QStringLiteral("１２:００");
        QTest::newRow("Arabic-Indic digits") << QStringLiteral("١٢:٣٠");
    }

    void refused()
    {
        QFETCH(QString, text);
        const std::optional<QTime> time = HourMinute::parse(text);
        QVERIFY2(!time, qPrintable(time->toString()));
    }
};

QTEST_APPLESS_MAIN(TestHourMinute)
#include "tst_hourminute.moc"
