// The reminder on the desktop: its alert sound reaches the sound server, and its "Warning" boxes
// open without holding up the alarm checks. The clock's streams as a volume mixer sees them.
#include "alarms/Reminder.h"
#include "alarms/ReminderBox.h"
#include "SinkRecorder.h"
#include "SliceMatcher.h"
#include "sound/AlertSound.h"
#include "speech/VoicePlayer.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

namespace {

// A sample this far from zero is heard; the tone and the theme's alarm peak far above it.
constexpr int Audible = 1000;

// What the sink played after a request.
struct Heard
{
    QString error;       // the recorder did not start
    qint64 callMs = 0;   // how long the request call took
    double onsetMs = -1; // from the request to the first audible sample; -1 for silence
    bool tone = false;   // our own tone is in the recording, sample for sample
};

// Records the test server's sink while `request` runs and for `ms` after it, with the event loop
// running.
Heard listen(const std::function<void()> &request, int ms)
{
    Heard heard;
    SinkRecorder recorder;
    if (!recorder.start(&heard.error))
        return heard;
    const auto at = SinkRecorder::Clock::now();
    QElapsedTimer call;
    call.start();
    request();
    heard.callMs = call.elapsed();
    QTest::qWait(ms);
    recorder.stop();

    const std::vector<qint16> &s = recorder.samples();
    for (qint64 i = 0; i < qint64(s.size()); ++i) {
        if (std::abs(s[size_t(i)]) >= Audible && recorder.arrival(i) >= at) {
            heard.onsetMs = std::chrono::duration<double, std::milli>(recorder.arrival(i) - at).count();
            break;
        }
    }
    // The middle of the first beep: PulseAudio's sink plays it bit for bit (same rate, mono,
    // full volume); PipeWire's resamples it, and it is found by correlation.
    const std::vector<qint16> tone = AlertSound::tone().samples;
    const qint16 *middle = tone.data() + qint64(tone.size()) / 6;
    heard.tone = SliceMatcher::search(s, middle - 200, 400, SliceMatcher::forTestServer()) >= 0;
    return heard;
}

QList<QMessageBox *> openBoxes()
{
    QList<QMessageBox *> boxes;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (auto *box = qobject_cast<QMessageBox *>(w); box && box->isVisible())
            boxes << box;
    }
    return boxes;
}

// The accessible names of a widget's tree, as a screen reader finds them.
QStringList accessibleNames(QAccessibleInterface *node, QAccessible::Role role)
{
    QStringList names;
    if (!node)
        return names;
    if (node->role() == role)
        names << node->text(QAccessible::Name);
    for (int i = 0; i < node->childCount(); ++i)
        names << accessibleNames(node->child(i), role);
    return names;
}

// The properties of each stream playing on the test server, as a volume mixer reads them.
QList<QMap<QString, QString>> sinkInputs()
{
    QProcess pactl;
    pactl.start(QStringLiteral("pactl"), {QStringLiteral("list"), QStringLiteral("sink-inputs")});
    pactl.waitForFinished();
    QList<QMap<QString, QString>> inputs;
    static const QRegularExpression property(QStringLiteral("^\\s+([a-z._]+) = \"(.*)\"$"));
    for (const QString &line : QString::fromUtf8(pactl.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(QStringLiteral("Sink Input #")))
            inputs.append(QMap<QString, QString>());
        else if (const QRegularExpressionMatch m = property.match(line); m.hasMatch() && !inputs.isEmpty())
            inputs.last().insert(m.captured(1), m.captured(2));
    }
    return inputs;
}

} // namespace

class TestReminder : public QObject
{
    Q_OBJECT

    // A box that a blocking handler would keep open is closed after a while, so that such a
    // fault fails the test instead of hanging it.
    QTimer m_watchdog;

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(QFile::exists(QStringLiteral("/usr/share/sounds/freedesktop/stereo/alarm-clock-elapsed.oga")));
        QApplication::setQuitOnLastWindowClosed(false);
        ReminderBox::install();
        m_watchdog.setSingleShot(true);
        m_watchdog.setInterval(8000);
        connect(&m_watchdog, &QTimer::timeout, this, [] {
            for (QMessageBox *box : openBoxes())
                box->close();
        });
    }

    void init() { m_watchdog.start(); }

    void cleanup()
    {
        m_watchdog.stop();
        for (QMessageBox *box : openBoxes())
            box->close();
        QTest::qWait(50); // the closed boxes are deleted
    }

    // The theme's alarm through the sound server; where the theme has no such sound, our tone.
    void alertSound_data()
    {
        QTest::addColumn<QByteArray>("eventId");
        QTest::addColumn<bool>("tone");
        QTest::newRow("the theme's alarm") << QByteArray(AlertSound::AlarmEvent) << false;
        QTest::newRow("not in the theme: own tone") << QByteArray("tiktak-no-such-sound") << true;
    }

    void alertSound()
    {
        QFETCH(QByteArray, eventId);
        QFETCH(bool, tone);
        AlertSound sound(eventId);
        const Heard heard = listen([&] { sound.play(QStringLiteral("07:30 Подъём")); }, 1200);
        QVERIFY2(heard.error.isEmpty(), qPrintable(heard.error));
        QVERIFY2(heard.callMs < 10, qPrintable(QStringLiteral("play() took %1 ms").arg(heard.callMs)));
        QVERIFY2(heard.onsetMs >= 0, "nothing was heard");
        QVERIFY2(heard.onsetMs < 1000, qPrintable(QStringLiteral("heard after %1 ms").arg(heard.onsetMs)));
        QCOMPARE(heard.tone, tone);
        qInfo("heard %.0f ms after the request", heard.onsetMs);
    }

    // The installed reminder sounds the theme's alarm only when the alarm asks for sound.
    void reminderSound_data()
    {
        QTest::addColumn<bool>("sound");
        QTest::newRow("silent") << false; // first: the alarm's sound lasts seconds
        QTest::newRow("with sound") << true;
    }

    void reminderSound()
    {
        QFETCH(bool, sound);
        const Heard heard = listen([&] { Reminder::show(QStringLiteral("08:00 Завтрак"), sound); }, 1200);
        QVERIFY2(heard.error.isEmpty(), qPrintable(heard.error));
        QCOMPARE(heard.onsetMs >= 0, sound);
        QVERIFY(heard.onsetMs < 1000);
        QVERIFY(!heard.tone);
        QCOMPARE(openBoxes().size(), 1);
    }

    // Two reminders in a row: each call returns at once and leaves its own box open on top.
    void twoBoxes()
    {
        const QStringList texts = {QStringLiteral("07:30 Проверить <b>отчёт</b> & почту"),
                                   QStringLiteral("07:30 Выпить лекарство")};
        for (const QString &text : texts) {
            QElapsedTimer call;
            call.start();
            Reminder::show(text, true);
            QVERIFY2(call.elapsed() < 50, qPrintable(QStringLiteral("show() took %1 ms").arg(call.elapsed())));
        }
        QTest::qWait(300);
        const QList<QMessageBox *> boxes = openBoxes();
        QCOMPARE(boxes.size(), 2);
        QStringList shown;
        for (QMessageBox *box : boxes) {
            shown << box->text();
            QCOMPARE(box->windowTitle(), QStringLiteral("Warning"));
            QCOMPARE(box->icon(), QMessageBox::Warning);
            QVERIFY(!box->iconPixmap().isNull());
            QCOMPARE(box->buttons().size(), 1);
            QCOMPARE(box->standardButton(box->buttons().first()), QMessageBox::Ok);
            // Modal boxes would leave only the newest answerable.
            QCOMPARE(box->windowModality(), Qt::NonModal);
            QVERIFY(box->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
            // A screen reader reads the text as typed, and the button by its name.
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(box);
            QVERIFY(accessibleNames(a, QAccessible::StaticText).contains(box->text()));
            QCOMPARE(accessibleNames(a, QAccessible::Button), QStringList{QStringLiteral("OK")});
        }
        std::sort(shown.begin(), shown.end());
        QStringList expected = texts;
        std::sort(expected.begin(), expected.end());
        QCOMPARE(shown, expected);
        QTRY_COMPARE(QApplication::activeWindow()->windowTitle(), QStringLiteral("Warning"));
        QCOMPARE(qobject_cast<QMessageBox *>(QApplication::activeWindow())->text(), texts.last());

        // OK closes its own box and frees it; the other stays.
        QPointer<QMessageBox> first = boxes.first();
        QTest::mouseClick(first->buttons().first(), Qt::LeftButton);
        QTRY_VERIFY(first.isNull());
        QCOMPARE(openBoxes().size(), 1);
    }

    // The alarm check's timer opens reminders from its slot and keeps ticking while they are open.
    void checksGoOnWhileBoxesAreOpen()
    {
        QTimer check;
        check.setInterval(100);
        int ticks = 0;
        QPointer<QMessageBox> first;
        connect(&check, &QTimer::timeout, this, [&] {
            ++ticks;
            if (ticks == 1 || ticks == 3)
                Reminder::show(QStringLiteral("reminder %1").arg(ticks), false);
            if (ticks == 1 && !openBoxes().isEmpty())
                first = openBoxes().first();
        });
        check.start();
        QTest::qWait(1000);
        check.stop();
        QVERIFY2(!first.isNull() && first->isVisible(), "the first reminder's box is not open");
        QVERIFY2(ticks >= 7, qPrintable(QStringLiteral("%1 ticks in 1 s").arg(ticks)));
        QCOMPARE(openBoxes().size(), 2);
    }

    void streamsNamedForTheMixer_data()
    {
        QTest::addColumn<QString>("sound");
        QTest::addColumn<QString>("mediaName");
        QTest::newRow("the theme's alarm") << "theme" << "07:30Подъём";
        QTest::newRow("our own tone") << "tone" << "07:35Ещё раз";
        QTest::newRow("the voice") << "voice" << "Время";
    }

    // A volume mixer shows each of the clock's sounds under the clock's name and icon, says what
    // plays, and can apply the desktop's rules for event sounds to it.
    void streamsNamedForTheMixer()
    {
        QFETCH(QString, sound);
        QFETCH(QString, mediaName);
        AlertSound alert(sound == u"theme" ? QByteArray(AlertSound::AlarmEvent) : QByteArray("tiktak-no-such-sound"));
        VoicePlayer voice;
        if (sound == u"voice") {
            QString error;
            QVERIFY2(voice.Prepare(&error), qPrintable(error)); // its stream stays connected for a while
        } else {
            alert.play(mediaName);
        }
        // Sounds of the tests before may still be playing: this one is found by what it plays.
        QList<QMap<QString, QString>> inputs;
        QElapsedTimer waited;
        waited.start();
        do {
            inputs = sinkInputs();
            inputs.removeIf([&](const auto &p) { return p.value(QStringLiteral("media.name")) != mediaName; });
        } while (inputs.isEmpty() && waited.elapsed() < 2000 && (QTest::qWait(20), true));
        QCOMPARE(inputs.size(), 1);
        const QMap<QString, QString> &p = inputs.first();
        QCOMPARE(p.value(QStringLiteral("application.name")), QStringLiteral("Тиктаковорчалька"));
        QCOMPARE(p.value(QStringLiteral("application.icon_name")), QStringLiteral("tiktak"));
        QCOMPARE(p.value(QStringLiteral("application.id")), QStringLiteral("io.github.tiktak_clock.tiktak"));
        QCOMPARE(p.value(QStringLiteral("media.name")), mediaName);
        QCOMPARE(p.value(QStringLiteral("media.role")), QStringLiteral("event"));
    }

    // Without any sound server the reminder is silent, and still shown.
    void noSoundServer()
    {
        if (!qEnvironmentVariable("PULSE_SERVER").startsWith(QStringLiteral("unix:/nonexistent")))
            QSKIP("run by the reminder_noserver test, without a sound server");
        QElapsedTimer took;
        took.start();
        {
            AlertSound sound;
            sound.play(QStringLiteral("тест"));
            QVERIFY(took.elapsed() < 10);
            Reminder::show(QStringLiteral("09:00 Без звука"), true);
            QCOMPARE(openBoxes().size(), 1);
            QTest::qWait(1500); // the theme and then our own output have been tried
        }
        QVERIFY2(took.elapsed() < 5000, "the sound did not end");
    }
};

QTEST_MAIN(TestReminder)
#include "tst_reminder.moc"
