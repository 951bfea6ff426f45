// The desktop's reminder: the alert sound and a "Warning" box that leaves the alarm checks running.
#pragma once

#include "sound/AlertSound.h"

#include <QByteArray>
#include <QString>

class ReminderBox
{
public:
    // Makes Reminder::show() sound the alert (when asked to) and open a box with the text. Each
    // call opens a box of its own on top of the others and returns at once: the caller, the
    // alarm check's timer slot, returns before the user answers, so the checks go on. The boxes
    // block no window and none another, so that they can be answered in any order. Needs the
    // application object; the sound ends with it. Answering a box stops its own sound.
    // soundEvent names the theme's sound to play; where the theme lacks it, our own tone plays.
    //
    // Beside OK (Enter and Escape answer it too) the box offers to put the reminder off: the
    // button "Отложить на 10 мин" for the length last chosen, and a drop-down beside it (Alt+Down)
    // with every length; either ends the box and its sound like OK, and hands the reminder to
    // Reminder::snooze().
    static void install(const QByteArray &soundEvent = AlertSound::AlarmEvent);

    // The length the snooze button offers, in minutes: one of ClockSettings::SnoozeChoices, kept
    // with the clock's settings (ClockSettings). A length chosen in a box's drop-down becomes the
    // next default.
    static int snoozeMinutes();
    // Takes `minutes` when it is one of the choices; otherwise keeps the length it has.
    static void setSnoozeMinutes(int minutes);
    // "10 мин", "1 час": a length as the box says it.
    static QString lengthText(int minutes);
};
