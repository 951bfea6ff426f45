// The alert sound of a due reminder: the desktop sound theme's alarm, or a tone of our own where
// the theme cannot play it.
#pragma once

#include "sound/WaveFile.h"

#include <QByteArray>
#include <QString>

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

    // Starts the sound, described to the sound server by text, and returns at once. Where the
    // theme cannot play it, plays tone() instead; without any sound output, nothing.
    void play(const QString &text);

    // The tone of our own: two short beeps, 22050 Hz mono.
    static WaveFile tone();

private:
    class Worker;
    std::shared_ptr<Worker> m_worker; // shared with its thread, which may outlive this
};
