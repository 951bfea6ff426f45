// The clock window and the alarm list as the program makes them, run on simulated time: the
// announcement scheduler every 10 s, the alarm checks every 2 s, the face every second, speech
// that takes as long as its pieces; the announcements and reminders noted as they come.
#pragma once

#include "SimulatedTime.h"

#include "AlarmWindow.h"
#include "clock/U_clock.h"
#include "speech/PiecePlayer.h"

#include <QList>
#include <QStringList>

#include <functional>

class RunningClock
{
public:
    // A player that lets the simulated time pass for each piece, as the real one waits it out.
    class SpeakingPlayer : public PiecePlayer
    {
    public:
        explicit SpeakingPlayer(SimulatedTime &time)
            : m_time(time)
        {
        }
        void PlayPiece(qint32 start, qint32 end, qint32 adjust) override;
        void WarmUp() override;
        qint64 pieces = 0;
        std::function<void()> onWarmUp;

    private:
        SimulatedTime &m_time;
    };

    struct Reminded
    {
        QDateTime at;
        QString text;
    };

    // Starts at `start` with the switches as given and an empty alarm list. The alarm list
    // window reads and writes its file in XDG_CONFIG_HOME, which the caller points at a folder of
    // its own. With `keep` false, only the counts are kept, not the lists.
    RunningClock(const QDateTime &start, bool n151, bool n301, bool n8, bool keep = true, quint32 seed = 1);
    ~RunningClock();

    // Appends an alarm to the list, ticked or not. `date` is only for the one-date rule.
    void addAlarm(const QString &message, QTime time, quint16 recurring, QDate date = {}, bool ticked = true);

    SimulatedTime time;
    SpeakingPlayer player;
    TF_clock clock;
    AlarmWindow alarms;

    // The wall-clock time of each scheduler tick that spoke, and each reminder with its time.
    QList<QDateTime> announced;
    QList<QDateTime> warmedUp; // each time the voice was asked to get ready
    QList<Reminded> reminders;
    qint64 announcements = 0;
    qint64 remindersShown = 0;
    QStringList errors; // what the error box was given

private:
    bool m_keep;
};
