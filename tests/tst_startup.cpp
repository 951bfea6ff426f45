// What the clock does not do at start: wait for the sound server (made while the server is frozen,
// the window is there at once, and only its caption tells, seconds later, that it will be silent),
// load libpulse before the voice needs it, or load Qt's image-format plugins for its own pictures;
// and what it puts off until its window is on its way: its parts and their accessible names.
#include "clock/Kroz1_Image.h"
#include "clock/U_clock.h"
#include "controls/EllipseShape.h"
#include "controls/ErrorBox.h"
#include "controls/GlyphLabel.h"
#include "controls/LedLabel.h"
#include "controls/PaintBox.h"
#include "controls/PngIconEngine.h"
#include "desktop/AccessibleNames.h"
#include "desktop/DesktopWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

class TestStartup : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QTemporaryDir m_temp;
    QStringList m_errors;

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        qputenv("TEMP", m_temp.path().toLocal8Bit());
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
    }

    // libpulse and the libraries it brings are not loaded with the program: the audio thread
    // opens it when the voice connects its stream. First, before any voice has been prepared.
    void pulseLibraryComesWithTheVoice()
    {
        QVERIFY2(!mappedFiles().contains("/libpulse.so"), "libpulse was loaded with the program");
        TF_clock clock;
        QTRY_VERIFY2(mappedFiles().contains("/libpulse.so"), "the voice did not load libpulse");
        QCOMPARE(clock.windowTitle(), QStringLiteral("F_clock"));
        QVERIFY(clock.hasVoice());
        clock.FormDestroy();
    }

    // A server that answers: the voice is ready soon after the window, and speaks.
    void answeringServer()
    {
        QElapsedTimer made;
        made.start();
        TF_clock clock;
        QVERIFY2(made.elapsed() < 1000, qPrintable(QString::number(made.elapsed())));
        QTRY_VERIFY(!QDir(m_temp.path()).entryList({QStringLiteral("aaa-*.wav")}).isEmpty());
        QTest::qWait(200);
        QCOMPARE(clock.windowTitle(), QStringLiteral("F_clock"));
        clock.FormDestroy();
        QVERIFY(QDir(m_temp.path()).entryList({QStringLiteral("aaa-*.wav")}).isEmpty());
        QVERIFY(m_errors.isEmpty());
    }

    // The voice is prepared only once the program waits for events, so that its thread does not
    // compete with the window manager mapping the window; asked to speak sooner, the clock
    // prepares it there and then and speaks.
    void voiceAfterTheWindow()
    {
        const QStringList voiceFiles{QStringLiteral("aaa-*.wav")};
        {
            TF_clock clock;
            QTest::qSleep(500); // a voice thread started with the clock would have written its file
            QVERIFY(QDir(m_temp.path()).entryList(voiceFiles).isEmpty());
            QTRY_VERIFY(!QDir(m_temp.path()).entryList(voiceFiles).isEmpty());
            clock.FormDestroy();
        }
        TF_clock clock;
        clock.SayDigit(5); // handles no events before it speaks; throws when there is no voice
        QVERIFY2(m_errors.isEmpty(), qPrintable(m_errors.join(u' ')));
        QVERIFY(!QDir(m_temp.path()).entryList(voiceFiles).isEmpty());
        clock.FormDestroy();
        QVERIFY(QDir(m_temp.path()).entryList(voiceFiles).isEmpty());
    }

    void noImagePlugins()
    {
        TF_clock clock;
        QIcon icon(new PngIconEngine);
        for (int size : {16, 32, 256})
            icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/tiktak.png").arg(size), QSize(size, size));
        QVERIFY(!icon.pixmap(QSize(48, 48)).isNull());
        const QByteArray mapped = mappedFiles();
        QVERIFY2(!mapped.contains("/imageformats/"), "an image-format plugin was loaded");
        // The reminders' alert library comes with the first alert, not with the program.
        QVERIFY2(!mapped.contains("libcanberra"), "libcanberra was loaded");
        clock.FormDestroy();
    }

    // The file for each size asked: the smallest at least that big, else the biggest, scaled down
    // to the size asked.
    void iconSizes_data()
    {
        QTest::addColumn<int>("asked");
        QTest::addColumn<int>("given");
        QTest::newRow("exact") << 32 << 32;
        QTest::newRow("between") << 20 << 20;
        QTest::newRow("smaller than all") << 8 << 8;
        QTest::newRow("bigger than all") << 300 << 256;
    }

    void iconSizes()
    {
        QFETCH(int, asked);
        QFETCH(int, given);
        QIcon icon(new PngIconEngine);
        for (int size : {256, 16, 32}) // any order
            icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/tiktak.png").arg(size), QSize(size, size));
        QCOMPARE(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {256, 256}}));
        QCOMPARE(icon.actualSize(QSize(asked, asked)), QSize(given, given));
        const QImage picture = icon.pixmap(QSize(asked, asked)).toImage();
        QCOMPARE(picture.size(), QSize(given, given));
        // Drawn, not blank: the icon's middle is opaque.
        QVERIFY(qAlpha(picture.pixel(given / 2, given / 2)) > 0);
    }

    // The clock as the program starts it: accessible names held back and the parts shown only
    // after the window. Once shown, each face has exactly its own parts on screen, and every
    // part has its name.
    void shownBeforeItsParts_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("digital");
        QTest::newRow("digital") << QByteArray("digital=1\nanalog=0\n") << true;
        QTest::newRow("analog") << QByteArray("digital=0\nanalog=1\n") << false;
    }

    void shownBeforeItsParts()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, digital);
        QDir(m_config.path()).mkpath(QStringLiteral("tiktak"));
        QFile ini(m_config.filePath(QStringLiteral("tiktak/lum_Clock.INI")));
        QVERIFY(ini.open(QIODevice::WriteOnly));
        ini.write("[Check_digital]\n" + settings);
        ini.close();

        AccessibleNames::holdBack();
        TF_clock clock;
        ErrorBox::guard([&] { clock.FormActivate(); });
        QVERIFY(clock.Kroz1_Image3->accessibleName().isEmpty()); // held back
        DesktopWindow::showBeforeParts(&clock);
        AccessibleNames::release();
        QVERIFY(clock.isVisible());
        QCOMPARE(clock.LMDLEDLabel1->isVisible(), digital);
        QCOMPARE(clock.Label1->isVisible(), digital);
        QCOMPARE(clock.Clock->isVisible(), !digital);
        QCOMPARE(clock.Shape2->isVisible(), !digital);
        for (TKroz1_Image *button : {clock.Kroz1_Image1, clock.Kroz1_Image2, clock.Kroz1_Image3, clock.Kroz1_Image4,
                                     clock.Kroz1_Image5})
            QVERIFY2(button->isVisible() && !button->accessibleName().isEmpty(), qPrintable(button->toolTip()));
        QCOMPARE(clock.Kroz1_Image3->accessibleName(), QStringLiteral("Закрыть"));
        // The program's name and the time shown, on both faces (tst_clock checks the time itself).
        const QString name = clock.accessibleName();
        QVERIFY2(name.startsWith(ErrorBox::title() + QStringLiteral(", ")), qPrintable(name));
        QVERIFY2(QTime::fromString(name.mid(ErrorBox::title().size() + 2), QStringLiteral("hh:mm")).isValid(), qPrintable(name));
        QVERIFY(!clock.accessibleDescription().isEmpty());
        if (digital) // the readout's name is its caption: the time shown
            QCOMPARE(clock.LMDLEDLabel1->accessibleName(), clock.LMDLEDLabel1->caption());
        // Released: names are given at once again.
        clock.Kroz1_Image3->setHint(QStringLiteral("x"));
        QCOMPARE(clock.Kroz1_Image3->accessibleName(), QStringLiteral("x"));
        clock.FormDestroy();
        QVERIFY(ini.remove());
    }

    // Names held back for widgets that are gone by the release are dropped; a widget named twice
    // gets the last name.
    void heldNames()
    {
        AccessibleNames::holdBack();
        QWidget kept;
        auto *gone = new QWidget;
        AccessibleNames::set(&kept, QStringLiteral("first"));
        AccessibleNames::set(gone, QStringLiteral("gone"));
        AccessibleNames::set(&kept, QStringLiteral("second"));
        delete gone;
        QVERIFY(kept.accessibleName().isEmpty());
        AccessibleNames::release();
        QCOMPARE(kept.accessibleName(), QStringLiteral("second"));
    }

    // A frozen server blocks whoever asks it; with the preparation waited for, the window would
    // take the whole open timeout (3 s) to appear.
    void frozenServer()
    {
        const pid_t server = pid_t(qEnvironmentVariableIntValue("TIKTAK_PULSE_PID"));
        if (server <= 0)
            QSKIP("needs the sound server of tests/with-pulse.sh");
        QVERIFY(::kill(server, SIGSTOP) == 0);
        struct Thaw
        {
            pid_t pid;
            ~Thaw() { ::kill(pid, SIGCONT); }
        } thaw{server};

        QElapsedTimer made;
        made.start();
        TF_clock clock;
        clock.show();
        QVERIFY2(made.elapsed() < 1000, qPrintable(QString::number(made.elapsed())));
        QCOMPARE(clock.windowTitle(), QStringLiteral("F_clock"));
        QTRY_COMPARE_WITH_TIMEOUT(clock.windowTitle(), QStringLiteral("Silent"), 6000);
        QVERIFY(made.elapsed() >= 2500);
    }

private:
    // What the process has mapped, with the files' paths.
    static QByteArray mappedFiles()
    {
        QFile maps(QStringLiteral("/proc/self/maps"));
        return maps.open(QIODevice::ReadOnly) ? maps.readAll() : QByteArray();
    }
};

QTEST_MAIN(TestStartup)
#include "tst_startup.moc"
