// The clock's speech through the screen reader's speech service instead of its own voice, with a
// stand-in for speech-dispatcher (FakeService) and the accessibility bus of the test's own on the
// private session bus: the route follows ScreenReaderEnabled and the own-voice setting, every
// speaking path takes it, the text is the composer's words, the cues run as the service reports,
// and what the service cannot say the own voice says.
#include "clock/Kroz1_Image.h"
#include "clock/U_clock.h"
#include "controls/ErrorBox.h"
#include "FakeA11yBus.h"
#include "platform/ScreenReader.h"
#include "RecordingPlayer.h"
#include "settings/ClockSettings.h"
#include "sound/SpeechService.h"
#include "speech/Composer.h"
#include "speech/PieceList.h"
#include "speech/ReaderVoice.h"
#include "TestKit.h"

#include <QAction>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <thread>

namespace {

// speech-dispatcher as the clock sees it: it notes each text and its listener, and answers when the
// test says so; `failing` refuses every text, from another thread as the real one does.
class FakeService : public SpeechService
{
public:
    void say(const QString &ssml, Listener listener) override
    {
        if (failing) {
            std::thread([listener] { listener(Event::Failed, {}); }).join();
            return;
        }
        texts << ssml;
        listeners << listener;
    }

    // The words of the texts said, without their marks.
    QStringList words() const
    {
        QStringList out;
        for (QString t : texts)
            out << t.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
        return out;
    }

    // Reports on the last text, from a thread of the service's, as libspeechd does.
    void report(Event event, const QString &mark = {})
    {
        const Listener listener = listeners.last();
        std::thread([listener, event, mark] { listener(event, mark); }).join();
    }

    bool failing = false;
    QStringList texts;
    QList<Listener> listeners;
};

// Lets the bus deliver what is on its way: a round trip through the bus daemon and back.
void settle()
{
    QDBusConnection::sessionBus().interface()->serviceOwner(QStringLiteral("org.freedesktop.DBus"));
    QTest::qWait(100);
}

QDateTime today(const QTime &time)
{
    return QDateTime(QDate(2026, 12, 14), time);
}

// The hour and minute as the clock composes them.
PieceList composed(const QTime &time)
{
    PieceList speech;
    Composer::SayNumber(speech, quint16(time.hour()), Composer::KindHour);
    Composer::SayNumber(speech, quint16(time.minute()), Composer::KindMinute);
    return speech;
}

// The pieces the own voice is given for the time.
QStringList ownPieces(const QTime &time)
{
    RecordingPlayer player;
    player.Speak(composed(time), nullptr);
    return player.pieces();
}

} // namespace

class TestReaderVoice : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_errors;
    RecordingPlayer m_player;
    FakeService m_service;
    std::unique_ptr<FakeA11yBus> m_a11y;
    std::unique_ptr<ScreenReader> m_reader;
    std::unique_ptr<TF_clock> m_clock;

    // A clock whose own voice is m_player, with m_service for the screen reader's speech, reading
    // the bus's screen reader (on or off), shown so that it has read its settings.
    TF_clock &startClock(bool screenReader)
    {
        m_a11y = std::make_unique<FakeA11yBus>();
        m_a11y->screenReader = screenReader;
        if (!m_a11y->own())
            qFatal("the fake accessibility bus has no name");
        m_reader = std::make_unique<ScreenReader>();
        m_reader->start();
        m_clock = std::make_unique<TF_clock>(&m_player);
        m_clock->setScreenReader(m_reader.get());
        m_clock->setSpeechService(&m_service);
        m_clock->show();
        QTest::qWait(0);
        settle();
        return *m_clock;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
        QVERIFY2(QDBusConnection::sessionBus().isConnected(), "run on the private bus: tests/with-pulse.sh");
    }

    void init()
    {
        m_errors.clear();
        m_player.clear();
        m_service = FakeService();
        setNow(today(QTime(13, 5, 20)));
    }

    void cleanup()
    {
        m_clock.reset();
        m_reader.reset();
        m_a11y.reset();
        ClockSettings::instance().setOwnVoiceWithScreenReader(false);
        TimeSource::set({});
        QCOMPARE(m_errors, QStringList());
    }

    // The text for a time is the composer's words: the same grammar as the recording, the hour's
    // один and два, the minute's одна and две, the unit's form after the number.
    void textIsTheComposersWords_data()
    {
        QTest::addColumn<QTime>("time");
        QTest::addColumn<QString>("words");
        const struct
        {
            int h, m;
            const char *words;
        } rows[] = {
            {0, 0, "ноль часов ноль минут"},
            {1, 1, "один час одна минута"},
            {2, 2, "два часа две минуты"},
            {3, 10, "три часа десять минут"},
            {4, 4, "четыре часа четыре минуты"},
            {5, 5, "пять часов пять минут"},
            {6, 59, "шесть часов пятьдесят девять минут"},
            {7, 50, "семь часов пятьдесят минут"},
            {8, 42, "восемь часов сорок две минуты"},
            {9, 31, "девять часов тридцать одна минута"},
            {10, 30, "десять часов тридцать минут"},
            {11, 11, "одиннадцать часов одиннадцать минут"},
            {12, 12, "двенадцать часов двенадцать минут"},
            {13, 5, "тринадцать часов пять минут"},
            {14, 14, "четырнадцать часов четырнадцать минут"},
            {15, 15, "пятнадцать часов пятнадцать минут"},
            {16, 16, "шестнадцать часов шестнадцать минут"},
            {17, 17, "семнадцать часов семнадцать минут"},
            {18, 18, "восемнадцать часов восемнадцать минут"},
            {19, 19, "девятнадцать часов девятнадцать минут"},
            {20, 20, "двадцать часов двадцать минут"},
            {21, 21, "двадцать один час двадцать одна минута"},
            {22, 22, "двадцать два часа двадцать две минуты"},
            {23, 23, "двадцать три часа двадцать три минуты"},
            {0, 44, "ноль часов сорок четыре минуты"},
        };
        for (const auto &r : rows)
            QTest::newRow(qPrintable(QTime(r.h, r.m).toString(QStringLiteral("hh:mm")))) << QTime(r.h, r.m)
                                                                                          << QString::fromUtf8(r.words);
    }

    void textIsTheComposersWords()
    {
        QFETCH(QTime, time);
        QFETCH(QString, words);
        QCOMPARE(composed(time).text(), words);
        TF_clock &clock = startClock(true);
        clock.SayTime(time);
        QCOMPARE(m_service.words(), QStringList{words});
        QVERIFY(m_player.pieces().isEmpty());
    }

    // Every piece of every hour and minute belongs to a word: the first word comes before the first
    // piece, and every word has a piece of its own.
    void everyPieceSaysAWord()
    {
        for (quint16 kind : {Composer::KindHour, Composer::KindMinute}) {
            for (quint16 value = 0; value < (kind == Composer::KindHour ? 24 : 60); ++value) {
                PieceList speech;
                Composer::SayNumber(speech, value, kind);
                const auto &words = speech.words();
                QVERIFY(!words.empty());
                QCOMPARE(words.front().beforePiece, size_t(0));
                for (size_t w = 0; w < words.size(); ++w) {
                    const size_t next = w + 1 < words.size() ? words[w + 1].beforePiece : speech.pieces().size();
                    QVERIFY2(next > words[w].beforePiece, qPrintable(speech.text()));
                }
                // The number and then its unit word: the last word is the unit.
                const QString unit = words.back().text;
                QVERIFY2(unit.startsWith(kind == Composer::KindHour ? QStringLiteral("час") : QStringLiteral("минут")),
                         qPrintable(speech.text()));
            }
        }
    }

    // The text handed over carries a mark for each cue, before the word said after it.
    void marksStandWhereTheCuesDo()
    {
        PieceList speech;
        Composer::SayNumber(speech, 13, Composer::KindHour);
        speech.cue([] {});
        Composer::SayNumber(speech, 5, Composer::KindMinute);
        speech.cue([] {});
        QCOMPARE(ReaderVoice::ssml(speech),
                 QStringLiteral("<speak>тринадцать часов <mark name=\"0\"/>пять минут<mark name=\"1\"/></speak>"));
    }

    // The route follows the accessibility bus: the own voice with no screen reader, the service
    // with one, the own voice again when it is switched off or its launcher leaves the bus.
    void routeFollowsTheScreenReader()
    {
        TF_clock &clock = startClock(false);
        QVERIFY(!m_reader->isOn());
        clock.SayTime(QTime(13, 5));
        QCOMPARE(m_player.pieces(), ownPieces(QTime(13, 5)));
        QVERIFY(m_service.texts.isEmpty());

        QSignalSpy told(m_reader.get(), &ScreenReader::changed);
        m_a11y->set(true);
        QVERIFY(told.wait(2000));
        QVERIFY(clock.speaksThroughReader());
        m_player.clear();
        clock.SayTime(QTime(13, 6));
        QCOMPARE(m_service.words(), QStringList{QStringLiteral("тринадцать часов шесть минут")});
        QVERIFY(m_player.pieces().isEmpty());
        m_service.report(SpeechService::Event::End);
        QTRY_VERIFY(!clock.speaking());

        m_a11y->set(false);
        QVERIFY(told.wait(2000));
        clock.SayTime(QTime(13, 7));
        QVERIFY(!m_player.pieces().isEmpty());
        QCOMPARE(m_service.texts.size(), 1);

        m_a11y->set(true);
        QVERIFY(told.wait(2000));
        m_a11y->leave(); // the launcher ends: no screen reader
        QVERIFY(told.wait(2000));
        QVERIFY(!m_reader->isOn());
        QVERIFY(!clock.speaksThroughReader());
        m_a11y->screenReader = true;
        QVERIFY(m_a11y->own()); // a launcher that starts is read afresh
        QVERIFY(told.wait(2000));
        QVERIFY(clock.speaksThroughReader());
    }

    // The setting keeps the clock's own voice beside a screen reader, from the next speech on.
    void settingKeepsTheOwnVoice()
    {
        TF_clock &clock = startClock(true);
        ClockSettings::instance().setOwnVoiceWithScreenReader(true);
        QVERIFY(!clock.speaksThroughReader());
        clock.SayTime(QTime(9, 40));
        QVERIFY(!m_player.pieces().isEmpty());
        QVERIFY(m_service.texts.isEmpty());
        QVERIFY(!clock.speaking());
        ClockSettings::instance().setOwnVoiceWithScreenReader(false);
        m_player.clear();
        clock.SayTime(QTime(9, 40));
        QCOMPARE(m_service.words(), QStringList{QStringLiteral("девять часов сорок минут")});
        QVERIFY(m_player.pieces().isEmpty());
    }

    // Every path the clock speaks by takes the route: the say-time button, the menu's item, a
    // quarter mark, the bus's say-time.
    void everySpeakingPathTakesIt()
    {
        TF_clock &clock = startClock(true);
        const auto said = [this, &clock](const std::function<void()> &ask, const char *what) {
            const int before = m_service.texts.size();
            ask();
            QVERIFY2(m_service.texts.size() == before + 1, what);
            QVERIFY2(clock.speaking(), what);
            m_service.report(SpeechService::Event::Begin);
            m_service.report(SpeechService::Event::Mark, QStringLiteral("0"));
            m_service.report(SpeechService::Event::End);
            QTRY_VERIFY2(!clock.speaking(), what);
        };
        said([&] { QTest::mouseClick(clock.Kroz1_Image2, Qt::LeftButton); }, "the button");
        said([&] { clock.N2->trigger(); }, "the menu");
        setNow(today(QTime(13, 15, 1)));
        said([&] { clock.Timer3Timer(); }, "the quarter mark");
        said([&] { clock.SayTime(QTime(7, 7)); }, "the bus's say-time");
        QCOMPARE(m_service.words().mid(2), (QStringList{QStringLiteral("тринадцать часов пятнадцать минут"),
                                                         QStringLiteral("семь часов семь минут")}));
        QVERIFY(m_player.pieces().isEmpty());
    }

    // The cues run as the service reports: the button's look back at the minute's mark, the end
    // at the end; a speech asked for meanwhile is handed over only then.
    void cuesRunAsReported()
    {
        TF_clock &clock = startClock(true);
        QSignalSpy ended(&clock, &TF_clock::speechEnded);
        const QImage look = clock.Kroz1_Image2->picture();
        QTest::mousePress(clock.Kroz1_Image2, Qt::LeftButton); // inverted by the press
        QTest::mouseRelease(clock.Kroz1_Image2, Qt::LeftButton);
        QCOMPARE(m_service.texts.size(), 1);
        QVERIFY(clock.Kroz1_Image2->picture() != look);
        clock.SayTime(QTime(8, 8)); // waits for the speech under way
        QCOMPARE(m_service.texts.size(), 1);
        m_service.report(SpeechService::Event::Begin);
        QTest::qWait(50);
        QVERIFY(clock.Kroz1_Image2->picture() != look);
        m_service.report(SpeechService::Event::Mark, QStringLiteral("0"));
        QTRY_COMPARE(clock.Kroz1_Image2->picture(), look);
        QCOMPARE(ended.size(), 0);
        m_service.report(SpeechService::Event::End);
        QTRY_COMPARE(ended.size(), 1);
        QTRY_COMPARE(m_service.texts.size(), 2);
        QCOMPARE(m_service.words().last(), QStringLiteral("восемь часов восемь минут"));
        // Cancelled (a service that was stopped): the speech is over all the same.
        m_service.report(SpeechService::Event::Cancelled);
        QTRY_COMPARE(ended.size(), 2);
        QVERIFY(!clock.speaking());
        // A report that comes after the end changes nothing.
        m_service.report(SpeechService::Event::End);
        QTest::qWait(50);
        QCOMPARE(ended.size(), 2);
    }

    // A service that cannot take the speech (none running, no libspeechd): the own voice says it.
    void refusedSpeechTakesTheOwnVoice()
    {
        TF_clock &clock = startClock(true);
        m_service.failing = true;
        QSignalSpy ended(&clock, &TF_clock::speechEnded);
        clock.SayTime(QTime(13, 5));
        QTRY_COMPARE(m_player.pieces(), ownPieces(QTime(13, 5)));
        QTRY_COMPARE(ended.size(), 1);
        // And an own voice that fails then: the error is shown, the clock does not stay speaking.
        m_player.clear();
        m_player.failing = true;
        clock.SayTime(QTime(13, 6));
        QTRY_COMPARE(ended.size(), 2);
        QTRY_COMPARE(m_errors.size(), 1);
        QVERIFY2(m_errors.first().startsWith(QStringLiteral("No MCI device open")), qPrintable(m_errors.first()));
        QVERIFY(!clock.speaking());
        m_errors.clear();
        m_player.failing = false;
    }

    // The clock is closed while the service still has its speech: the reports that come then go
    // nowhere.
    void reportsAfterTheClockAreDropped()
    {
        startClock(true);
        m_clock->SayTime(QTime(1, 1));
        QCOMPARE(m_service.texts.size(), 1);
        m_clock.reset();
        m_service.report(SpeechService::Event::End);
        QTest::qWait(50);
    }
};

QTEST_MAIN(TestReaderVoice)
#include "tst_readervoice.moc"
