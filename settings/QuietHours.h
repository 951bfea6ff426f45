// The hours in which the clock keeps its announcements to itself ("Молчать с 23:00 до 07:00"),
// kept in lum_Clock.INI's section [Quiet].
#pragma once

#include <QString>
#include <QTime>

class IniFile;

// Whole minutes: the minute `from` is the first inside, the minute `to` the first outside again,
// so that 23:00 to 07:00 keeps 23:00 to 06:59 quiet and says 07:00. A `to` before `from` crosses
// midnight; `to` equal to `from` is the whole day.
class QuietHours
{
public:
    static constexpr const char *Section = "Quiet";

    bool on = false;
    QTime from = QTime(23, 0);
    QTime to = QTime(7, 0);

    bool operator==(const QuietHours &) const = default;

    // Whether `time` lies within the hours, by its minute, whether they are on or not.
    bool contains(const QTime &time) const;
    // Whether an announcement at `time` is to be kept quiet: on, and within the hours.
    bool silences(const QTime &time) const { return on && contains(time); }

    // "hh:mm", as the file and the options dialog show a time.
    static QString text(const QTime &time);

    // Keys On, From and To; a key missing or not readable ("h:mm" or "hh:mm") keeps its default.
    static QuietHours read(const IniFile &ini);
    void write(IniFile &ini) const;
};
