// The clock's settings: every value of its settings file (lum_Clock.INI) and the window's
// transparency, with one owner for the whole program. The menu, the options dialog and the
// reminder box show them and change them here; the announcements read them here; the file gets
// each change within a second, so that a crash or a power cut loses none. The file is followed
// while the clock runs: a hand edit is taken, and the clock writes back only what it changed
// itself.
#pragma once

#include "platform/IniFile.h"
#include "settings/QuietHours.h"

#include <QFileSystemWatcher>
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
    // Settings of their own, with a first start's values (tests); they read and write the same
    // file as the program's.
    ClockSettings();

    // Reads the file (a position wholly off every screen is the caller's to refuse: it stays in
    // the file until another is set) and tells of it through changed; a file that cannot be read
    // (IniFile::fault) is told through readFailed, and the clock runs with a first start's values
    // and never writes over it. From then on every change is written WriteDelayMs later, and
    // another writer's change of the file (a hand edit) is taken once the file has settled, or
    // before the clock's next write. Until then, and after close(), the values are kept in memory
    // only: a clock that gave way to the one running never read them and never writes them.
    void load(const QPoint &defaultPosition);
    bool loaded() const { return m_loaded; }
    // At exit: writes the file once more (what the clock changed, and those of the keys it always
    // writes that the file lacks; the snooze length, the quiet hours and the voice's key only once they differ
    // from the file's), swallows a failure, and stops owning the file.
    void close();
    // Takes the file again if another writer changed it since it was last read or written: each
    // value the clock has not changed since becomes the file's. The watcher calls it.
    void follow();
    // Writes the file now if a change is waiting; a failure is reported once in the run, through
    // writeFailed.
    void writeNow();
    // Back to a first start's values, in memory only, as a clock has them until it reads the
    // file; tells of it through changed.
    void restoreDefaults();

    QPoint position() const { return m_values.position; }
    void setPosition(const QPoint &position) { change(m_values.position, position); }
    bool every15() const { return m_values.every15; }
    void setEvery15(bool on) { change(m_values.every15, on); }
    bool every30() const { return m_values.every30; }
    void setEvery30(bool on) { change(m_values.every30, on); }
    bool everyHour() const { return m_values.everyHour; }
    void setEveryHour(bool on) { change(m_values.everyHour, on); }
    // The face's two keys, as the menu's two items are ticked: one of them, or neither. Both set
    // are taken as the analog one, as the menu's group and the file's reader take them.
    bool digital() const { return m_values.digital; }
    bool analog() const { return m_values.analog; }
    void setFace(bool digital, bool analog);
    // The face shown: the dial unless only the digital key is set.
    bool showsDial() const { return m_values.analog || !m_values.digital; }
    // A face chosen from the menu or the options dialog: set, and told through faceChosen even
    // when it is the one already set, so that the clock shows it anew.
    void chooseFace(bool analog);
    // The lengths the reminder box offers to put a reminder off by, in minutes.
    static constexpr int SnoozeChoices[] = {5, 10, 15, 30, 60};
    // The reminder box's snooze length: one of SnoozeChoices; another is not taken.
    int snoozeMinutes() const { return m_values.snoozeMinutes; }
    void setSnoozeMinutes(int minutes);
    // While a screen reader runs the clock speaks through it (speech-dispatcher), queued with its
    // speech; this keeps the clock's own voice then.
    bool ownVoiceWithScreenReader() const { return m_values.ownVoiceWithScreenReader; }
    void setOwnVoiceWithScreenReader(bool on) { change(m_values.ownVoiceWithScreenReader, on); }
    const QuietHours &quietHours() const { return m_values.quietHours; }
    void setQuietHours(const QuietHours &hours) { change(m_values.quietHours, hours); }
    // The window's transparency, set in the options dialog: while on, the window is drawn with the
    // opacity alphaBlendValue / 255 (255 opaque). Never written: off at level 170 at every start.
    bool alphaBlend() const { return m_values.alphaBlend; }
    void setAlphaBlend(bool on) { change(m_values.alphaBlend, on, false); }
    quint8 alphaBlendValue() const { return m_values.alphaBlendValue; }
    void setAlphaBlendValue(quint8 level) { change(m_values.alphaBlendValue, level, false); }

Q_SIGNALS:
    // A value changed (or all were read, or set back to a first start's): whatever shows them
    // shows them again. Not sent for a value set to what it was.
    void changed();
    // chooseFace() was called; comes before the changed it may bring.
    void faceChosen();
    // The file could not be written (the first time in the run only): the message to show.
    void writeFailed(const QString &message);
    // The file is there but is not read (IniFile::fault), told once for each new reason.
    void readFailed(const QString &message);

private:
    // A first start's values.
    struct Values
    {
        QPoint position;
        bool every15 = true, every30 = true, everyHour = true;
        bool digital = true, analog = false;
        int snoozeMinutes = 10;
        QuietHours quietHours;
        bool ownVoiceWithScreenReader = false;
        bool alphaBlend = false;
        quint8 alphaBlendValue = 170;
    };

    // A value kept in the file is written WriteDelayMs after its change; the others stay in memory.
    template<typename T>
    void change(T &value, const T &to, bool kept = true)
    {
        if (value == to)
            return;
        value = to;
        if (kept)
            keepChange();
        Q_EMIT changed();
    }
    void keepChange();
    // Throws PlatformError when the file cannot be written.
    void write();
    // The values the file holds, as read (both faces may be set).
    Values readFrom(const IniFile &ini) const;
    // The file's values where the clock has not changed its own since the file was last read or
    // written; true when one changed.
    bool take(const Values &file);
    void watch();

    QTimer m_writeTimer;
    bool m_loaded = false;
    bool m_dirty = false;
    bool m_failed = false; // a write in this run failed and was reported: not again
    Values m_values;
    // The kept values as the file had them when last read or written: what differs from them is
    // the clock's own change, to be written; the rest follows the file.
    Values m_inFile;
    QPoint m_defaultPosition;
    IniFile::Stamp m_stamp;
    QString m_readFault; // the file is not read, and not written over: why
    QFileSystemWatcher m_watcher;
    QTimer m_settle; // editors replace a file in several steps: it is read once they are done
};
