// A reminder that fell due: the text its box shows, whether it sounds, and where it comes from, so
// that it can be put off (snoozed) as it came. The alarm schedule hands it over; the program shows
// it.
#pragma once

#include <QString>

struct Reminder
{
    // What a reminder comes from, to be put off as: its alarm (0: none), the alarm's own text
    // without the lines that say it is late or put off, and whether it sounds.
    struct Source
    {
        quint64 alarm = 0;
        QString text;
        bool sound = false;
    };

    QString text;
    bool sound = false;
    Source source;

    // A reminder of no alarm: the text itself is what it is put off as.
    static Reminder of(const QString &text, bool sound) { return Reminder{text, sound, Source{0, text, sound}}; }
};
