// The moment up to which the clock has shown every reminder that fell due, kept between runs so
// that the reminders due while it was not running are shown, late, when it next starts.
#pragma once

#include "platform/StateDir.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

// The file is text: a comment line, then "HandledUpTo=" and the moment in UTC as ISO 8601 with
// milliseconds, then one "Snoozed=" line for each reminder put off. It is state, not a setting: it
// lives in $XDG_STATE_HOME.
class ReminderState
{
public:
    // A file larger than this is not the clock's: it is not read.
    static constexpr qint64 MaxSize = 1024 * 1024;

    // A reminder put off: it comes again at `due`. Its line holds the moments in UTC, the sound
    // switch, the alarm it came from as the alarm file has it (TAlarm::FileKey) and the reminder's
    // text, the last two percent-encoded.
    struct Snoozed
    {
        QDateTime due;
        QDateTime snoozedAt;
        bool sound = false;
        QString alarmKey;
        QString text;
        quint64 alarm = 0; // the alarm of this run it came from, 0 for none; not saved
        // When it comes in this run, on TimeSource::elapsed(): real time, whatever the wall clock
        // does meanwhile; not saved (the file has `due`, for the next run).
        qint64 deadline = 0;
        // Read back from an earlier run: `due` is all that is known of it, and it comes when the
        // wall clock reaches it; not saved.
        bool fromFile = false;

        bool operator==(const Snoozed &other) const
        {
            return due == other.due && snoozedAt == other.snoozedAt && sound == other.sound
                && alarmKey == other.alarmKey && text == other.text;
        }
    };

    // All the file holds. A snoozed line that does not read is left out alone.
    struct Content
    {
        std::optional<QDateTime> handledUpTo;
        QList<Snoozed> snoozed;
    };

    explicit ReminderState(QString fileName = StateDir::filePath(QStringLiteral("reminders")));

    QString FileName() const { return m_fileName; }

    // The moment the file names; nothing when the file is missing, not a plain file, unreadable,
    // too large or garbled.
    std::optional<QDateTime> read() const;
    // The moment and the snoozed reminders; nothing of either in the cases above.
    Content readContent() const;
    // Replaces the file atomically; false when it cannot be written. An invalid moment writes
    // none.
    bool write(const QDateTime &moment, const QList<Snoozed> &snoozed = {}) const;

    // What a file's content names, as read() and readContent() take it.
    static std::optional<QDateTime> parse(const QByteArray &content);
    static Content parseContent(const QByteArray &content);
    // The content written.
    static QByteArray format(const QDateTime &moment, const QList<Snoozed> &snoozed = {});

private:
    QString m_fileName;
};
