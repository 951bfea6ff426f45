// The voice file and the piece player: where the file goes, how it is protected, how pieces wait.
#include "platform/PlatformError.h"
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

    void unopenedPlayerRaisesNotOpen()
    {
        VoicePlayer player;
        try {
            player.PlayPiece(250, 620, 0);
            QFAIL("no error raised");
        } catch (const PlatformError &e) {
            QCOMPARE(e.message(), QStringLiteral("No MCI device open"));
        }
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
