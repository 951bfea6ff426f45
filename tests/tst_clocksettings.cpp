// The settings model without any window: what a change tells and when it reaches the file, a value
// set to what it was, the values never written, the face's two keys.
#include "settings/ClockSettings.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>
#include <cstdio>
#include <sys/stat.h>

namespace {

using Change = std::function<void(ClockSettings &)>;

qint64 inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
}

} // namespace

Q_DECLARE_METATYPE(Change)

class TestClockSettings : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;

    QString path() const { return m_config.path() + QStringLiteral("/tiktak/lum_Clock.INI"); }

    void writeFile(const QByteArray &text)
    {
        QDir().mkpath(m_config.path() + QStringLiteral("/tiktak"));
        QFile f(path());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QStringList fileLines() const
    {
        QFile f(path());
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split(u'\n', Qt::SkipEmptyParts)
                                           : QStringList();
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
    }

    void init()
    {
        QFile::remove(path());
    }

    // One value changed after the file was read: one changed(), and the file holds it a second
    // later, not at once.
    void changeReachesTheFileAfterTheDelay_data()
    {
        QTest::addColumn<Change>("change");
        QTest::addColumn<QStringList>("lines");
        QTest::newRow("place") << Change([](ClockSettings &s) { s.setPosition(QPoint(33, 44)); })
                               << QStringList{"left=33", "Top=44"};
        QTest::newRow("every 15 min") << Change([](ClockSettings &s) { s.setEvery15(false); }) << QStringList{"15_=0"};
        QTest::newRow("every 30 min") << Change([](ClockSettings &s) { s.setEvery30(false); }) << QStringList{"30_=0"};
        QTest::newRow("every hour") << Change([](ClockSettings &s) { s.setEveryHour(false); }) << QStringList{"1_=0"};
        QTest::newRow("face set") << Change([](ClockSettings &s) { s.setFace(false, true); })
                                  << QStringList{"analog=1", "digital=0"};
        QTest::newRow("face chosen") << Change([](ClockSettings &s) { s.chooseFace(true); })
                                     << QStringList{"analog=1", "digital=0"};
        QTest::newRow("neither face") << Change([](ClockSettings &s) { s.setFace(false, false); })
                                      << QStringList{"analog=0", "digital=0"};
        QTest::newRow("snooze length") << Change([](ClockSettings &s) { s.setSnoozeMinutes(30); })
                                       << QStringList{"[Snooze]", "Minutes=30"};
        QTest::newRow("quiet hours") << Change([](ClockSettings &s) { s.setQuietHours({true, QTime(22, 0), QTime(6, 30)}); })
                                     << QStringList{"[Quiet]", "On=1", "From=22:00", "To=06:30"};
    }

    void changeReachesTheFileAfterTheDelay()
    {
        QFETCH(Change, change);
        QFETCH(QStringList, lines);
        ClockSettings settings;
        settings.load(QPoint(1, 2));
        QSignalSpy changed(&settings, &ClockSettings::changed);
        QElapsedTimer since;
        since.start();
        change(settings);
        QCOMPARE(changed.count(), 1);
        QVERIFY(!QFile::exists(path()));
        const auto holdsAll = [&] {
            const QStringList now = fileLines();
            return std::all_of(lines.begin(), lines.end(), [&now](const QString &l) { return now.contains(l); });
        };
        QTRY_VERIFY_WITH_TIMEOUT(holdsAll(), ClockSettings::WriteDelayMs + 1000);
        QVERIFY2(since.elapsed() >= ClockSettings::WriteDelayMs - 50, qPrintable(QString::number(since.elapsed())));
        QCOMPARE(changed.count(), 1);
    }

    // A value set to what it already is tells nothing and writes nothing.
    void sameValueChangesNothing_data()
    {
        QTest::addColumn<Change>("change");
        QTest::newRow("place") << Change([](ClockSettings &s) { s.setPosition(QPoint(10, 20)); });
        QTest::newRow("every 15 min") << Change([](ClockSettings &s) { s.setEvery15(false); });
        QTest::newRow("every 30 min") << Change([](ClockSettings &s) { s.setEvery30(true); });
        QTest::newRow("every hour") << Change([](ClockSettings &s) { s.setEveryHour(true); });
        QTest::newRow("face") << Change([](ClockSettings &s) { s.setFace(false, true); });
        QTest::newRow("snooze length") << Change([](ClockSettings &s) { s.setSnoozeMinutes(30); });
        QTest::newRow("a length not offered") << Change([](ClockSettings &s) { s.setSnoozeMinutes(7); });
        QTest::newRow("quiet hours") << Change([](ClockSettings &s) { s.setQuietHours({true, QTime(22, 15), QTime(6, 5)}); });
        QTest::newRow("transparency") << Change([](ClockSettings &s) { s.setAlphaBlend(false); });
        QTest::newRow("transparency's level") << Change([](ClockSettings &s) { s.setAlphaBlendValue(170); });
    }

    void sameValueChangesNothing()
    {
        QFETCH(Change, change);
        writeFile("[Posit_Form]\nleft=10\nTop=20\n[Check_alarm]\n15_=0\n[Check_digital]\nanalog=1\ndigital=0\n"
                  "[Snooze]\nMinutes=30\n[Quiet]\nOn=1\nFrom=22:15\nTo=06:05\n");
        const qint64 inode = inodeOf(path());
        ClockSettings settings;
        settings.load(QPoint(1, 2));
        QSignalSpy changed(&settings, &ClockSettings::changed);
        change(settings);
        QCOMPARE(changed.count(), 0);
        QTest::qWait(ClockSettings::WriteDelayMs + 300);
        QCOMPARE(inodeOf(path()), inode); // not rewritten (a write renames a new file over it)
    }

    // The transparency tells its changes and is never written, neither after a change nor at exit.
    void transparencyNeverWritten()
    {
        ClockSettings settings;
        settings.load(QPoint(1, 2));
        QSignalSpy changed(&settings, &ClockSettings::changed);
        settings.setAlphaBlend(true);
        settings.setAlphaBlendValue(200);
        QCOMPARE(changed.count(), 2);
        QVERIFY(settings.alphaBlend());
        QCOMPARE(int(settings.alphaBlendValue()), 200);
        QTest::qWait(ClockSettings::WriteDelayMs + 300);
        QVERIFY(!QFile::exists(path()));
        settings.close();
        QCOMPARE(fileLines(), (QStringList{"[Posit_Form]", "left=1", "Top=2", "[Check_alarm]", "1_=1", "15_=1", "30_=1",
                                           "[Check_digital]", "analog=0", "digital=1"}));
    }

    // Until the file is read, and after close(), changes are told but never written.
    void notWrittenUnlessRead()
    {
        ClockSettings settings;
        QSignalSpy changed(&settings, &ClockSettings::changed);
        settings.setEvery15(false);
        settings.writeNow();
        settings.load(QPoint(1, 2));
        settings.close();
        QVERIFY(QFile::remove(path()));
        settings.setEvery30(false);
        settings.writeNow();
        QTest::qWait(ClockSettings::WriteDelayMs + 300);
        QCOMPARE(changed.count(), 3); // the change, the reading, the change
        QVERIFY(!QFile::exists(path()));
    }

    // A face chosen is told every time, before the change it brings; the keys are set as the
    // menu's group ticks them.
    void faceChosen_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("analog"); // the face chosen
        QTest::addColumn<QString>("told");
        QTest::newRow("analog from digital") << QByteArray() << true << "chosen changed";
        QTest::newRow("analog again") << QByteArray("[Check_digital]\nanalog=1\ndigital=0\n") << true << "chosen";
        QTest::newRow("digital again") << QByteArray() << false << "chosen";
        QTest::newRow("digital from neither") << QByteArray("[Check_digital]\nanalog=0\ndigital=0\n") << false
                                              << "chosen changed";
    }

    void faceChosen()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, analog);
        QFETCH(QString, told);
        if (!file.isEmpty())
            writeFile(file);
        ClockSettings settings;
        settings.load(QPoint(1, 2));
        QStringList heard;
        connect(&settings, &ClockSettings::faceChosen, this, [&] { heard << QStringLiteral("chosen"); });
        connect(&settings, &ClockSettings::changed, this, [&] { heard << QStringLiteral("changed"); });
        settings.chooseFace(analog);
        QCOMPARE(heard.join(u' '), told);
        QCOMPARE(settings.analog(), analog);
        QCOMPARE(settings.digital(), !analog);
        QCOMPARE(settings.showsDial(), analog);
    }

    // Both faces in the file: the analog one is taken, and the file gets that a second later.
    void bothFacesReadAsAnalog()
    {
        writeFile("[Check_digital]\ndigital=1\nanalog=1\n");
        ClockSettings settings;
        settings.load(QPoint(1, 2));
        QVERIFY(settings.analog() && !settings.digital() && settings.showsDial());
        QVERIFY(fileLines().contains(QStringLiteral("digital=1")));
        QTRY_VERIFY_WITH_TIMEOUT(fileLines().contains(QStringLiteral("digital=0")), ClockSettings::WriteDelayMs + 1000);
        settings.setFace(true, true); // as the menu's group would have it
        QVERIFY(settings.analog() && !settings.digital());
    }

    // The file edited by hand while the clock runs: the clock follows it (a section added is
    // used), and its own next write puts back none of what the hand changed. Edited in place, by
    // an editor's rename, and just before the clock writes, with no time to notice it.
    void handEditFollowed_data()
    {
        QTest::addColumn<QString>("how");
        QTest::newRow("in place") << "place";
        QTest::newRow("by rename") << "rename";
        QTest::newRow("just before a write") << "now";
    }

    void handEditFollowed()
    {
        QFETCH(QString, how);
        writeFile("[Posit_Form]\nleft=10\nTop=20\n[Check_alarm]\n1_=1\n15_=1\n30_=1\n"
                  "[Check_digital]\nanalog=0\ndigital=1\n");
        ClockSettings settings;
        settings.load(QPoint(1, 2));
        QVERIFY(settings.every15());
        QTest::qWait(100);
        const QByteArray edited = "[Posit_Form]\nleft=10\nTop=20\n[Check_alarm]\n1_=1\n15_=0\n30_=1\n"
                                  "[Check_digital]\nanalog=0\ndigital=1\n[Snooze]\nMinutes=30\n"
                                  "[Quiet]\nOn=1\nFrom=22:00\nTo=06:30\n";
        if (how == u"rename") {
            const QString other = path() + QStringLiteral(".new");
            QFile f(other);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(edited);
            f.close();
            QVERIFY(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path()).constData()) == 0);
        } else {
            writeFile(edited);
        }
        if (how != u"now") {
            QTRY_VERIFY_WITH_TIMEOUT(!settings.every15(), 2000);
            QCOMPARE(settings.snoozeMinutes(), 30);
            QCOMPARE(settings.quietHours(), (QuietHours{true, QTime(22, 0), QTime(6, 30)}));
        }
        settings.setPosition(QPoint(50, 60));
        settings.writeNow();
        QCOMPARE(fileLines(), QString::fromUtf8(edited).replace("left=10\nTop=20", "left=50\nTop=60").split(u'\n', Qt::SkipEmptyParts));
        QVERIFY(!settings.every15());
        QCOMPARE(settings.snoozeMinutes(), 30);
        QVERIFY(settings.quietHours().on);
        settings.close();
        QCOMPARE(fileLines(), QString::fromUtf8(edited).replace("left=10\nTop=20", "left=50\nTop=60").split(u'\n', Qt::SkipEmptyParts));
    }

    // A settings file that is not read (a pipe, one beyond the size limit) is told once; the
    // clock runs with a first start's values, and neither a change nor the exit writes over it
    // or tells of it again.
    void unreadFileLeftAlone_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("told");
        QTest::newRow("a pipe") << "fifo" << "lum_Clock.INI is not a plain file: it is not read, and not written over";
        QTest::newRow("too large") << "big" << "lum_Clock.INI is larger than 4 MB: it is not read, and not written over";
    }

    void unreadFileLeftAlone()
    {
        QFETCH(QString, kind);
        QFETCH(QString, told);
        QDir().mkpath(QFileInfo(path()).path());
        const QByteArray big = "[Check_alarm]\n15_=0\n" + QByteArray(5 << 20, '\n');
        if (kind == u"fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path()).constData(), 0600), 0);
        else
            writeFile(big);
        const qint64 inode = inodeOf(path());
        ClockSettings settings;
        QStringList heard;
        connect(&settings, &ClockSettings::readFailed, this, [&](const QString &m) { heard << m; });
        connect(&settings, &ClockSettings::writeFailed, this, [&](const QString &m) { heard << m; });
        QElapsedTimer since;
        since.start();
        settings.load(QPoint(1, 2));
        QVERIFY(since.elapsed() < 1000);
        QVERIFY(settings.every15());
        settings.setEvery30(false);
        QTest::qWait(ClockSettings::WriteDelayMs + 300);
        settings.close();
        QCOMPARE(heard, QStringList{told});
        QCOMPARE(inodeOf(path()), inode);
        if (kind == u"big") {
            QFile f(path());
            QVERIFY(f.open(QIODevice::ReadOnly));
            QVERIFY(f.readAll() == big);
        }
        QFile::remove(path());
    }

    // A first start's values come back, unwritten, and are told.
    void restoreDefaults()
    {
        ClockSettings settings;
        settings.setEvery15(false);
        settings.setFace(false, false);
        settings.setSnoozeMinutes(60);
        settings.setQuietHours({true, QTime(1, 0), QTime(2, 0)});
        settings.setAlphaBlend(true);
        settings.setAlphaBlendValue(40);
        QSignalSpy changed(&settings, &ClockSettings::changed);
        settings.restoreDefaults();
        QCOMPARE(changed.count(), 1);
        QVERIFY(settings.every15() && settings.every30() && settings.everyHour());
        QVERIFY(settings.digital() && !settings.analog() && !settings.showsDial());
        QCOMPARE(settings.snoozeMinutes(), 10);
        QCOMPARE(settings.quietHours(), QuietHours());
        QVERIFY(!settings.alphaBlend());
        QCOMPARE(int(settings.alphaBlendValue()), 170);
    }
};

QTEST_GUILESS_MAIN(TestClockSettings)
#include "tst_clocksettings.moc"
