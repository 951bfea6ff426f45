// The clock's command line: --help and --version answered without a display, anything else refused
// with one line and exit code 2 before a window is made.
#include <QProcess>
#include <QTest>

class TestClockCommand : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void arguments_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("exitCode");
        QTest::addColumn<QByteArray>("out"); // the start of standard output
        QTest::addColumn<QByteArray>("err"); // the whole of standard error

        QTest::newRow("--help") << QStringList{"--help"} << 0 << QByteArray("Usage: tiktak [--help | --version]\n")
                                << QByteArray();
        QTest::newRow("--version") << QStringList{"--version"} << 0 << QByteArray("tiktak " TIKTAK_VERSION "\n")
                                   << QByteArray();
        const auto refused = [](const char *given) {
            return QByteArray("tiktak: expected no argument, --help or --version, got \"") + given + "\"\n";
        };
        QTest::newRow("unknown option") << QStringList{"--loud"} << 2 << QByteArray() << refused("--loud");
        QTest::newRow("a time") << QStringList{"12:00"} << 2 << QByteArray() << refused("12:00");
        QTest::newRow("Qt's own option") << QStringList{"-platform", "offscreen"} << 2 << QByteArray()
                                         << refused("-platform offscreen");
        QTest::newRow("help and more") << QStringList{"--help", "x"} << 2 << QByteArray() << refused("--help x");
        QTest::newRow("short -h") << QStringList{"-h"} << 2 << QByteArray() << refused("-h");
        QTest::newRow("empty") << QStringList{""} << 2 << QByteArray() << refused("");
    }

    // No display and the X platform asked for: had the program made its application first, it
    // would abort instead of answering.
    void arguments()
    {
        QFETCH(QStringList, args);
        QFETCH(int, exitCode);
        QFETCH(QByteArray, out);
        QFETCH(QByteArray, err);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        p.setProcessEnvironment(env);
        p.start(QStringLiteral(TIKTAK_CLOCK), args);
        QVERIFY(p.waitForFinished(10000));
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), exitCode);
        const QByteArray stdOut = p.readAllStandardOutput();
        QVERIFY2(out.isEmpty() ? stdOut.isEmpty() : stdOut.startsWith(out), stdOut.constData());
        QCOMPARE(p.readAllStandardError(), err);
    }
};

QTEST_GUILESS_MAIN(TestClockCommand)
#include "tst_clockcommand.moc"
