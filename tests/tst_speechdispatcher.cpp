// The clock's client of the real speech-dispatcher (sound/SpeechDispatcher): a private server of the
// test's own (Debian's speech-dispatcher with its espeak-ng module, playing into the null sink of
// with-pulse.sh, its configuration and log in a temporary folder), its events and marks, the queue it
// shares with a screen reader's messages, and the clock speaking through it; and no server, no
// library: the text fails at once and the clock says it with its own voice.
#include "clock/U_clock.h"
#include "controls/ErrorBox.h"
#include "FakeA11yBus.h"
#include "platform/ScreenReader.h"
#include "RecordingPlayer.h"
#include "sound/SpeechDispatcher.h"
#include "TestKit.h"

#include <QDBusConnectionInterface>
#include <QElapsedTimer>
#include <QFile>
#include <QMutex>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

using Event = SpeechService::Event;

// What a speech-dispatcher client heard of its texts, with when (from any thread).
class Heard
{
public:
    SpeechService::Listener listener(const QString &name)
    {
        return [this, name](Event event, const QString &mark) {
            QMutexLocker guard(&m_lock);
            m_events << name + u' ' + eventName(event) + (mark.isEmpty() ? QString() : u' ' + mark);
            m_at << m_clock.elapsed();
        };
    }

    QStringList events() const
    {
        QMutexLocker guard(&m_lock);
        return m_events;
    }

    // When `event` ("reader End") was heard, in ms from the start; -1 if never.
    qint64 when(const QString &event) const
    {
        QMutexLocker guard(&m_lock);
        const qsizetype k = m_events.indexOf(event);
        return k < 0 ? -1 : m_at.at(k);
    }

    static QString eventName(Event event)
    {
        switch (event) {
        case Event::Failed:
            return QStringLiteral("Failed");
        case Event::Begin:
            return QStringLiteral("Begin");
        case Event::Mark:
            return QStringLiteral("Mark");
        case Event::End:
            return QStringLiteral("End");
        case Event::Cancelled:
            return QStringLiteral("Cancelled");
        }
        return {};
    }

private:
    mutable QMutex m_lock;
    QStringList m_events;
    QList<qint64> m_at;
    QElapsedTimer m_clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
};

void settle()
{
    QDBusConnection::sessionBus().interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
    QTest::qWait(100);
}

} // namespace

class TestSpeechDispatcher : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_log;
    QStringList m_errors;

    QString serverLog() const { return QString::fromUtf8(readBytes(m_log)); }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_dir.filePath(QStringLiteral("config")).toLocal8Bit());
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
        // Beside the stand-in library (speechdispatcher_nolibrary) no server is started: it would load it.
        if (qEnvironmentVariableIsSet("TIKTAK_SPEECHD_STUB"))
            return;
        const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
        QVERIFY2(runtime.startsWith(QStringLiteral("/tmp/tiktak-")), "run in tests/with-pulse.sh");
        // speech-dispatcher's own configuration: Debian's espeak-ng module, Russian, logging all.
        const QString conf = m_dir.filePath(QStringLiteral("speechd"));
        QVERIFY(QDir().mkpath(conf + QStringLiteral("/modules")));
        QVERIFY(QDir().mkpath(m_dir.filePath(QStringLiteral("log"))));
        QVERIFY(QFile::copy(QStringLiteral("/etc/speech-dispatcher/modules/espeak-ng.conf"),
                            conf + QStringLiteral("/modules/espeak-ng.conf")));
        writeBytes(conf + QStringLiteral("/speechd.conf"),
                   QStringLiteral("LogLevel 5\nLogDir \"%1\"\nAddModule \"espeak-ng\" \"sd_espeak-ng\" \"espeak-ng.conf\"\n"
                                  "DefaultModule espeak-ng\nDefaultLanguage \"en\"\n")
                       .arg(m_dir.filePath(QStringLiteral("log")))
                       .toUtf8());
        m_log = m_dir.filePath(QStringLiteral("log/speech-dispatcher.log"));
        m_server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_server.start(QStringLiteral("speech-dispatcher"), {QStringLiteral("-C"), conf, QStringLiteral("-s"),
                                                             QStringLiteral("-t"), QStringLiteral("600")});
        QVERIFY(m_server.waitForStarted());
        const QString socket = runtime + QStringLiteral("/speech-dispatcher/speechd.sock");
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(socket), 10000);
    }

    void cleanupTestCase()
    {
        if (m_server.state() != QProcess::NotRunning) {
            m_server.terminate();
            if (!m_server.waitForFinished(5000))
                m_server.kill();
        }
    }

    void cleanup()
    {
        QCOMPARE(m_errors, QStringList());
    }

    // A text with a mark: begun, the mark, ended, in that order; said in Russian, in the voice and
    // rate the server has for every client (none is set), and its words reach the server as sent.
    void saysTheTextWithItsMarks()
    {
        Heard heard;
        {
            SpeechDispatcher clock;
            clock.say(QStringLiteral("<speak>тринадцать часов <mark name=\"0\"/>пять минут</speak>"),
                      heard.listener(QStringLiteral("clock")));
            QTRY_VERIFY_WITH_TIMEOUT(heard.events().contains(QStringLiteral("clock End")), 15000);
        }
        QCOMPARE(heard.events(), (QStringList{QStringLiteral("clock Begin"), QStringLiteral("clock Mark 0"),
                                              QStringLiteral("clock End")}));
        const QString log = serverLog();
        QVERIFY(log.contains(QStringLiteral("CLIENT_NAME")) && log.contains(QStringLiteral(":tiktak:clock")));
        QVERIFY(log.contains(QStringLiteral("тринадцать часов <mark name=\"0\"/>пять минут")));
        QVERIFY(log.contains(QStringLiteral("SET SELF LANGUAGE ru")));
        QVERIFY(log.contains(QStringLiteral("SET SELF PRIORITY MESSAGE")) || log.contains(QStringLiteral("priority 2")));
        QVERIFY(!log.contains(QStringLiteral("SET SELF RATE")) && !log.contains(QStringLiteral("SET SELF VOICE"))
                && !log.contains(QStringLiteral("SET SELF SYNTHESIS_VOICE"))
                && !log.contains(QStringLiteral("SET SELF OUTPUT_MODULE")));
    }

    // Queued with a screen reader's speech, whose messages have the same priority (Orca's): the
    // clock's text waits for the reader's message under way, which is said whole; and a reader's
    // message that comes while the clock speaks waits for it in turn, the clock's said whole.
    void queuedWithTheReadersSpeech()
    {
        Heard heard;
        SpeechDispatcher reader;
        SpeechDispatcher clock;
        reader.say(QStringLiteral("<speak>Сказать Время нажимаемая кнопка, Будильники нажимаемая кнопка</speak>"),
                   heard.listener(QStringLiteral("reader")));
        QTRY_VERIFY_WITH_TIMEOUT(heard.events().contains(QStringLiteral("reader Begin")), 10000);
        clock.say(QStringLiteral("<speak>девять часов сорок минут</speak>"), heard.listener(QStringLiteral("clock")));
        QTRY_VERIFY_WITH_TIMEOUT(heard.events().contains(QStringLiteral("clock End")), 20000);
        QVERIFY2(heard.events().contains(QStringLiteral("reader End")), qPrintable(heard.events().join(u", ")));
        QVERIFY(!heard.events().join(u',').contains(QStringLiteral("Cancelled")));
        QVERIFY2(heard.when(QStringLiteral("reader End")) <= heard.when(QStringLiteral("clock Begin")),
                 qPrintable(heard.events().join(u", ")));

        Heard second;
        clock.say(QStringLiteral("<speak>девять часов сорок пять минут</speak>"), second.listener(QStringLiteral("clock")));
        QTRY_VERIFY_WITH_TIMEOUT(second.events().contains(QStringLiteral("clock Begin")), 10000);
        reader.say(QStringLiteral("<speak>Настройка нажимаемая кнопка</speak>"), second.listener(QStringLiteral("reader")));
        QTRY_VERIFY_WITH_TIMEOUT(second.events().contains(QStringLiteral("reader End")), 20000);
        QCOMPARE(second.events(), (QStringList{QStringLiteral("clock Begin"), QStringLiteral("clock End"),
                                               QStringLiteral("reader Begin"), QStringLiteral("reader End")}));
    }

    // The clock with a screen reader on the accessibility bus speaks through the server, and its
    // speech ends when the server has said it.
    void clockSpeaksThroughIt()
    {
        FakeA11yBus a11y;
        a11y.screenReader = true;
        QVERIFY(a11y.own());
        ScreenReader screenReader;
        screenReader.start();
        RecordingPlayer player;
        SpeechDispatcher service;
        TF_clock clock(&player);
        clock.setScreenReader(&screenReader);
        clock.setSpeechService(&service);
        settle();
        QTRY_VERIFY(screenReader.isOn());
        QSignalSpy ended(&clock, &TF_clock::speechEnded);
        QElapsedTimer took;
        took.start();
        clock.SayTime(QTime(21, 21));
        QVERIFY(clock.speaking());
        QTRY_COMPARE_WITH_TIMEOUT(ended.size(), 1, 15000);
        QVERIFY2(took.elapsed() > 500, "ended when the server had said it");
        QVERIFY(player.pieces().isEmpty());
        QVERIFY(serverLog().contains(QStringLiteral("двадцать один час <mark name=\"0\"/>двадцать одна минута")));
    }

    // No server running (and none is started): the text fails at once, and the clock says it with
    // its own voice.
    void noServer()
    {
        const QByteArray address = qgetenv("SPEECHD_ADDRESS");
        qputenv("SPEECHD_ADDRESS", "unix_socket:" + QFile::encodeName(m_dir.filePath(QStringLiteral("none.sock"))));
        const auto restore = qScopeGuard([&] {
            if (address.isNull())
                qunsetenv("SPEECHD_ADDRESS");
            else
                qputenv("SPEECHD_ADDRESS", address);
        });
        Heard heard;
        QElapsedTimer took;
        took.start();
        {
            SpeechDispatcher clock;
            clock.say(QStringLiteral("<speak>ноль часов</speak>"), heard.listener(QStringLiteral("clock")));
            QTRY_COMPARE(heard.events(), QStringList{QStringLiteral("clock Failed")});
        }
        QVERIFY(took.elapsed() < 2000);
        QVERIFY(!QFile::exists(m_dir.filePath(QStringLiteral("none.sock")))); // not spawned

        FakeA11yBus a11y;
        a11y.screenReader = true;
        QVERIFY(a11y.own());
        ScreenReader screenReader;
        screenReader.start();
        RecordingPlayer player;
        SpeechDispatcher service;
        TF_clock clock(&player);
        clock.setScreenReader(&screenReader);
        clock.setSpeechService(&service);
        settle();
        QTRY_VERIFY(clock.speaksThroughReader());
        clock.SayTime(QTime(13, 5));
        QTRY_COMPARE(player.pieces().size(), 5);
        QTRY_VERIFY(!clock.speaking());
    }

    // A libspeechd that lacks its calls (tests/SpeechdStub.cpp found first): taken as missing.
    void withoutLibrary()
    {
        if (!qEnvironmentVariableIsSet("TIKTAK_SPEECHD_STUB"))
            QSKIP("run by speechdispatcher_nolibrary, beside the stand-in library");
        Heard heard;
        SpeechDispatcher clock;
        clock.say(QStringLiteral("<speak>ноль часов</speak>"), heard.listener(QStringLiteral("clock")));
        QTRY_COMPARE(heard.events(), QStringList{QStringLiteral("clock Failed")});
    }
};

QTEST_MAIN(TestSpeechDispatcher)
#include "tst_speechdispatcher.moc"
