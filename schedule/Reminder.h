// How a due alarm reaches the user: the alert sound and the "Warning" box. The alarm rules call
// show(); the program installs the desktop's way of doing it, tests a recorder of their own. A
// reminder can be put off (snoozed): the box asks snooze(), which the alarm list installs.
#pragma once

#include <QString>

#include <functional>

class Reminder
{
public:
    using Handler = std::function<void(const QString &text, bool sound)>;

    // What a reminder comes from, to be put off as: its alarm (0: none), the alarm's own text
    // without the lines that say it is late or put off, and whether it sounds.
    struct Source
    {
        quint64 alarm = 0;
        QString text;
        bool sound = false;
    };
    using Snoozer = std::function<void(const Source &source, int minutes)>;

    // Hands the reminder to the installed handler; nothing happens without one. The first form
    // comes from the text itself, of no alarm.
    static void show(const QString &text, bool sound);
    static void show(const QString &text, bool sound, const Source &source);
    static void setHandler(Handler handler);
    // While the handler runs: where the reminder it shows comes from.
    static Source showing();

    // Puts the reminder off for `minutes`: it comes again then. False when nothing was installed
    // to keep it.
    static bool snooze(const Source &source, int minutes);
    static void setSnoozer(Snoozer snoozer);
};
