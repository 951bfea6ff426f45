// The options dialog and the about box offscreen: filling from the clock, every change reaching the
// clock at once, the oval box's shape, links and icon, and the clock running while either is open.
#include "AccessibleSpy.h"
#include "clock/Kroz1_Image.h"
#include "clock/U_clock.h"
#include "controls/ErrorBox.h"
#include "controls/GlyphLabel.h"
#include "controls/LinkLabel.h"
#include "controls/MaskEdit.h"
#include "controls/PaintBox.h"
#include "controls/SpeedButton.h"
#include "desktop/ShellOpen.h"
#include "dialogs/U_Nastr.h"
#include "dialogs/Unit2.h"
#include "platform/TimeSource.h"
#include "RecordingPlayer.h"
#include "settings/ClockSettings.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QIcon>
#include <QLabel>
#include <QScopeGuard>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>

namespace {

const QColor Red(255, 0, 0);
const QColor Blue(0, 0, 255);

// The opacity the clock's window was given: 1 for opaque.
qreal opacityOf(TF_clock &clock)
{
    return clock.windowHandle()->opacity();
}

QString ticks(const TF_Nastr &d)
{
    QString s;
    for (const QCheckBox *c : {d.CheckBox1, d.CheckBox2, d.CheckBox3})
        s += c->isChecked() ? u'1' : u'0';
    return s;
}

void enter(QWidget *w)
{
    QEnterEvent e(QPointF(2, 2), w->mapTo(w->window(), QPointF(2, 2)), w->mapToGlobal(QPointF(2, 2)));
    QCoreApplication::sendEvent(w, &e);
}

void leave(QWidget *w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}

// Types into a time box as a user does, over what it held.
void type(MaskEdit *box, const char *keys)
{
    box->setFocus();
    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, QString::fromLatin1(keys));
}

// The quiet hours as the dialog's controls show them: "1 23:00 07:00".
QString quietShown(const TF_Nastr &d)
{
    return (d.CheckBox5->isChecked() ? QStringLiteral("1 ") : QStringLiteral("0 ")) + d.MaskEdit1->Text() + u' '
        + d.MaskEdit2->Text();
}

QString quietKept(const TF_clock &clock)
{
    const QuietHours &q = clock.quietHours();
    return (q.on ? QStringLiteral("1 ") : QStringLiteral("0 ")) + QuietHours::text(q.from) + u' ' + QuietHours::text(q.to);
}

QIcon plainIcon(const QColor &colour)
{
    QPixmap p(32, 32);
    p.fill(colour);
    return QIcon(p);
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

    QTemporaryDir m_config;
    QStringList m_errors;
    QStringList m_opened; // what was handed to the desktop
    bool m_opens = true;  // what the desktop answers
    RecordingPlayer m_player;

    void writeSettings(const QByteArray &text)
    {
        const QString dir = m_config.path() + QStringLiteral("/tiktak");
        QDir().mkpath(dir);
        QFile f(dir + QStringLiteral("/lum_Clock.INI"));
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
    }

    QString readSettings() const
    {
        QFile f(m_config.path() + QStringLiteral("/tiktak/lum_Clock.INI"));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

    // A clock started with these settings (none for an empty text), shown, so that it has read them.
    std::unique_ptr<TF_clock> startClock(const QByteArray &settings = {})
    {
        QFile::remove(m_config.path() + QStringLiteral("/tiktak/lum_Clock.INI"));
        if (!settings.isEmpty())
            writeSettings(settings);
        return restartClock();
    }

    // A clock started with the settings file as the last one left it.
    std::unique_ptr<TF_clock> restartClock()
    {
        auto clock = std::make_unique<TF_clock>(&m_player);
        clock->show();
        return clock;
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("XDG_CONFIG_HOME", m_config.path().toLocal8Bit());
        ErrorBox::setSink([this](const QString &text) { m_errors << text; });
        ShellOpen::setSink([this](const QString &text) {
            m_opened << text;
            return m_opens;
        });
    }

    void init()
    {
        m_errors.clear();
        m_opened.clear();
        m_player.clear();
        TimeSource::set({});
    }

    void cleanup()
    {
        QCOMPARE(m_errors, QStringList());
    }

    // --- The options dialog --------------------------------------------------------------------

    void opensWithTheClockState_data()
    {
        QTest::addColumn<QByteArray>("settings");
        QTest::addColumn<bool>("alphaBlend");
        QTest::addColumn<int>("level");
        QTest::addColumn<QString>("ticked");     // 15 min, 30 min, hour
        QTest::addColumn<bool>("analogDown");    // else the digital button is down
        QTest::addColumn<bool>("barEnabled");
        QTest::addColumn<int>("barPosition");
        QTest::newRow("first start without settings") << QByteArray() << false << 170 << "111" << false << false << 170;
        QTest::newRow("analog, only every 30 min")
            << QByteArray("[Check_alarm]\n1_=0\n15_=0\n30_=1\n[Check_digital]\nanalog=1\ndigital=0\n") << false << 170
            << "010" << true << false << 170;
        QTest::newRow("neither face checked") << QByteArray("[Check_digital]\nanalog=0\ndigital=0\n") << false << 170
                                              << "111" << false << false << 170;
        QTest::newRow("transparent at 200") << QByteArray() << true << 200 << "111" << false << true << 200;
        QTest::newRow("opaque, last level 30") << QByteArray() << false << 30 << "111" << false << false << 30;
        QTest::newRow("level below the bar") << QByteArray() << true << 10 << "111" << false << true << 30;
    }

    // Filling the dialog shows the clock's state and changes nothing in the clock.
    void opensWithTheClockState()
    {
        QFETCH(QByteArray, settings);
        QFETCH(bool, alphaBlend);
        QFETCH(int, level);
        const auto clock = startClock(settings);
        clock->setAlphaBlendValue(quint8(level));
        clock->setAlphaBlend(alphaBlend);
        const QList<bool> checks = {clock->N151->isChecked(), clock->N301->isChecked(), clock->N8->isChecked(),
                                    clock->N10->isChecked(), clock->N9->isChecked()};
        const QSize face = clock->size();
        const qreal opacity = opacityOf(*clock);

        TF_Nastr dlg(ClockSettings::instance(), clock.get());
        QTEST(ticks(dlg), "ticked");
        QTEST(dlg.SpeedButton2->isChecked(), "analogDown");
        QCOMPARE(dlg.SpeedButton1->isChecked(), !dlg.SpeedButton2->isChecked());
        QCOMPARE(dlg.CheckBox4->isChecked(), alphaBlend);
        QTEST(dlg.TrackBar1->isEnabled(), "barEnabled");
        QTEST(dlg.TrackBar1->value(), "barPosition");

        QCOMPARE((QList<bool>{clock->N151->isChecked(), clock->N301->isChecked(), clock->N8->isChecked(),
                              clock->N10->isChecked(), clock->N9->isChecked()}),
                 checks);
        QCOMPARE(clock->AlphaBlend(), alphaBlend);
        QCOMPARE(int(clock->AlphaBlendValue()), level);
        QCOMPARE(opacityOf(*clock), opacity);
        QCOMPARE(clock->size(), face);
    }

    void transparencyFollowsAtOnce()
    {
        auto clock = startClock();
        QCOMPARE(opacityOf(*clock), 1.0);
        {
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            dlg.show();
            dlg.CheckBox4->click();
            QVERIFY(dlg.TrackBar1->isEnabled());
            QVERIFY(clock->AlphaBlend());
            QCOMPARE(opacityOf(*clock), 170 / 255.0);

            QTest::keyClick(dlg.TrackBar1, Qt::Key_Home);
            QCOMPARE(int(clock->AlphaBlendValue()), 30);
            QCOMPARE(opacityOf(*clock), 30 / 255.0);
            QTest::keyClick(dlg.TrackBar1, Qt::Key_End);
            QCOMPARE(int(clock->AlphaBlendValue()), 255);
            QCOMPARE(opacityOf(*clock), 1.0);
            QVERIFY(clock->AlphaBlend());
            QTest::keyClick(dlg.TrackBar1, Qt::Key_Left); // each step of a drag reaches the clock
            QCOMPARE(int(clock->AlphaBlendValue()), 254);
            QCOMPARE(opacityOf(*clock), 254 / 255.0);

            dlg.CheckBox4->click();
            QVERIFY(!dlg.TrackBar1->isEnabled());
            QVERIFY(!clock->AlphaBlend());
            QCOMPARE(opacityOf(*clock), 1.0);
            QCOMPARE(int(clock->AlphaBlendValue()), 254);
            dlg.CheckBox4->click();
            dlg.close(); // the title bar's close button: no cancel
            QCOMPARE(opacityOf(*clock), 254 / 255.0);
        }
        {
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            QCOMPARE(dlg.TrackBar1->value(), 254);
            dlg.CheckBox4->click();
            QCOMPARE(opacityOf(*clock), 1.0);
        }
        {
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            QCOMPARE(dlg.TrackBar1->value(), 254);
            QVERIFY(!dlg.TrackBar1->isEnabled());
            QVERIFY(!dlg.CheckBox4->isChecked());
        }

        clock = startClock(); // a restart: the transparency is never stored
        QVERIFY(!clock->AlphaBlend());
        QCOMPARE(int(clock->AlphaBlendValue()), 170);
        QCOMPARE(opacityOf(*clock), 1.0);
    }

    void faceButtons_data()
    {
        QTest::addColumn<bool>("startAnalog");
        QTest::addColumn<bool>("pressAnalog");
        QTest::newRow("analog from digital") << false << true;
        QTest::newRow("analog again") << true << true;
        QTest::newRow("digital from analog") << true << false;
        QTest::newRow("digital again") << false << false;
    }

    // A press checks the face's menu item, unchecks the other and shows the face at once, also when
    // it is already shown.
    void faceButtons()
    {
        QFETCH(bool, startAnalog);
        QFETCH(bool, pressAnalog);
        const auto clock = startClock(startAnalog ? "[Check_digital]\nanalog=1\ndigital=0\n" : "");
        TF_Nastr dlg(ClockSettings::instance(), clock.get());
        dlg.show();
        clock->resize(50, 50); // not the size of either face
        QTest::mouseClick(pressAnalog ? dlg.SpeedButton2 : dlg.SpeedButton1, Qt::LeftButton);
        QCOMPARE(dlg.SpeedButton2->isChecked(), pressAnalog);
        QCOMPARE(dlg.SpeedButton1->isChecked(), !pressAnalog);
        QCOMPARE(clock->N9->isChecked(), pressAnalog);
        QCOMPARE(clock->N10->isChecked(), !pressAnalog);
        QCOMPARE(clock->size(), pressAnalog ? QSize(187, 132) : QSize(187, 40));
        QCOMPARE(clock->Clock->isVisibleTo(clock.get()), pressAnalog);
        QCOMPARE(clock->Timer4->isActive(), pressAnalog);
        QCOMPARE(clock->Timer1->isActive(), !pressAnalog);
    }

    // With neither face checked the dialog shows the digital button down; pressing it then gives
    // the digital face and checks N10.
    void neitherFaceChecked()
    {
        const auto clock = startClock("[Check_digital]\nanalog=0\ndigital=0\n");
        QCOMPARE(clock->size(), QSize(187, 132)); // the analog face is shown
        TF_Nastr dlg(ClockSettings::instance(), clock.get());
        dlg.show();
        QVERIFY(dlg.SpeedButton1->isChecked());
        QVERIFY(!clock->N10->isChecked() && !clock->N9->isChecked());
        QTest::mouseClick(dlg.SpeedButton1, Qt::LeftButton);
        QVERIFY(clock->N10->isChecked());
        QCOMPARE(clock->size(), QSize(187, 40));
    }

    void switchShowsInMenuAndBack_data()
    {
        QTest::addColumn<int>("which"); // 0: every 15 min, 1: every 30 min, 2: every hour
        QTest::newRow("15 min") << 0;
        QTest::newRow("30 min") << 1;
        QTest::newRow("hour") << 2;
    }

    void switchShowsInMenuAndBack()
    {
        QFETCH(int, which);
        const auto clock = startClock();
        const QList<QAction *> items = {clock->N151, clock->N301, clock->N8};
        {
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            dlg.show();
            const QList<QCheckBox *> boxes = {dlg.CheckBox1, dlg.CheckBox2, dlg.CheckBox3};
            boxes[which]->click();
            for (int i = 0; i < 3; ++i)
                QCOMPARE(items[i]->isChecked(), i != which);
        }
        items[which]->trigger(); // checked again from the menu
        QVERIFY(items[which]->isChecked());
        TF_Nastr dlg(ClockSettings::instance(), clock.get());
        QCOMPARE(ticks(dlg), QStringLiteral("111"));
    }

    // The keyboard reaches every control in order: the tick boxes, the time boxes, the face button
    // that is down (the arrows press the other), the track bar and ОК; Return closes the dialog
    // from any of them; every control has a name for screen readers.
    void keyboardAndNames()
    {
        const auto clock = startClock();
        clock->setAlphaBlend(true); // the track bar takes the focus only while enabled
        QuietHours quiet;
        quiet.on = true; // and the time boxes only while the quiet hours are on
        clock->setQuietHours(quiet);
        TF_Nastr dlg(ClockSettings::instance(), clock.get());
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.CheckBox1->setFocus();
        QList<QWidget *> visited;
        for (int i = 0; i < 11; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        QCOMPARE(visited, (QList<QWidget *>{dlg.CheckBox2, dlg.CheckBox3, dlg.CheckBox5, dlg.MaskEdit1, dlg.MaskEdit2,
                                            dlg.CheckBox6, dlg.SpeedButton1, dlg.CheckBox4, dlg.TrackBar1,
                                            dlg.SpeedButton3, dlg.CheckBox1}));
        // The face buttons are one group: Right presses the analog one, Left the digital one again,
        // and Space presses the one that has the focus.
        dlg.SpeedButton1->setFocus(Qt::TabFocusReason);
        QTest::keyClick(dlg.SpeedButton1, Qt::Key_Right);
        QCOMPARE(QApplication::focusWidget(), dlg.SpeedButton2);
        QVERIFY(dlg.SpeedButton2->isChecked() && clock->N9->isChecked());
        QCOMPARE(clock->height(), 132);
        QTest::keyClick(dlg.SpeedButton2, Qt::Key_Left);
        QVERIFY(dlg.SpeedButton1->isChecked() && clock->N10->isChecked());
        QCOMPARE(clock->height(), 40);
        QCOMPARE(QAccessible::queryAccessibleInterface(dlg.SpeedButton1)->role(), QAccessible::RadioButton);
        QVERIFY(QAccessible::queryAccessibleInterface(dlg.SpeedButton1)->state().checked);
        QVERIFY(!QAccessible::queryAccessibleInterface(dlg.SpeedButton2)->state().checked);

        TForm2 box;
        for (QWidget *w : dlg.findChildren<QWidget *>() + box.findChildren<QWidget *>()) {
            if (!qobject_cast<QAbstractButton *>(w) && !qobject_cast<QAbstractSlider *>(w) && !qobject_cast<LinkLabel *>(w)
                && !qobject_cast<QLineEdit *>(w))
                continue;
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
            QVERIFY2(a && !a->text(QAccessible::Name).trimmed().isEmpty(), w->metaObject()->className());
        }
        const auto name = [](QWidget *w) { return QAccessible::queryAccessibleInterface(w)->text(QAccessible::Name); };
        QCOMPARE(name(dlg.CheckBox5), QStringLiteral("Молчать с 23:00 до 07:00"));
        QCOMPARE(name(dlg.MaskEdit1), QStringLiteral("Молчать с"));
        QCOMPARE(name(dlg.MaskEdit2), QStringLiteral("Молчать до"));
    }

    // Return and Enter close the dialog as ОК does, whichever control has the focus; the changes
    // stay. Escape closes it too. Before, only a mouse click on ОК did.
    void returnCloses_data()
    {
        QTest::addColumn<QString>("control"); // the member's name
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        const int none = Qt::NoModifier;
        QTest::newRow("a tick box") << "CheckBox2" << int(Qt::Key_Return) << none;
        QTest::newRow("a time box") << "MaskEdit1" << int(Qt::Key_Return) << none;
        QTest::newRow("a face button") << "SpeedButton1" << int(Qt::Key_Return) << none;
        QTest::newRow("the track bar") << "TrackBar1" << int(Qt::Key_Return) << none;
        QTest::newRow("ОК") << "SpeedButton3" << int(Qt::Key_Return) << none;
        QTest::newRow("Enter of the keypad") << "CheckBox1" << int(Qt::Key_Enter) << int(Qt::KeypadModifier);
        QTest::newRow("Escape") << "CheckBox3" << int(Qt::Key_Escape) << none;
    }
    void returnCloses()
    {
        QFETCH(QString, control);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        const auto clock = startClock();
        clock->setAlphaBlend(true);
        QuietHours quiet;
        quiet.on = true;
        clock->setQuietHours(quiet);
        TF_Nastr dlg(ClockSettings::instance(), clock.get());
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        dlg.CheckBox2->click(); // a change, which closing keeps
        QVERIFY(!clock->N301->isChecked());
        const QHash<QString, QWidget *> controls{
            {QStringLiteral("CheckBox1"), dlg.CheckBox1}, {QStringLiteral("CheckBox2"), dlg.CheckBox2},
            {QStringLiteral("CheckBox3"), dlg.CheckBox3}, {QStringLiteral("MaskEdit1"), dlg.MaskEdit1},
            {QStringLiteral("SpeedButton1"), dlg.SpeedButton1}, {QStringLiteral("TrackBar1"), dlg.TrackBar1},
            {QStringLiteral("SpeedButton3"), dlg.SpeedButton3}};
        QWidget *w = controls.value(control);
        QVERIFY(w);
        w->setFocus(Qt::TabFocusReason);
        QCOMPARE(QApplication::focusWidget(), w);
        QTest::keyClick(w, Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QVERIFY2(!dlg.isVisible(), qPrintable(control));
        QVERIFY(!clock->N301->isChecked());
    }

    // The quiet hours as the settings file has them: in the dialog, and in the clock; a value that
    // cannot be read is the default, with no error box; a section the user did not change is
    // written back as it was, and none is added.
    void quietHoursFromTheFile_data()
    {
        QTest::addColumn<QByteArray>("section");
        QTest::addColumn<QString>("quiet"); // on, from, to
        QTest::newRow("none: off, 23:00 to 07:00") << QByteArray() << "0 23:00 07:00";
        QTest::newRow("stored") << QByteArray("[Quiet]\nOn=1\nFrom=22:15\nTo=6:05\n") << "1 22:15 06:05";
        QTest::newRow("names in any case, blanks around values")
            << QByteArray("[quiet]\non = -1\nFROM = 0:00\n") << "1 00:00 07:00";
        QTest::newRow("none readable") << QByteArray("[Quiet]\nOn=yes\nFrom=25:00\nTo=7\n") << "0 23:00 07:00";
        QTest::newRow("empty and half") << QByteArray("[Quiet]\nOn=1\nFrom=\nTo=7:5\n") << "1 23:00 07:00";
    }

    void quietHoursFromTheFile()
    {
        QFETCH(QByteArray, section);
        QFETCH(QString, quiet);
        {
            const auto clock = startClock("[Posit_Form]\nleft=10\nTop=20\n" + section);
            QCOMPARE(quietKept(*clock), quiet);
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            QCOMPARE(quietShown(dlg), quiet);
            const bool on = quiet.startsWith(u'1');
            QCOMPARE(dlg.MaskEdit1->isEnabled(), on);
            QCOMPARE(dlg.MaskEdit2->isEnabled(), on);
            QCOMPARE(quietKept(*clock), quiet); // filling the dialog changed nothing
        }
        const QString written = readSettings();
        QVERIFY2(section.isEmpty() ? !written.contains(QStringLiteral("quiet"), Qt::CaseInsensitive)
                                   : written.contains(QString::fromUtf8(section)),
                 qPrintable(written));
    }

    // The own voice beside a screen reader: off on a first start and never written then; ticked,
    // in the settings at once, in the file ([Voice] OwnWithScreenReader=1) and at the next start;
    // unticked, written as 0.
    void ownVoiceRoundTrip()
    {
        {
            const auto clock = startClock("[Posit_Form]\nleft=10\nTop=20\n");
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            QVERIFY(!dlg.CheckBox6->isChecked());
            QCOMPARE(dlg.CheckBox6->text(), QStringLiteral("Свой голос при экранном чтеце"));
            QVERIFY(!ClockSettings::instance().ownVoiceWithScreenReader());
        }
        QVERIFY2(!readSettings().contains(QStringLiteral("Voice"), Qt::CaseInsensitive), qPrintable(readSettings()));
        {
            auto clock = restartClock();
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            dlg.show();
            QTest::mouseClick(dlg.CheckBox6, Qt::LeftButton);
            QVERIFY(ClockSettings::instance().ownVoiceWithScreenReader());
        }
        QVERIFY2(readSettings().contains(QStringLiteral("[Voice]\nOwnWithScreenReader=1")), qPrintable(readSettings()));
        {
            auto clock = restartClock();
            QVERIFY(ClockSettings::instance().ownVoiceWithScreenReader());
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            QVERIFY(dlg.CheckBox6->isChecked());
            dlg.CheckBox6->click();
            QVERIFY(!ClockSettings::instance().ownVoiceWithScreenReader());
        }
        QVERIFY2(readSettings().contains(QStringLiteral("[Voice]\nOwnWithScreenReader=0")), qPrintable(readSettings()));
        // Set elsewhere while the dialog is open: the dialog follows.
        auto clock = restartClock();
        TF_Nastr dlg(ClockSettings::instance(), clock.get());
        ClockSettings::instance().setOwnVoiceWithScreenReader(true);
        QVERIFY(dlg.CheckBox6->isChecked());
        ClockSettings::instance().setOwnVoiceWithScreenReader(false);
    }

    // A link the desktop cannot open says so to the screen reader, by its name; one it opens
    // says nothing.
    void linkThatDoesNotOpen_data()
    {
        QTest::addColumn<QString>("link");
        QTest::addColumn<bool>("opens");
        QTest::addColumn<QString>("handed");
        QTest::addColumn<QStringList>("said");
        QTest::newRow("mail, no program") << "mail" << false << "mailto:" + TForm2::mailAddress()
                                          << QStringList{"Не удалось открыть " + TForm2::mailAddress()};
        QTest::newRow("web, no program") << "web" << false << TForm2::webAddress()
                                         << QStringList{"Не удалось открыть " + TForm2::shownWebAddress()};
        QTest::newRow("mail, opened") << "mail" << true << "mailto:" + TForm2::mailAddress() << QStringList{};
        QTest::newRow("web, opened") << "web" << true << TForm2::webAddress() << QStringList{};
    }

    void linkThatDoesNotOpen()
    {
        QFETCH(QString, link);
        QFETCH(bool, opens);
        QFETCH(QString, handed);
        QFETCH(QStringList, said);
        m_opens = opens;
        m_opened.clear();
        const auto restore = qScopeGuard([this] { m_opens = true; });
        TForm2 box;
        box.show();
        QApplication::setActiveWindow(&box);
        QVERIFY(QTest::qWaitForWindowActive(&box));
        AccessibleSpy spy;
        LinkLabel *label = link == u"mail" ? box.Label2 : box.Label4;
        label->setFocus(Qt::TabFocusReason);
        QTest::keyClick(label, Qt::Key_Space);
        QCOMPARE(m_opened, QStringList{handed});
        QTest::qWait(20); // the desktop's answer comes from the event loop
        QCOMPARE(spy.said(), said);
    }

    // Changed in the dialog: in the clock at once, in the dialog at its next opening, in the file
    // at exit and in the clock at its next start; the tick's name follows the times.
    void quietHoursRoundTrip()
    {
        auto clock = startClock();
        {
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            dlg.show();
            QApplication::setActiveWindow(&dlg);
            QVERIFY(QTest::qWaitForWindowActive(&dlg));
            dlg.CheckBox5->click();
            QCOMPARE(quietKept(*clock), QStringLiteral("1 23:00 07:00"));
            QVERIFY(dlg.MaskEdit1->isEnabled() && dlg.MaskEdit2->isEnabled());
            type(dlg.MaskEdit1, "2230");
            QCOMPARE(quietKept(*clock), QStringLiteral("1 22:30 07:00"));
            QCOMPARE(dlg.CheckBox5->accessibleName(), QStringLiteral("Молчать с 22:30 до 07:00"));
            // No time of day: the clock keeps its own. Return (ОК) and Tab refuse it aloud, the
            // dialog staying open and the box keeping the focus and the text; Esc gives the
            // clock's time back.
            type(dlg.MaskEdit2, "2500");
            QCOMPARE(quietKept(*clock), QStringLiteral("1 22:30 07:00"));
            {
                AccessibleSpy spy;
                QTest::keyClick(dlg.MaskEdit2, Qt::Key_Return);
                QVERIFY(dlg.isVisible() && dlg.MaskEdit2->hasFocus());
                QCOMPARE(dlg.MaskEdit2->Text(), QStringLiteral("25:00"));
                QTest::keyClick(dlg.MaskEdit2, Qt::Key_Tab);
                QTRY_COMPARE(spy.said(), QStringList(2, QStringLiteral("Неверное время «25:00». Часы до 23, минуты до 59")));
                QVERIFY(dlg.isVisible() && dlg.MaskEdit2->hasFocus());
                QCOMPARE(spy.focused().last(), QStringLiteral("Молчать до"));
            }
            QCOMPARE(quietKept(*clock), QStringLiteral("1 22:30 07:00"));
            QTest::keyClick(dlg.MaskEdit2, Qt::Key_Escape);
            QCOMPARE(dlg.MaskEdit2->Text(), QStringLiteral("07:00"));
            type(dlg.MaskEdit2, " 615");
            QCOMPARE(quietKept(*clock), QStringLiteral("1 22:30 06:15"));
            QCOMPARE(dlg.CheckBox5->accessibleName(), QStringLiteral("Молчать с 22:30 до 06:15"));
            dlg.close();
        }
        {
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            QCOMPARE(quietShown(dlg), QStringLiteral("1 22:30 06:15"));
        }
        clock.reset();
        QVERIFY2(readSettings().contains(QStringLiteral("[Quiet]\nOn=1\nFrom=22:30\nTo=06:15\n")), qPrintable(readSettings()));

        clock = restartClock();
        QCOMPARE(quietKept(*clock), QStringLiteral("1 22:30 06:15"));
        {
            TF_Nastr dlg(ClockSettings::instance(), clock.get());
            QCOMPARE(quietShown(dlg), QStringLiteral("1 22:30 06:15"));
            dlg.CheckBox5->click(); // off again: the times stay
            QCOMPARE(quietKept(*clock), QStringLiteral("0 22:30 06:15"));
            QVERIFY(!dlg.MaskEdit1->isEnabled() && !dlg.MaskEdit2->isEnabled());
        }
        clock.reset();
        QVERIFY2(readSettings().contains(QStringLiteral("[Quiet]\nOn=0\nFrom=22:30\nTo=06:15\n")), qPrintable(readSettings()));
    }

    // The dialog needs the settings alone: it writes each change there and follows theirs while
    // open, leaving a time box that is being typed in to the user.
    void followsTheSettingsAlone()
    {
        ClockSettings settings;
        TF_Nastr dlg(settings);
        dlg.show();
        QApplication::setActiveWindow(&dlg);
        QVERIFY(QTest::qWaitForWindowActive(&dlg));
        QCOMPARE(ticks(dlg), QStringLiteral("111"));
        dlg.CheckBox2->click();
        QVERIFY(!settings.every30());
        QTest::mouseClick(dlg.SpeedButton2, Qt::LeftButton);
        QVERIFY(settings.analog() && !settings.digital());
        dlg.CheckBox4->click();
        QTest::keyClick(dlg.TrackBar1, Qt::Key_Home);
        QVERIFY(settings.alphaBlend());
        QCOMPARE(int(settings.alphaBlendValue()), 30);

        settings.setEvery15(false);
        settings.setEvery30(true);
        QCOMPARE(ticks(dlg), QStringLiteral("011"));
        settings.setFace(true, false);
        QVERIFY(dlg.SpeedButton1->isChecked() && !dlg.SpeedButton2->isChecked());
        settings.setAlphaBlend(false);
        settings.setAlphaBlendValue(200);
        QVERIFY(!dlg.CheckBox4->isChecked() && !dlg.TrackBar1->isEnabled());
        QCOMPARE(dlg.TrackBar1->value(), 200);
        settings.setQuietHours({true, QTime(1, 0), QTime(2, 0)});
        QCOMPARE(quietShown(dlg), QStringLiteral("1 01:00 02:00"));
        QCOMPARE(dlg.CheckBox5->accessibleName(), QStringLiteral("Молчать с 01:00 до 02:00"));

        type(dlg.MaskEdit2, "03");
        const QString typed = dlg.MaskEdit2->Text();
        settings.setQuietHours({true, QTime(1, 30), QTime(2, 0)});
        QCOMPARE(dlg.MaskEdit1->Text(), QStringLiteral("01:30"));
        QCOMPARE(dlg.MaskEdit2->Text(), typed);
        QTest::keyClicks(dlg.MaskEdit2, QStringLiteral("15"));
        QCOMPARE(settings.quietHours(), (QuietHours{true, QTime(1, 30), QTime(3, 15)}));
        dlg.close(); // as the clock's opening ends: the time box is left before the dialog goes
    }

    // --- The about box -------------------------------------------------------------------------

    void shape_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("inside");
        QTest::newRow("centre") << QPoint(124, 83) << true;
        QTest::newRow("near the top") << QPoint(124, 2) << true;
        QTest::newRow("near the left") << QPoint(2, 83) << true;
        QTest::newRow("near the right") << QPoint(245, 83) << true;
        QTest::newRow("top left corner") << QPoint(0, 0) << false;
        QTest::newRow("top right corner") << QPoint(247, 0) << false;
        QTest::newRow("bottom left corner") << QPoint(0, 165) << false;
        QTest::newRow("bottom right corner") << QPoint(247, 165) << false;
        QTest::newRow("inside the corner, outside the oval") << QPoint(20, 20) << false;
        QTest::newRow("beyond the window") << QPoint(248, 83) << false;
    }

    void shape()
    {
        QFETCH(QPoint, point);
        TForm2 box;
        QCOMPARE(box.size(), QSize(248, 166));
        QTEST(box.mask().contains(point), "inside");
    }

    // Every label and the close button lie wholly inside the oval.
    void contentInsideTheOval()
    {
        TForm2 box;
        for (QWidget *w : QList<QWidget *>{box.Label1, box.Label2, box.Label4, box.SpeedButton1}) {
            const QRect r = w->geometry();
            for (const QPoint corner : {r.topLeft(), r.topRight(), r.bottomLeft(), r.bottomRight()})
                QVERIFY2(box.mask().contains(corner), qPrintable(w->objectName() + QLatin1Char(' ')
                                                                  + (qobject_cast<QLabel *>(w) ? qobject_cast<QLabel *>(w)->text() : QString())));
        }
    }

    void outline_data()
    {
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<bool>("black");
        QTest::newRow("left edge") << QPoint(1, 82) << true;
        QTest::newRow("left of it") << QPoint(0, 82) << false;
        QTest::newRow("right edge, two pixels in") << QPoint(245, 82) << true;
        QTest::newRow("right of it") << QPoint(246, 82) << false;
        QTest::newRow("top edge") << QPoint(123, 1) << true;
        QTest::newRow("above it") << QPoint(123, 0) << false;
        QTest::newRow("bottom edge, two pixels in") << QPoint(123, 163) << true;
        QTest::newRow("below it") << QPoint(123, 164) << false;
        QTest::newRow("inside") << QPoint(30, 82) << false;
    }

    // A 1-pixel black outline on the tooltip-yellow box.
    void outline()
    {
        QFETCH(QPoint, point);
        QFETCH(bool, black);
        TForm2 box;
        const QImage shot = box.grab().toImage();
        const QColor background = QApplication::palette().color(QPalette::ToolTipBase);
        QCOMPARE(shot.pixelColor(point), black ? QColor(Qt::black) : background);
    }

    // Each link turns blue under the pointer and red again when it leaves, by itself.
    void linkColours()
    {
        TForm2 box;
        box.show();
        QCOMPARE(box.Label2->fontColor(), Red);
        QCOMPARE(box.Label4->fontColor(), Red);
        enter(box.Label2);
        QCOMPARE(box.Label2->fontColor(), Blue);
        QCOMPARE(box.Label4->fontColor(), Red);
        enter(box.Label4);
        QCOMPARE(box.Label4->fontColor(), Blue);
        leave(box.Label2);
        QCOMPARE(box.Label2->fontColor(), Red);
        QCOMPARE(box.Label4->fontColor(), Blue);
        leave(box.Label4);
        QCOMPARE(box.Label4->fontColor(), Red);
        QCOMPARE(box.Label2->fontColor(), Red);
    }

    // The mail link hands over "mailto:" and the bare address; the web link its own full address,
    // not the host it shows. The box stays open.
    void linksOpenThroughTheDesktop()
    {
        TForm2 box;
        box.show();
        QCOMPARE(box.Label2->text(), QStringLiteral(" " TIKTAK_CONTACT " "));
        QTest::mouseClick(box.Label2, Qt::LeftButton);
        QTest::mouseClick(box.Label4, Qt::LeftButton);
        QCOMPARE(m_opened, (QStringList{QStringLiteral("mailto:" TIKTAK_CONTACT), QStringLiteral(TIKTAK_HOMEPAGE)}));
        QVERIFY(!box.Label4->text().isEmpty());
        QVERIFY(!box.Label4->text().contains(u':'));
        QVERIFY(m_opened[1].startsWith(QStringLiteral("https://") + box.Label4->text()));
        QVERIFY(box.isVisible());
    }

    // By keyboard: Tab goes along the two links and the close button; Space and Return open a
    // link, as a screen reader's press does (they see links); Escape closes the box.
    void aboutByKeyboard()
    {
        TForm2 box;
        box.show();
        QApplication::setActiveWindow(&box);
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QCOMPARE(QApplication::focusWidget(), box.Label2);
        QList<QWidget *> visited;
        for (int i = 0; i < 3; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << QApplication::focusWidget();
        }
        QCOMPARE(visited, (QList<QWidget *>{box.Label4, box.SpeedButton1, box.Label2}));
        QTest::keyClick(box.Label2, Qt::Key_Space);
        QTest::keyClick(box.Label4, Qt::Key_Return);
        QAccessibleInterface *link = QAccessible::queryAccessibleInterface(box.Label4);
        QCOMPARE(link->role(), QAccessible::Link);
        QCOMPARE(link->text(QAccessible::Name), box.Label4->text());
        link->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
        QTRY_COMPARE(m_opened, (QStringList{QStringLiteral("mailto:" TIKTAK_CONTACT), QStringLiteral(TIKTAK_HOMEPAGE),
                                            QStringLiteral(TIKTAK_HOMEPAGE)}));
        QVERIFY(box.isVisible());
        QTest::keyClick(box.SpeedButton1, Qt::Key_Escape);
        QVERIFY(!box.isVisible());
    }

    void credits()
    {
        TForm2 box;
        const QStringList lines = box.Label1->text().split(u'\n');
        QCOMPARE(lines.size(), 3);
        QCOMPARE(lines[2], QStringLiteral("Тиктаковорчалька " TIKTAK_VERSION));
    }

    // The box shows the application's icon and copies it again every 700 ms.
    void iconFollowsTheApplication()
    {
        QApplication::setWindowIcon(plainIcon(Qt::red));
        TForm2 box;
        QCOMPARE(box.Image1->pixmap().toImage().pixelColor(16, 16), QColor(Qt::red));
        QApplication::setWindowIcon(plainIcon(Qt::green));
        QTRY_COMPARE_WITH_TIMEOUT(box.Image1->pixmap().toImage().pixelColor(16, 16), QColor(Qt::green), 1500);
        QApplication::setWindowIcon(QIcon());
    }

    void iconSizes_data()
    {
        QTest::addColumn<int>("size");
        for (int size : {16, 32, 48, 64, 128, 256})
            QTest::addRow("%d", size) << size;
    }

    // The program's icon: every size is there, with a see-through background and an opaque body.
    void iconSizes()
    {
        QFETCH(int, size);
        const QImage icon(QStringLiteral(":/icons/hicolor/%1x%1/apps/tiktak.png").arg(size));
        QCOMPARE(icon.size(), QSize(size, size));
        QCOMPARE(icon.pixelColor(0, size - 1).alpha(), 0);
        QCOMPARE(icon.pixelColor(size / 2, size * 3 / 5).alpha(), 255);
    }

    // --- Both, opened from the clock ---------------------------------------------------------

    void clockRunsWhileOpen_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("dialog");
        QTest::newRow("options button") << "Kroz1_Image1" << "TF_Nastr";
        QTest::newRow("options menu item") << "N6" << "TF_Nastr";
        QTest::newRow("about button") << "Kroz1_Image5" << "TForm2";
        QTest::newRow("about menu item") << "N4" << "TForm2";
    }

    // The command opens its dialog modally; meanwhile the seconds go on and the quarter hour is
    // announced; the dialog's own button closes it and it is freed.
    void clockRunsWhileOpen()
    {
        QFETCH(QString, command);
        QElapsedTimer running;
        running.start();
        const QDateTime start(QDate(2026, 12, 13), QTime(12, 14, 59, 600));
        TimeSource::set([=] { return start.addMSecs(running.elapsed()); });
        const auto clock = startClock();
        clock->Timer3->setInterval(50); // the scheduler need not wait 10 s for the quarter

        QString opened;
        bool secondsWentOn = false;
        bool announced = false;
        QTimer::singleShot(0, clock.get(), [&] {
            QWidget *modal = QApplication::activeModalWidget();
            if (!modal)
                return;
            opened = QString::fromLatin1(modal->metaObject()->className());
            const QString seconds = clock->Label1->text();
            secondsWentOn = QTest::qWaitFor([&] { return clock->Label1->text() != seconds; }, 3000);
            announced = QTest::qWaitFor([&] { return !m_player.pieces().isEmpty(); }, 3000);
            if (auto *options = qobject_cast<TF_Nastr *>(modal))
                options->SpeedButton3->click();
            else if (auto *about = qobject_cast<TForm2 *>(modal))
                about->SpeedButton1->click();
        });
        if (command == QLatin1String("Kroz1_Image1"))
            clock->Kroz1_Image1->click();
        else if (command == QLatin1String("Kroz1_Image5"))
            clock->Kroz1_Image5->click();
        else
            (command == QLatin1String("N6") ? clock->N6 : clock->N4)->trigger();

        QTEST(opened, "dialog");
        QVERIFY(secondsWentOn);
        QVERIFY(announced);
        QCOMPARE(clock->findChildren<QDialog *>().size(), 0);
    }

    // Each opening starts with both links red, whatever the last one left.
    void aboutStartsRedEachTime()
    {
        const auto clock = startClock();
        QList<QColor> atOpening, underPointer;
        const auto inspect = [&] {
            auto *box = qobject_cast<TForm2 *>(QApplication::activeModalWidget());
            if (!box)
                return;
            atOpening << box->Label2->fontColor() << box->Label4->fontColor();
            enter(box->Label2);
            enter(box->Label4);
            underPointer << box->Label2->fontColor() << box->Label4->fontColor();
            box->SpeedButton1->click();
        };
        QTimer::singleShot(0, clock.get(), inspect);
        clock->N4->trigger();
        QTimer::singleShot(0, clock.get(), inspect);
        clock->Kroz1_Image5->click();
        QCOMPARE(atOpening, QList<QColor>(4, Red));
        QCOMPARE(underPointer, QList<QColor>(4, Blue));
    }
};

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
