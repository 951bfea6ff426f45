// One alarm (a reminder): a time of day, a message, a sound switch and a repeat rule, with its
// due check and its section of the alarm file.
#pragma once

#include "platform/TDateTime.h"

#include <QString>

class IniFile;

class TAlarm
{
public:
    // Repeat rule: 0 every day; 1..7 one weekday (1 Sunday .. 7 Saturday); 8 one date (the date
    // part of Time); any other value never.
    static constexpr quint16 EveryDay = 0;
    static constexpr quint16 OneDate = 8;

    bool Shown = false;   // the reminder was shown in the current due minute; never saved
    QString Message;
    TDateTime Time;       // time of day; for a one-date alarm also its date
    bool PlaySound = false;
    quint16 Recurring = 0;

    // Whether the alarm is due at the current minute; shows the reminder once per due minute.
    void CheckAlarm();
    // "hh:mm" immediately followed by the message.
    QString GetAlarmText() const;
    // One section of the alarm file into the record; a "Time" or "Date" that does not convert
    // ends it with the conversion error.
    void LoadFromIni(const IniFile &ini, const QString &section);
    void SaveToIni(IniFile &ini, const QString &section) const;
    // Whether the two alarms are written to the file alike (Shown aside, the time to the minute).
    bool SameInFile(const TAlarm &other) const;
};
