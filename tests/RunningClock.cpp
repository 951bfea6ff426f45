// The clock and its alarm list on simulated time, with their announcements and reminders noted.
#include "RunningClock.h"

#include "controls/ErrorBox.h"
#include "platform/SecondTimer.h"

#include <QAction>
#include <QTimer>

// Counts the piece and lets its length pass, during which other simulated timers may fire inside
// this call.
void RunningClock::SpeakingPlayer::PlayPiece(qint32 start, qint32 end, qint32 adjust)
{
    ++pieces;
    // From 7230 to 7900 with adjust -20 takes 650 ms; an adjust that outweighs the length takes
    // none, as time must not run backwards.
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
    , alarms([this](const Reminder &reminder) {
        ++remindersShown;
        if (m_keep)
            reminders << Reminded{time.now(), reminder.text};
    })
    , m_keep(keep)
{
    ErrorBox::setSink([this](const QString &text) { errors << text; });
    player.onWarmUp = [this] {
        if (m_keep)
            warmedUp << time.now();
    };
    // The list starts empty, whatever an earlier run left in the alarm file.
    while (alarms.schedule.count() > 0)
        alarms.schedule.remove(0);
    clock.N151->setChecked(n151);
    clock.N301->setChecked(n301);
    clock.N8->setChecked(n8);
    // The real timers stay still; the simulated ones stand in for them, wrapped as they are.
    for (QTimer *t : clock.findChildren<QTimer *>())
        t->stop();
    for (SecondTimer *t : clock.findChildren<SecondTimer *>())
        t->stop();
    alarms.schedule.checkTimer()->stop();
    time.every(alarms.schedule.checkTimer()->interval(), [this] { alarms.schedule.check(); });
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
    ErrorBox::setSink({});
}

void RunningClock::addAlarm(const QString &message, QTime at, quint16 recurring, QDate date, bool ticked)
{
    TAlarm alarm;
    alarm.Message = message;
    alarm.Time = TDateTime::fromTime(at);
    if (recurring == TAlarm::OneDate)
        alarm.Time = TDateTime::combine(TDateTime::fromDate(date), alarm.Time);
    alarm.PlaySound = true;
    alarm.Recurring = recurring;
    alarms.schedule.setOn(alarms.schedule.add(alarm), ticked);
}
