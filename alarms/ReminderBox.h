// The desktop's reminder: the alert sound and a "Warning" box that leaves the alarm checks running.
#pragma once

#include "sound/AlertSound.h"

#include <QByteArray>

class ReminderBox
{
public:
    // Makes Reminder::show() sound the alert (when asked to) and open a box with the text. Each
    // call opens a box of its own on top of the others and returns at once: the caller, the
    // alarm check's timer slot, returns before the user answers, so the checks go on. The boxes
    // block no window and none another, so that they can be answered in any order. Needs the
    // application object; the sound ends with it. Answering a box stops its own sound.
    // soundEvent names the theme's sound to play; where the theme lacks it, our own tone plays.
    static void install(const QByteArray &soundEvent = AlertSound::AlarmEvent);
};
