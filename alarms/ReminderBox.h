// The desktop's reminder: the alert sound and a "Warning" box that leaves the alarm checks running.
#pragma once

#include "schedule/Reminder.h"
#include "sound/AlertSound.h"

#include <QByteArray>
#include <QString>

#include <functional>

class AlarmSchedule;

class ReminderBox
{
public:
    // How a box puts its reminder off, for so many minutes.
    using Snooze = std::function<void(const Reminder::Source &source, int minutes)>;

    // Sounds the alert (when the reminder asks for it) and opens a box with its text. Each call
    // opens a box of its own on top of the others and returns at once: the caller, the alarm
    // check, returns before the user answers, so the checks go on. The boxes block no window and
    // none another, so that they can be answered in any order. Needs the application object; the
    // sound ends with it. Answering a box stops its own sound.
    //
    // Beside OK (Enter and Escape answer it too) the box offers to put the reminder off: the
    // button "Отложить на 10 мин" for the length last chosen, and a drop-down beside it (Alt+Down)
    // with every length; either ends the box and its sound like OK, and hands the reminder's
    // source to `snooze` (nothing is put off without one). The screen reader is then told when
    // the reminder comes back (comesBackText, through ReaderNotice).
    static void show(const Reminder &reminder, const Snooze &snooze = {});
    // Shows every reminder that the schedule finds due, and puts off in it what a box is answered
    // with, as long as the schedule exists.
    static void follow(AlarmSchedule &schedule);
    // The theme's sound that the reminders play; where the theme lacks it, our own tone plays.
    static void useSound(const QByteArray &soundEvent = AlertSound::AlarmEvent);

    // The length the snooze button offers, in minutes: one of ClockSettings::SnoozeChoices, kept
    // with the clock's settings (ClockSettings). A length chosen in a box's drop-down becomes the
    // next default.
    static int snoozeMinutes();
    // Takes `minutes` when it is one of the choices; otherwise keeps the length it has.
    static void setSnoozeMinutes(int minutes);
    // "Напомню в 09:40": when a reminder put off now for `minutes` comes back.
    static QString comesBackText(int minutes);
    // "10 мин", "1 час": a length as the box says it.
    static QString lengthText(int minutes);
};
