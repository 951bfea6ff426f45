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
// lives in $XDG_STATE_HOME. What is written stays within MaxSize, so that it is always read back.
class ReminderState
{
public:
    // A file larger than this is not the clock's: it is not read. Nor does the clock write one:
    // a hundred reminders put off from alarms with the longest messages fit.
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

    // All the file holds. A line that does not read is left out alone, and said in `fault`.
    struct Content
    {
        std::optional<QDateTime> handledUpTo;
        QList<Snoozed> snoozed;
        // Why the file was not read whole ("is not a plain file", "holds lines that do not
        // read"...), empty when it was or when there is none.
        QString fault;
    };

    explicit ReminderState(QString fileName = StateDir::filePath(QStringLiteral("reminders")));

    QString FileName() const { return m_fileName; }

    // The moment the file names; nothing when the file is missing, not a plain file, unreadable,
    // too large or garbled.
    std::optional<QDateTime> read() const;
    // The moment and the snoozed reminders; nothing of either in the cases above. Opened without
    // blocking, and read only when it is a plain file.
    Content readContent() const;
    // Replaces the file atomically; false when it cannot be written. An invalid moment writes
    // none; `leftOut` (when given) gets how many of the reminders put off did not fit.
    bool write(const QDateTime &moment, const QList<Snoozed> &snoozed = {}, qsizetype *leftOut = nullptr) const;
    // Renames a file that was not read whole out of the way, to "<name>.unreadable-<date-time>",
    // so that the next write does not replace it; its new name, or an empty text when it could not
    // be moved.
    QString setAside() const;

    // What a file's content names, as read() and readContent() take it. A UTF-8 byte order mark
    // before it is passed over.
    static std::optional<QDateTime> parse(const QByteArray &content);
    static Content parseContent(const QByteArray &content);
    // The content written: the moment, and the reminders put off in turn as long as the file
    // stays within MaxSize; `leftOut` gets how many did not fit.
    static QByteArray format(const QDateTime &moment, const QList<Snoozed> &snoozed = {}, qsizetype *leftOut = nullptr);

private:
    QString m_fileName;
};
