/*
 * Stores a single moment in a small text file. Reading checks the opened descriptor, fills a
 * bounded buffer and leaves the meaning to parse(); writing passes the text from format() to an
 * atomic replacement. Both directions share one key and use UTC.
 */
#include "alarms/ReminderState.h"

#include "platform/AtomicFile.h"

#include <QFile>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace {

const QByteArray Key("HandledUpTo=");

} // namespace

ReminderState::ReminderState(QString fileName)
    : m_fileName(std::move(fileName))
{
}

std::optional<QDateTime> ReminderState::read() const
{
    // Not blocking on a pipe or a device put in its place: only a plain file is read.
    const int fd = ::open(QFile::encodeName(m_fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray content;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxSize;
    if (ok) {
        // The extra byte exposes a file that grew after fstat(): 4097 bytes fill the buffer, and
        // parse() refuses them.
        char buffer[MaxSize + 1];
        qsizetype total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, buffer + total, sizeof buffer - size_t(total));
            if (n > 0 && (total += n) < qsizetype(sizeof buffer))
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            // Reached at end of file (0), on a full buffer or on a real error; only the error
            // fails.
            ok = n >= 0;
            break;
        }
        content = QByteArray(buffer, total);
    }
    ::close(fd);
    return ok ? parse(content) : std::nullopt;
}

bool ReminderState::write(const QDateTime &moment) const
{
    return AtomicFile::write(m_fileName, format(moment));
}

std::optional<QDateTime> ReminderState::parse(const QByteArray &content)
{
    if (content.size() > MaxSize)
        return std::nullopt;
    for (QByteArray line : content.split('\n')) {
        line = line.trimmed();
        // Comments and unknown lines are skipped; the first line with the key decides, even when
        // its value is invalid.
        if (!line.startsWith(Key))
            continue;
        const QByteArray value = line.mid(Key.size());
        const QDateTime moment = QDateTime::fromString(QString::fromLatin1(value), Qt::ISODateWithMs);
        // Only a moment with its zone: a time without one would mean another moment in whatever
        // zone the clock runs in next.
        if (!moment.isValid() || moment.timeSpec() == Qt::LocalTime)
            return std::nullopt;
        // An offset is accepted and converted: 12:00+03:00 becomes 09:00 UTC.
        return moment.toUTC();
    }
    return std::nullopt;
}

QByteArray ReminderState::format(const QDateTime &moment)
{
    return "# tiktak: every reminder due up to this moment has been shown.\n" + Key
        + moment.toUTC().toString(Qt::ISODateWithMs).toLatin1() + '\n';
}
