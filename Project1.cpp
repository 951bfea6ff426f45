// tiktak: the talking clock. Answers --help and --version, gives way to a clock already running,
// creates the main window, ends in order on a close, a signal or the end of the desktop session.
#include "alarms/ReminderBox.h"
#include "alarms/U_alarm.h"
#include "clock/U_clock.h"
#include "controls/AccessibleLabel.h"
#include "controls/AccessibleLineEdit.h"
#include "controls/ErrorBox.h"
#include "controls/PngIconEngine.h"
#include "desktop/AccessibleFocus.h"
#include "desktop/AccessibleNames.h"
#include "desktop/DesktopWindow.h"
#include "platform/ClockService.h"
#include "platform/ConfigDir.h"
#include "platform/DoNotDisturb.h"
#include "platform/ExitSignals.h"
#include "platform/InstanceLock.h"
#include "platform/ScreenReader.h"
#include "platform/StateDir.h"
#include "schedule/AlarmSchedule.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QIcon>
#include <QSessionManager>
#include <QThread>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <malloc.h>
#include <optional>
#include <string>

namespace {

constexpr char Usage[] = "Usage: tiktak [--help | --version]\n"
                         "Shows the Russian talking clock on the desktop; right-click it for its menu.\n"
                         "Started again in the same session, it brings the running clock forward.\n"
                         "Its settings and alarms are kept in $XDG_CONFIG_HOME/tiktak (~/.config/tiktak),\n"
                         "what it has reminded of in $XDG_STATE_HOME/tiktak (~/.local/state/tiktak).\n";

// How long a start waits for a clock that is ending to give up the name, and then the lock: it
// writes its files and releases its voice first, which takes well under a second.
constexpr std::chrono::milliseconds EndingWait{5000};

} // namespace

int main(int argc, char *argv[])
{
    // Read before QApplication exists, so that they work without a display. Qt's own options
    // (-platform and the like) are refused too: the clock takes no arguments.
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(Usage, stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("tiktak %s\n", TIKTAK_VERSION);
            return 0;
        }
        std::string given = argv[1];
        for (int i = 2; i < argc; ++i)
            given.append(" ").append(argv[i]);
        std::fprintf(stderr, "tiktak: expected no argument, --help or --version, got \"%s\"\n", given.c_str());
        return 2;
    }

    // The clock's few threads allocate little: one heap for all of them, not one each. Big blocks
    // (the voice, pictures) are mapped on their own, so that what is freed goes back to the system.
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, 128 * 1024);

    // Wayland gives a client no stacking order and no position of its own: run on XWayland
    // unless the user chose a platform, and fall back to Wayland where there is none.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")
        && (qgetenv("XDG_SESSION_TYPE") == "wayland" || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")))
        qputenv("QT_QPA_PLATFORM", "xcb;wayland");

    // Qt 6.4 asks the accessibility bus once, at start, whether a screen reader is on, and never
    // again: a reader started after the clock would never find it. The clock registers with the
    // bus whenever there is one; what it sends there waits for a reader to listen.
    if (!qEnvironmentVariableIsSet("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"))
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");

    // The window is tiny and repaints once a second: sending its pixels over the X connection
    // costs less than shared memory, whose completion events wake two threads at every repaint.
    if (!qEnvironmentVariableIsSet("QT_XCB_NO_MITSHM"))
        qputenv("QT_XCB_NO_MITSHM", "1");

    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("tiktak"));
    QApplication::setApplicationVersion(QStringLiteral(TIKTAK_VERSION));
    // A session manager would restart the clock with "-session", which it refuses: it is started
    // from the desktop's autostart instead, where the user enables it.
    QObject::connect(&app, &QGuiApplication::saveStateRequest, &app,
                     [](QSessionManager &manager) { manager.setRestartHint(QSessionManager::RestartNever); });
    // The clock is a tool window: closing a message box must not end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    // Every edit box and label answers screen readers through the project's own interfaces (Qt
    // 6.4's never return the word at the end of a text, and give no attribute run), before the
    // first widget exists: a widget's interface is made once and kept.
    AccessibleLineEdit::install();
    AccessibleLabel::install();

    // One clock per session: a second start shows the first and ends, before its window shows.
    // The name is asked for on the service's thread while this one builds the window.
    ClockService service;
    service.startClaim();

    // What is not needed to put the clock on the screen waits until its window has asked to be
    // mapped, and runs while the window manager maps it: the accessibility bridge, which the
    // first accessible name or shown widget starts, and the alarms.
    AccessibleNames::holdBack();
    // The bridge's set-up runs while the window manager maps the window, and may end after the
    // window has the focus: the focus is then told again.
    AccessibleFocus::retellWhenActive();
    // Followed only once the window is up: reading the desktop costs the start nothing.
    DoNotDisturb doNotDisturb;
    // Whether a screen reader runs, from the accessibility bus: the clock speaks through its
    // speech then. Followed once the window is up too.
    ScreenReader screenReader;
    TF_clock F_clock;
    F_clock.setDoNotDisturb(&doNotDisturb);
    F_clock.setScreenReader(&screenReader);
    QObject::connect(&F_clock, &TF_clock::windowUp, &doNotDisturb, &DoNotDisturb::start);
    QObject::connect(&F_clock, &TF_clock::windowUp, &screenReader, &ScreenReader::start);
    // While the bus answers: the window's X window (not mapped), its icon and the lock. The icon
    // is the alarm clock of the window manager, the taskbar and the about box. Every size given
    // is read and sent to the X server for every window, so only the sizes window managers draw
    // (the menu and the launchers take the bigger ones from the installed icon theme).
    F_clock.winId();
    QIcon icon(new PngIconEngine);
    for (int size : {16, 32, 48, 64})
        icon.addFile(QStringLiteral(":/icons/hicolor/%1x%1/apps/tiktak.png").arg(size), QSize(size, size));
    QApplication::setWindowIcon(icon);
    // One clock per settings folder too, with a session bus or without; the bus is asked first.
    // A read-only settings folder holds no lock file: the state folder's is taken instead.
    const QString lockPath = ConfigDir::filePath(QStringLiteral("tiktak.lock"));
    const QString fallbackLockPath = StateDir::filePath(QStringLiteral("tiktak.lock"));
    std::optional<InstanceLock> lock(std::in_place, lockPath, fallbackLockPath);

    ClockService::Claim claim = service.claimed();
    const QDeadlineTimer patience(EndingWait);
    while (claim == ClockService::Claim::Taken) {
        // This one is the clock only if the name comes free: the lock is left to the name's owner,
        // which may be a clock just started and waiting for it.
        lock.reset();
        QString error;
        bool ending = false;
        if (ClockService::callRunning(QStringLiteral("Activate"), {QVariantMap()}, &error, 1000, &ending))
            return 0;
        // A clock that is ending refuses, and one may have just ended: the name is asked for until
        // it is free. One that is there and does not answer is not waited for.
        if ((!ending && ClockService::isRunning()) || patience.hasExpired()) {
            std::fprintf(stderr, "tiktak: the clock running in this session does not answer: %s\n",
                         qPrintable(error));
            return 1;
        }
        if (ending)
            QThread::msleep(20);
        claim = service.claim();
    }
    if (!lock)
        lock.emplace(lockPath, fallbackLockPath);
    // The name is this clock's. A clock that holds the lock all the same has given the name up and
    // is ending: it lets go once it has written its files, which this one reads after. Only one
    // that goes on holding it runs elsewhere (on another session bus, or with none).
    if (claim == ClockService::Claim::Owned)
        lock->waitWhileHeldElsewhere(EndingWait);
    if (lock->state() == InstanceLock::State::HeldElsewhere) {
        if (lock->holder())
            std::fprintf(stderr, "tiktak: already running as process %lld\n", static_cast<long long>(lock->holder()));
        else
            std::fprintf(stderr, "tiktak: already running\n");
        return 0;
    }

    ExitSignals exitSignals;
    QObject::connect(&exitSignals, &ExitSignals::exitRequested, &F_clock, &QWidget::close);
    // From the moment the clock is closed, a clock started now finds the name free (and waits for
    // the lock) instead of giving way to one that is ending.
    QObject::connect(&F_clock, &TF_clock::closing, &F_clock, [&service] { service.withdraw(); });
    // The settings, the face among them, are restored while the window is still hidden, so that
    // the parts the face shows wait with the others; a clock that gave way above never read them,
    // and so never writes them.
    ErrorBox::guard([&] { F_clock.FormActivate(); });
    DesktopWindow::showBeforeParts(&F_clock);
    AccessibleNames::release();
    // Made right after the clock: the alarms are read and checked from now on, whether or not
    // the user ever opens their list. A due reminder opens its box, which puts it off in the
    // schedule when asked; what goes wrong is shown in an error box.
    AlarmSchedule alarms;
    QObject::connect(&alarms, &AlarmSchedule::fault, &alarms, [](const QString &fault) { ErrorBox::show(fault); });
    ReminderBox::follow(alarms);
    for (const QString &fault : alarms.load())
        ErrorBox::show(fault);
    alarms.start();
    TForm1 Form1(alarms);
    F_clock.Form1 = &Form1;
    service.attach({
        [&F_clock] { F_clock.Activate(); },
        [&F_clock] { return F_clock.hasVoice(); }, // asked on the service's thread
        [&F_clock](const QTime &time) { ErrorBox::guard([&] { F_clock.SayTime(time); }); },
        [&F_clock] { ErrorBox::guard([&] { F_clock.Kroz1_Image4Click(); }); },
        [] { return ExitSignals::received(); },
    });
    const int code = app.exec();
    service.withdraw();
    // The alarms and then the settings are written first; only then is the voice released, which
    // may wait for a sound server that does not answer (half a second at most). The reminder's
    // sound ends with the application, waiting half a second at most too.
    // What could not be written is told on the standard error (the session's journal), not in
    // a box: a clock asked to end does not wait for anyone to answer.
    if (const QString failed = alarms.finish(); !failed.isEmpty())
        std::fprintf(stderr, "tiktak: %s\n", qPrintable(ErrorBox::text(failed)));
    F_clock.FormDestroy(); // settings saved and voice released before the application goes
    return code;
}
