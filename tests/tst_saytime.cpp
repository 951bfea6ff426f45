// The clock saying a given time on request (as the session bus asks it to): the same words as its
// say-time command, and never inside a speech already under way, while which the clock handles
// events.
#include "clock/Kroz1_Image.h"
#include "clock/U_clock.h"
#include "platform/PlatformError.h"
#include "RecordingPlayer.h"
#include "speech/Composer.h"
#include "TestKit.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The pieces of "<hour> час… <minute> минут…" as the composer says them.
QStringList spoken(const QTime &time)
{
    RecordingPlayer player;
    Composer::SayNumber(player, quint16(time.hour()), Composer::KindHour, [] {});
    Composer::SayNumber(player, quint16(time.minute()), Composer::KindMinute, [] {});
    return player.pieces();
}

QDateTime today(const QTime &time)
{
    return QDateTime(QDate(2026, 12, 14), time);
}

} // namespace

class TestSayTime : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    void cleanup()
    {
        TimeSource::set({});
    }

    void sameWordsAsTheSayTimeCommand_data()
    {
        QTest::addColumn<QTime>("time");
        for (const QTime &t : {QTime(0, 0), QTime(1, 1), QTime(2, 22), QTime(11, 14), QTime(14, 30), QTime(21, 5),
                               QTime(23, 59)})
            QTest::newRow(qPrintable(t.toString(QStringLiteral("hh:mm")))) << t;
    }

    // A given time sounds as the menu's command sounds when the clock shows that time; no time
    // given is the time now.
    void sameWordsAsTheSayTimeCommand()
    {
        QFETCH(QTime, time);
        RecordingPlayer player;
        TF_clock clock(&player);
        setNow(today(time.addSecs(42)));
        clock.BitBtn1Click(clock.N2);
        const QStringList byCommand = player.pieces();
        QCOMPARE(byCommand, spoken(time));

        setNow(today(time.addSecs(3 * 3600 + 7 * 60)));
        player.clear();
        clock.SayTime(time);
        QCOMPARE(player.pieces(), byCommand);

        player.clear();
        clock.SayTime();
        QCOMPARE(player.pieces(), spoken(time.addSecs(3 * 3600 + 7 * 60)));
    }

    // Requests that arrive while the clock speaks (delivered by the event loop, which runs on
    // meanwhile) are each said whole after it, in the order they came; one asking for the time now
    // reads it when its turn comes.
    void requestsDuringASpeechFollowIt()
    {
        RecordingPlayer player;
        player.timeScale = 0.05; // each speech lasts, a twentieth of its length
        TF_clock clock(&player);
        setNow(today(QTime(21, 5)));
        QMetaObject::invokeMethod(&clock, [&] { clock.SayTime(QTime(14, 30)); }, Qt::QueuedConnection);
        QMetaObject::invokeMethod(&clock, [&] { clock.SayTime(); }, Qt::QueuedConnection);
        bool asked = false;
        // Each speech is handed over only once the one before has ended.
        int ended = 0;
        connect(&clock, &TF_clock::speechEnded, this, [&] { ++ended; });
        QList<qsizetype> ends; // where each speech's pieces end
        for (const QTime &t : {QTime(21, 5), QTime(14, 30), QTime(21, 6), QTime(9, 0)})
            ends << (ends.isEmpty() ? 0 : ends.last()) + spoken(t).size();
        player.onPiece = [&](qint32 start, qint32 end) {
            // The pieces counted below include the one being said.
            const QStringList noted = player.pieces();
            QCOMPARE(noted.value(noted.size() - 1), QStringLiteral("%1-%2").arg(start).arg(end));
            const auto speech = std::find_if(ends.begin(), ends.end(), [&](qsizetype e) { return noted.size() <= e; });
            QCOMPARE(ended, int(speech - ends.begin()));
            // And one during a requested speech, once the first request is under way.
            if (!asked && noted.size() == spoken(QTime(21, 5)).size() + 1) {
                asked = true;
                QMetaObject::invokeMethod(&clock, [&] { clock.SayTime(QTime(9, 0)); }, Qt::QueuedConnection);
            }
        };
        clock.BitBtn1Click(clock.Kroz1_Image2); // the button's speech
        QVERIFY(clock.speaking());
        QCOMPARE(player.pieces(), spoken(QTime(21, 5)));
        setNow(today(QTime(21, 6)));
        const QStringList all =
            spoken(QTime(21, 5)) + spoken(QTime(14, 30)) + spoken(QTime(21, 6)) + spoken(QTime(9, 0));
        QTRY_COMPARE_WITH_TIMEOUT(player.pieces().size(), all.size(), 2000);
        QCOMPARE(player.pieces(), all);
        QVERIFY(asked);
        QTRY_COMPARE(ended, 4);
        // Nothing more is left to say.
        QTest::qWait(50);
        QCOMPARE(player.pieces().size(), all.size());
    }

    // Requests piling up while the clock speaks: the same speech asked for again waits once, in
    // its first place (the time now being one speech, whoever asks), and no more than a couple of
    // different ones wait, the newest taking the last place.
    void requestsWaitingAreBounded_data()
    {
        QTest::addColumn<QList<QTime>>("asked"); // an invalid time: the time now
        QTest::addColumn<QList<QTime>>("said");  // after the first speech, the time now being 21:05
        const QTime now;
        QTest::newRow("ten times now") << QList<QTime>(10, now) << QList<QTime>{QTime(21, 5)};
        QTest::newRow("ten times 14:30") << QList<QTime>(10, QTime(14, 30)) << QList<QTime>{QTime(14, 30)};
        QTest::newRow("14:30 and now, five times")
            << QList<QTime>{QTime(14, 30), now, QTime(14, 30), now, QTime(14, 30), now, QTime(14, 30), now}
            << QList<QTime>{QTime(14, 30), QTime(21, 5)};
        QTest::newRow("ten different times")
            << QList<QTime>{QTime(1, 0), QTime(2, 0), QTime(3, 0), QTime(4, 0), QTime(5, 0),
                            QTime(6, 0), QTime(7, 0), QTime(8, 0), QTime(9, 0), QTime(10, 0)}
            << QList<QTime>{QTime(1, 0), QTime(10, 0)};
    }

    void requestsWaitingAreBounded()
    {
        QFETCH(QList<QTime>, asked);
        QFETCH(QList<QTime>, said);
        RecordingPlayer player;
        player.timeScale = 0.02;
        TF_clock clock(&player);
        setNow(today(QTime(21, 5)));
        clock.SayTime(QTime(18, 0));
        QVERIFY(clock.speaking());
        for (const QTime &t : asked)
            clock.SayTime(t);
        QStringList expected = spoken(QTime(18, 0));
        for (const QTime &t : said)
            expected += spoken(t);
        QTRY_COMPARE_WITH_TIMEOUT(player.pieces().size(), expected.size(), 2000);
        QTRY_VERIFY(!clock.speaking());
        QTest::qWait(100);
        QCOMPARE(player.pieces(), expected);
    }

    // The say-time button pressed while the clock speaks gets its look back with its own turn,
    // also when the time now was asked for over the bus before it.
    void aButtonWaitingGetsItsLookBack()
    {
        RecordingPlayer player;
        player.timeScale = 0.02;
        TF_clock clock(&player);
        setNow(today(QTime(21, 5)));
        clock.SayTime(QTime(18, 0));
        clock.SayTime();
        clock.Kroz1_Image2->setPicture(QImage(QStringLiteral(":/pictures/face_digital.png")).convertToFormat(QImage::Format_RGB32));
        const QImage before = clock.Kroz1_Image2->picture().copy();
        clock.Kroz1_Image4MouseDown(clock.Kroz1_Image2); // as its press leaves it
        QVERIFY(clock.Kroz1_Image2->picture() != before);
        clock.BitBtn1Click(clock.Kroz1_Image2);
        QTRY_VERIFY(!clock.speaking());
        QTest::qWait(100);
        QCOMPARE(player.pieces(), spoken(QTime(18, 0)) + spoken(QTime(21, 5)));
        QCOMPARE(clock.Kroz1_Image2->picture(), before);
    }

    // A speech that fails (no sound) does not leave the clock believing it still speaks.
    void aFailedSpeechLeavesNothingWaiting()
    {
        RecordingPlayer player;
        TF_clock clock(&player);
        player.failing = true;
        QVERIFY_THROWS_EXCEPTION(PlatformError, clock.SayTime(QTime(14, 30)));
        player.failing = false;
        clock.SayTime(QTime(9, 0));
        QCOMPARE(player.pieces(), spoken(QTime(9, 0)));
    }
};

QTEST_MAIN(TestSayTime)
#include "tst_saytime.moc"
