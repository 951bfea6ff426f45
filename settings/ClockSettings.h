// The values of the clock's settings file (lum_Clock.INI) with one owner for the whole program:
// the main window and the reminder box read and change them here, and the file gets each change
// within a second, so that a crash or a power cut loses none.
#pragma once

#include "settings/QuietHours.h"

#include <QObject>
#include <QPoint>
#include <QTimer>

class ClockSettings : public QObject
{
    Q_OBJECT

public:
    // How long after a change the file is written: changes close together (a window dragged,
    // several ticks in the options dialog) make one rewrite.
    static constexpr int WriteDelayMs = 1000;
    static constexpr const char *FileName = "lum_Clock.INI";

    // The program's settings. Never destroyed: its timer may still be set when the program ends.
    static ClockSettings &instance();

    // Reads the file (a position wholly off every screen is the caller's to refuse). From then on
    // every change is written WriteDelayMs later. Until then, and after close(), the values are
    // kept in memory only: a clock that gave way to the one running never read them and never
    // writes them.
    void load(const QPoint &defaultPosition);
    bool loaded() const { return m_loaded; }
    // At exit: writes the file once more, whatever changed or not (the keys the clock always
    // writes are written, the snooze length and the quiet hours only once they differ from the
    // file's), swallows a failure, and stops owning the file.
    void close();
    // Writes the file now if a change is waiting; a failure is reported once in the run, through
    // writeFailed.
    void writeNow();

    QPoint position() const { return m_position; }
    void setPosition(const QPoint &position) { change(m_position, position); }
    bool every15() const { return m_every15; }
    void setEvery15(bool on) { change(m_every15, on); }
    bool every30() const { return m_every30; }
    void setEvery30(bool on) { change(m_every30, on); }
    bool everyHour() const { return m_everyHour; }
    void setEveryHour(bool on) { change(m_everyHour, on); }
    // The two keys of the face, as the menu's two items are ticked.
    bool digital() const { return m_digital; }
    void setDigital(bool on) { change(m_digital, on); }
    bool analog() const { return m_analog; }
    void setAnalog(bool on) { change(m_analog, on); }
    // The lengths the reminder box offers to put a reminder off by, in minutes.
    static constexpr int SnoozeChoices[] = {5, 10, 15, 30, 60};
    // The reminder box's snooze length: one of SnoozeChoices; another is not taken.
    int snoozeMinutes() const { return m_snoozeMinutes; }
    void setSnoozeMinutes(int minutes);
    const QuietHours &quietHours() const { return m_quietHours; }
    void setQuietHours(const QuietHours &hours) { change(m_quietHours, hours); }

Q_SIGNALS:
    // The file could not be written (the first time in the run only): the message to show.
    void writeFailed(const QString &message);

private:
    ClockSettings();

    template<typename T>
    void change(T &value, const T &to)
    {
        if (value == to)
            return;
        value = to;
        changed();
    }
    void changed();
    // Throws PlatformError when the file cannot be written.
    void write();

    QTimer m_writeTimer;
    bool m_loaded = false;
    bool m_dirty = false;
    bool m_failed = false; // a write in this run failed and was reported: not again
    QPoint m_position;
    bool m_every15 = true, m_every30 = true, m_everyHour = true;
    bool m_digital = true, m_analog = false;
    int m_snoozeMinutes = 10;
    int m_snoozeMinutesInFile = 10; // as the file has it: written only once another was chosen
    QuietHours m_quietHours;
    QuietHours m_quietHoursInFile;  // as the file has them: a file without [Quiet] keeps none
};
