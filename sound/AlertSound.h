// The alert sound of a due reminder: the desktop sound theme's alarm, or a tone of our own where
// the theme cannot play it.
#pragma once

#include "sound/WaveFile.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <memory>

class AlertSound
{
public:
    // The freedesktop sound name of the alarm.
    static constexpr const char *AlarmEvent = "alarm-clock-elapsed";

    // Plays the named sound of the theme; nothing is loaded or connected before the first play().
    explicit AlertSound(QByteArray eventId = AlarmEvent);
    // Stops whatever is still sounding. Waits for that at most half a second: a sound server that
    // does not answer holds the sound's thread, which is then left to itself.
    ~AlertSound();
    AlertSound(const AlertSound &) = delete;
    AlertSound &operator=(const AlertSound &) = delete;

    // Names one play of the sound, for stop(); never 0.
    using PlayId = quint32;

    // Starts the sound, described to the sound server by text, and returns at once. Where the
    // theme cannot play it, plays tone() instead; without any sound output, nothing. Theme sounds
    // play over one another; tones play one after another, each after the last has ended.
    PlayId play(const QString &text);

    // Ends that play and returns at once, never waiting for the sound server: the sound thread
    // cuts it off as soon as it is free (at once, unless the server holds it). A play still
    // waiting its turn is dropped; one that has ended, and any other play, are left alone.
    void stop(PlayId id);

    // The tone of our own: two short beeps, 22050 Hz mono.
    static WaveFile tone();

private:
    class Worker;
    std::shared_ptr<Worker> m_worker; // shared with its thread, which may outlive this
};
