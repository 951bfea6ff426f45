#include "alarms/U_alarm.h"

#include "schedule/Reminder.h"
#include "alarms/U_frame_main.h"
#include "controls/ErrorBox.h"
#include "platform/ConfigDir.h"
#include "desktop/DesignFonts.h"
#include "platform/TimeSource.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QFileInfo>
#include <QFont>
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>

#include <utility>

namespace {

// How long the alarm file must stay unchanged before it is read again.
constexpr int SettleMs = 200;

} // namespace

TForm1::TForm1(QWidget *parent)
    : QWidget(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(QString(27, QLatin1Char(' ')) + QStringLiteral("Будильники"));
    setAccessibleName(QStringLiteral("Будильники"));
    QFont f = DesignFonts::font(QStringLiteral("MS Sans Serif"));
    f.setPointSize(8);
    setFont(f);
    setFixedSize(291, 195);
    Frame31 = new TFrame3(this);
    Frame31->setGeometry(0, 0, 291, 195);
    connect(Frame31->CloseBtn, &QPushButton::clicked, this, [this] { Frame31CloseBtnClick(); });
    connect(Frame31, &TFrame3::changed, this, [this] { ErrorBox::guard([&] { saveAlarms(); }); });
    ErrorBox::guard([&] { FormCreate(); });
    // The first check shows, late, what fell due while the clock was not running. A moment still
    // to come (the clock was set back since, or started before its time was set) is kept until
    // the clock passes it, and nothing before it is shown late.
    const ReminderState::Content kept = m_state.readContent();
    if (kept.handledUpTo)
        Frame31->ResumeFrom(*kept.handledUpTo);
    m_keptUpTo = kept.handledUpTo.value_or(QDateTime());
    m_keptSnoozed = kept.snoozed;
    // What was put off in an earlier run comes as it would have: from the alarm that the file
    // still holds as it was. What came from an alarm the file no longer holds is dropped.
    Frame31->Snoozed.restore(
        kept.snoozed, [this](const QString &key) { return Frame31->AlarmOfKey(key); }, TimeSource::now());
    // A reminder put off from its box is kept at once, so that a crash loses none.
    Reminder::setSnoozer([this](const Reminder::Source &source, int minutes) {
        Frame31->Snoozed.add(source, minutes, TimeSource::now(), Frame31->KeyOfAlarm(source.alarm));
        saveState();
    });
    connect(Frame31, &TFrame3::snoozedDropped, this, [this] { saveState(); });
    connect(Frame31, &TFrame3::checked, this, [this](bool handled) {
        if (handled || !m_stateSaved)
            saveState();
    });

    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, [this] { ErrorBox::guard([&] { FollowFile(); }); });
    const auto onWatcherNotice = [this] {
        watch(); // a file replaced by a rename is a new file to watch
        m_settle.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, onWatcherNotice);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, onWatcherNotice);
    connect(Frame31, &TFrame3::editorClosed, this, [this] {
        if (std::exchange(m_followPending, false))
            ErrorBox::guard([&] { FollowFile(); });
    });
    watch();
}

TForm1::~TForm1()
{
    FormDestroy();
    Reminder::setSnoozer({});
}

void TForm1::FormCreate()
{
    const QStringList faults = m_file.read([this](TAlarm *alarm) { Frame31->AddAlarm(std::unique_ptr<TAlarm>(alarm)); });
    for (const QString &fault : faults)
        ErrorBox::show(fault);
}

void TForm1::watch()
{
    // The folder tells of files created, removed and renamed in it; the file itself of writes in
    // place.
    const QFileInfo file(m_file.FileName());
    if (!m_watcher.directories().contains(file.absolutePath()) && ConfigDir::makePath(file.absolutePath()))
        m_watcher.addPath(file.absolutePath());
    // A watch stays with the file it was put on, which a rename may have replaced.
    m_watcher.removePath(file.absoluteFilePath());
    if (file.exists())
        m_watcher.addPath(file.absoluteFilePath());
}

void TForm1::FollowFile()
{
    if (Frame31->Editing()) {
        m_followPending = true;
        return;
    }
    if (m_file.changedOnDisk())
        readAgain();
}

void TForm1::readAgain()
{
    std::vector<std::unique_ptr<TAlarm>> alarms;
    const QStringList faults = m_file.read([&alarms](TAlarm *alarm) { alarms.emplace_back(alarm); });
    for (const QString &fault : faults)
        ErrorBox::show(fault);
    const qsizetype snoozed = Frame31->Snoozed.entries().size();
    Frame31->ReplaceAlarms(std::move(alarms));
    // What was put off from an alarm the file no longer holds is gone from the state file too.
    if (Frame31->Snoozed.entries().size() != snoozed)
        saveState();
}

void TForm1::saveAlarms()
{
    if (m_file.changedOnDisk())
        readAgain();
    QList<const TAlarm *> alarms;
    for (int i = 0; i < Frame31->AlarmList->Count(); ++i)
        alarms << Frame31->AlarmList->Objects(i);
    m_file.write(alarms);
    Frame31->Unsaved.clear();
    // An alarm just added or edited for a time gone by today is not due late at the next start.
    saveState();
}

void TForm1::saveState()
{
    // Lines added, deleted or moved may have changed which of several identical alarms a key
    // names.
    Frame31->Snoozed.rekeyAll([this](quint64 id) { return Frame31->KeyOfAlarm(id); });
    QDateTime handled = Frame31->CheckedUpTo();
    if (!handled.isValid()) {
        // No check yet: the file keeps what the last run handled; only the reminders put off
        // may have changed.
        if (Frame31->Snoozed.entries() == m_keptSnoozed)
            return;
        m_keptSnoozed = Frame31->Snoozed.entries();
        handled = m_keptUpTo;
    } else {
        m_stateSaved = true;
    }
    if (m_state.write(handled, Frame31->Snoozed.entries()))
        return;
    // At exit no event loop is left to open the box: the next start's write reports a folder
    // that stays unwritable.
    if (!std::exchange(m_stateFailed, true)) {
        ErrorBox::show(QStringLiteral("Unable to write to %1: reminders due while the clock is not running "
                                      "cannot be shown when it starts again")
                           .arg(m_state.FileName()));
    }
}

void TForm1::FormDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    if (Frame31->Unsaved.isEmpty()) {
        saveState();
        return;
    }
    // The event loop is gone by now: a failure is shown at once.
    try {
        saveAlarms();
    } catch (const std::exception &e) {
        ErrorBox::showNow(QString::fromUtf8(e.what()));
    }
}

void TForm1::Frame31CloseBtnClick()
{
    hide();
}

void TForm1::closeEvent(QCloseEvent *event)
{
    // Closing only hides the window: the list and its checks live on.
    event->ignore();
    hide();
}

void TForm1::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        Frame31CloseBtnClick();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TForm1::showEvent(QShowEvent *event)
{
    if (!m_placed) {
        m_placed = true;
        if (const QScreen *screen = QGuiApplication::primaryScreen()) {
            const QRect desk = screen->availableGeometry();
            move(desk.center() - QPoint(width() / 2, height() / 2));
        }
    }
    QWidget::showEvent(event);
}
