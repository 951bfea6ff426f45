// The clock and its alarm list on simulated time, with their announcements and reminders noted.
#include "RunningClock.h"

#include "schedule/Reminder.h"
#include "alarms/U_frame_main.h"
#include "controls/ErrorBox.h"

#include <QAction>
#include <QTimer>

void RunningClock::SpeakingPlayer::PlayPiece(qint32 start, qint32 end, qint32 adjust)
{
    ++pieces;
    m_time.pass(std::max(0, end - start + adjust));
}

void RunningClock::SpeakingPlayer::WarmUp()
{
    if (onWarmUp)
        onWarmUp();
}

RunningClock::RunningClock(const QDateTime &start, bool n151, bool n301, bool n8, bool keep, quint32 seed)
    : time(start, seed)
    , player(time)
    , clock(&player)
    , m_keep(keep)
{
    ErrorBox::setSink([this](const QString &text) { errors << text; });
    player.onWarmUp = [this] {
        if (m_keep)
            warmedUp << time.now();
    };
    Reminder::setHandler([this](const QString &text, bool) {
        ++remindersShown;
        if (m_keep)
            reminders << Reminded{time.now(), text};
    });
    // The list starts empty, whatever an earlier run left in the alarm file.
    while (alarms.Frame31->AlarmList->Count() > 0)
        alarms.Frame31->AlarmList->Delete(0);
    clock.N151->setChecked(n151);
    clock.N301->setChecked(n301);
    clock.N8->setChecked(n8);
    // The real timers stay still; the simulated ones stand in for them, wrapped as they are.
    for (QTimer *t : clock.findChildren<QTimer *>())
        t->stop();
    for (SecondTimer *t : clock.findChildren<SecondTimer *>())
        t->stop();
    for (QTimer *t : alarms.findChildren<QTimer *>())
        t->stop();
    for (SecondTimer *t : alarms.findChildren<SecondTimer *>())
        t->stop();
    time.every(alarms.Frame31->Timer1->interval(), [this] {
        ErrorBox::guard([this] { alarms.Frame31->Timer1Timer(); });
    });
    time.every(clock.Timer3->interval(), [this] {
        const QDateTime tick = time.now();
        const qint64 before = player.pieces;
        ErrorBox::guard([this] { clock.Timer3Timer(); });
        if (player.pieces != before) {
            ++announcements;
            if (m_keep)
                announced << tick;
        }
    });
    // The digital face shows each new second.
    time.every(1000, [this] { ErrorBox::guard([this] { clock.Timer1Timer(); }); });
}

RunningClock::~RunningClock()
{
    Reminder::setHandler({});
    ErrorBox::setSink({});
}

void RunningClock::addAlarm(const QString &message, QTime at, quint16 recurring, QDate date, bool ticked)
{
    auto alarm = std::make_unique<TAlarm>();
    alarm->Message = message;
    alarm->Time = TDateTime::fromTime(at);
    if (recurring == TAlarm::OneDate)
        alarm->Time = TDateTime::combine(TDateTime::fromDate(date), alarm->Time);
    alarm->PlaySound = true;
    alarm->Recurring = recurring;
    const int line = alarms.Frame31->AddAlarm(std::move(alarm));
    alarms.Frame31->AlarmList->setChecked(line, ticked);
}
