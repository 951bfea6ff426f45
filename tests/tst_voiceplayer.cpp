// The voice file and the piece player: where the file goes, how it is protected, how pieces wait.
#include "platform/PlatformError.h"
#include "speech/PieceList.h"
#include "speech/VoicePlayer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

class TestVoicePlayer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_temp;

private Q_SLOTS:
    void init()
    {
        qputenv("TEMP", m_temp.path().toLocal8Bit());
    }

    void tempDirectory_data()
    {
        QTest::addColumn<QByteArray>("temp");
        QTest::addColumn<QByteArray>("tmpdir");
        QTest::addColumn<QString>("expected");
        QTest::newRow("TEMP first") << QByteArray("/t/a") << QByteArray("/t/b") << "/t/a";
        QTest::newRow("then TMPDIR") << QByteArray() << QByteArray("/t/b") << "/t/b";
        QTest::newRow("empty TEMP is unset") << QByteArray("") << QByteArray("/t/b") << "/t/b";
        QTest::newRow("then /tmp") << QByteArray() << QByteArray() << "/tmp";
    }

    void tempDirectory()
    {
        QFETCH(QByteArray, temp);
        QFETCH(QByteArray, tmpdir);
        QFETCH(QString, expected);
        const auto set = [](const char *name, const QByteArray &value) {
            if (value.isNull())
                qunsetenv(name);
            else
                qputenv(name, value);
        };
        const QByteArray savedTmpdir = qgetenv("TMPDIR");
        set("TEMP", temp);
        set("TMPDIR", tmpdir);
        QCOMPARE(VoicePlayer::tempDirectory(), expected);
        set("TMPDIR", savedTmpdir.isEmpty() ? QByteArray() : savedTmpdir);
    }

    // The file is new, private to the user and unique per player; releasing deletes it.
    void voiceFileIsPrivateAndUnique()
    {
        VoicePlayer a, b;
        QString error;
        QVERIFY2(a.Prepare(&error), qPrintable(error));
        QVERIFY2(b.Prepare(&error), qPrintable(error));
        QVERIFY(a.isOpen());
        const QString fa = a.voiceFile(), fb = b.voiceFile();
        QVERIFY(fa != fb);
        for (const QString &f : {fa, fb}) {
            const QFileInfo info(f);
            QCOMPARE(info.absolutePath(), QFileInfo(m_temp.path()).absoluteFilePath());
            QVERIFY2(QRegularExpression(QStringLiteral("^aaa-\\w{6}\\.wav$")).match(info.fileName()).hasMatch(),
                     qPrintable(info.fileName()));
            QCOMPARE(info.permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
                     QFile::Permissions());
            QFile file(f), resource(QStringLiteral(":/voice.wav"));
            QVERIFY(file.open(QIODevice::ReadOnly) && resource.open(QIODevice::ReadOnly));
            QVERIFY(file.readAll() == resource.readAll());
        }
        a.Release();
        QVERIFY(!QFile::exists(fa));
        QVERIFY(QFile::exists(fb));
        QVERIFY(!a.isOpen());
        a.Release(); // twice is harmless
    }

    void missingTempDirectoryLeavesItSilent()
    {
        qputenv("TEMP", QByteArray("/nonexistent/tiktak"));
        VoicePlayer player;
        QString error;
        QVERIFY(!player.Prepare(&error));
        QVERIFY2(error.contains(QStringLiteral("/nonexistent/tiktak")), qPrintable(error));
        QVERIFY(!player.isOpen());
        QVERIFY(player.voiceFile().isEmpty());
    }

    void unopenedPlayerRaisesNotOpen_data()
    {
        QTest::addColumn<bool>("whole");
        QTest::newRow("a piece") << false;
        QTest::newRow("a speech") << true;
    }

    // Nothing of a speech that failed runs later, none of its cues.
    void unopenedPlayerRaisesNotOpen()
    {
        QFETCH(bool, whole);
        VoicePlayer player;
        PieceList speech;
        speech.PlayPiece(250, 620, 0);
        bool cued = false;
        speech.cue([&cued] { cued = true; });
        QObject context;
        try {
            if (whole)
                player.Speak(speech, &context);
            else
                player.PlayPiece(250, 620, 0);
            QFAIL("no error raised");
        } catch (const PlatformError &e) {
            QCOMPARE(e.message(), QStringLiteral("No MCI device open"));
        }
        QTest::qWait(400);
        QVERIFY(!cued);
    }

    // A speech noted whole: each piece where the wait of the one before ends (an adjust past the
    // piece's length waits nothing), each cue where it was noted.
    void speechNotedWithItsMoments()
    {
        PieceList speech;
        speech.cue([] {});
        speech.PlayPiece(250, 620, 0);
        speech.cue([] {});
        speech.PlayPiece(7230, 7900, -20);
        speech.PlayPiece(6980, 7050, -100);
        speech.PlayPiece(0, 250, 0);
        speech.cue([] {});
        QList<qint64> pieces, cues, before;
        for (const PieceList::Piece &p : speech.pieces())
            pieces << p.atMs;
        for (const PieceList::Cue &c : speech.cues())
            cues << c.atMs, before << qint64(c.beforePiece);
        QCOMPARE(pieces, (QList<qint64>{0, 370, 1020, 1020}));
        QCOMPARE(cues, (QList<qint64>{0, 370, 1270}));
        QCOMPARE(before, (QList<qint64>{0, 1, 4}));
        QCOMPARE(speech.lengthMs(), qint64(1270));
    }

    // Handed a whole speech, the voice returns at once and runs its cues from the event loop at
    // their moments, never before; a cue whose context is gone is not run.
    void speechReturnsAtOnceAndCuesOnTime()
    {
        VoicePlayer player;
        QString error;
        QVERIFY2(player.Prepare(&error), qPrintable(error));
        PieceList speech;
        QElapsedTimer clock;
        QList<qint64> ran;
        speech.PlayPiece(1590, 1800, 0); // пять
        speech.cue([&] { ran << clock.elapsed(); });
        speech.PlayPiece(7230, 7900, 0); // минут
        speech.cue([&] { ran << clock.elapsed(); });
        auto gone = std::make_unique<QObject>();
        PieceList other;
        bool otherRan = false;
        other.cue([&otherRan] { otherRan = true; });
        QObject context;
        clock.start();
        player.Speak(speech, &context);
        const qint64 held = clock.elapsed();
        QVERIFY2(held < 20, qPrintable(QString::number(held)));
        player.Speak(other, gone.get());
        gone.reset();
        QTRY_COMPARE_WITH_TIMEOUT(ran.size(), 2, 3000);
        QVERIFY2(ran[0] >= 210 && ran[0] <= 210 + 15, qPrintable(QString::number(ran[0])));
        QVERIFY2(ran[1] >= 880 && ran[1] <= 880 + 15, qPrintable(QString::number(ran[1])));
        QVERIFY(!otherRan);
    }

    // A piece returns after its length plus adjust, never before.
    void pieceWaits_data()
    {
        QTest::addColumn<int>("start");
        QTest::addColumn<int>("end");
        QTest::addColumn<int>("adjust");
        QTest::addColumn<int>("wait");
        QTest::newRow("одна") << 250 << 620 << 0 << 370;
        QTest::newRow("минут, cut") << 7230 << 7900 << -20 << 650;
        QTest::newRow("adjust past the length") << 6980 << 7050 << -100 << 0;
    }

    void pieceWaits()
    {
        QFETCH(int, start);
        QFETCH(int, end);
        QFETCH(int, adjust);
        QFETCH(int, wait);
        VoicePlayer player;
        QString error;
        QVERIFY2(player.Prepare(&error), qPrintable(error));
        QElapsedTimer clock;
        clock.start();
        player.PlayPiece(start, end, adjust);
        const qint64 took = clock.elapsed();
        QVERIFY2(took >= wait && took <= wait + 15, qPrintable(QString::number(took)));
    }

    // Pieces asked for one after another are timed from where the wait before them ended: a
    // caller that comes back late (a thread woken late, or busy between two numbers) does not
    // make the speech longer by that much at every piece. After a pause a piece waits its whole
    // length again.
    void followingPiecesKeepTheirTiming()
    {
        VoicePlayer player;
        QString error;
        QVERIFY2(player.Prepare(&error), qPrintable(error));
        const int late = 10;
        const int waits[] = {370, 200, 300, 250};
        int sum = 0;
        QElapsedTimer clock;
        clock.start();
        for (const int wait : waits) {
            if (sum > 0)
                QThread::msleep(late);
            player.PlayPiece(250, 250 + wait, 0);
            sum += wait;
        }
        const qint64 took = clock.elapsed();
        // Late every time, the pieces would take 3 * late more than their waits.
        QVERIFY2(took >= sum && took < sum + 2 * late, qPrintable(QString::number(took - sum)));

        QThread::msleep(VoicePlayer::FollowOnWithin.count() + 10);
        clock.restart();
        player.PlayPiece(250, 620, 0);
        const qint64 alone = clock.elapsed();
        QVERIFY2(alone >= 370 && alone <= 370 + 15, qPrintable(QString::number(alone)));
    }
};

QTEST_GUILESS_MAIN(TestVoicePlayer)
#include "tst_voiceplayer.moc"
