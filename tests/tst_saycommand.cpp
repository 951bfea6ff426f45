// tiktak-say as a user runs it: arguments, exit codes and messages, with and without sound.
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>

namespace {

struct Run
{
    // Stays below zero for a run that did not exit normally, so it matches none of the codes
    // expected here (0, 1 and 2).
    int exitCode = -1;
    QByteArray out, err;
    qint64 ms = 0;
};

Run say(const QStringList &args, const QByteArray &pulseServer = {})
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // With no server given, the child inherits whatever sound setup the environment of the test
    // has.
    if (!pulseServer.isEmpty())
        env.insert(QStringLiteral("PULSE_SERVER"), QString::fromLocal8Bit(pulseServer));
    p.setProcessEnvironment(env);
    QElapsedTimer clock;
    clock.start();
    p.start(QStringLiteral(TIKTAK_SAY), args);
    // Blocks until the child ends, so the time read next covers process start as well as the run.
    p.waitForFinished(20000);
    Run r;
    r.ms = clock.elapsed();
    r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = p.readAllStandardOutput();
    r.err = p.readAllStandardError();
    return r;
}

} // namespace

class TestSayCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void badArgument_data()
    {
        QTest::addColumn<QStringList>("args");
        // Each string is passed as a single argument, so the empty one and the one with a leading
        // space reach the program intact.
        for (const char *bad : {"24:00", "12:60", "noon", "12:5", "1:2:3", "-1:00", "", " 12:00", "１２:００"})
            QTest::newRow(bad) << QStringList{QString::fromUtf8(bad)};
        QTest::newRow("two times") << QStringList{"12:00", "13:00"};
        QTest::newRow("unknown option") << QStringList{"--loud"};
    }

    void badArgument()
    {
        QFETCH(QStringList, args);
        const Run r = say(args);
        QCOMPARE(r.exitCode, 2);
        QVERIFY(r.out.isEmpty());
        // Exactly one newline: the message must be a single line, with no usage text after it.
        QVERIFY2(r.err.startsWith("tiktak-say: ") && r.err.count('\n') == 1, r.err.constData());
    }

    void helpAndVersion()
    {
        const Run help = say({"--help"});
        QCOMPARE(help.exitCode, 0);
        QVERIFY(help.out.startsWith("Usage: tiktak-say"));
        const Run version = say({"--version"});
        QCOMPARE(version.exitCode, 0);
        QCOMPARE(version.out, QByteArray("tiktak-say " TIKTAK_VERSION "\n"));
    }

    void noSoundServer()
    {
        const Run r = say({"12:00"}, "unix:/nonexistent/pulse.sock");
        QCOMPARE(r.exitCode, 1);
        QVERIFY2(r.err.contains("tiktak-say: no sound"), r.err.constData());
        QVERIFY2(r.ms < 1000, qPrintable(QString::number(r.ms)));
    }

    // 12:34 is две+надцать часов, три+дцать четыре минуты: 1480 ms and 1864 ms of pieces.
    void speaksTheGivenTime()
    {
        const Run r = say({"12:34"});
        QCOMPARE(r.exitCode, 0);
        QVERIFY2(r.err.isEmpty(), r.err.constData());
        // 1480 + 1864 = 3344 ms of sound is the least the run can take if it waits for playback;
        // the other 1500 ms allow for startup and closing.
        QVERIFY2(r.ms >= 3344 && r.ms < 3344 + 1500, qPrintable(QString::number(r.ms)));
    }
};

QTEST_GUILESS_MAIN(TestSayCommand)
#include "tst_saycommand.moc"
