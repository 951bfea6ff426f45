// The moment up to which the clock has shown every reminder that fell due, kept between runs so
// that the reminders due while it was not running are shown, late, when it next starts.
#pragma once

#include "platform/StateDir.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// The file is a line of text, "HandledUpTo=" and the moment in UTC as ISO 8601 with
// milliseconds, after a comment line. It is state, not a setting: it lives in $XDG_STATE_HOME.
class ReminderState
{
public:
    // A file larger than this is not the clock's: it is not read.
    static constexpr qint64 MaxSize = 4096;

    explicit ReminderState(QString fileName = StateDir::filePath(QStringLiteral("reminders")));

    QString FileName() const { return m_fileName; }

    // The moment the file names; nothing when the file is missing, not a plain file, unreadable,
    // too large or garbled.
    std::optional<QDateTime> read() const;
    // Replaces the file atomically with the moment; false when it cannot be written.
    bool write(const QDateTime &moment) const;

    // What a file's content names, as read() takes it.
    static std::optional<QDateTime> parse(const QByteArray &content);
    // The content written for a moment.
    static QByteArray format(const QDateTime &moment);

private:
    QString m_fileName;
};
