#include "schedule/ReminderState.h"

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
const QByteArray SnoozedKey("Snoozed=");

// A moment as the file has it: UTC with milliseconds; read back only with its zone, since a time
// without one would mean another moment in whatever zone the clock runs in next.
QByteArray momentText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs).toLatin1();
}

std::optional<QDateTime> momentOf(const QByteArray &text)
{
    const QDateTime moment = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    if (!moment.isValid() || moment.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return moment.toUTC();
}

std::optional<ReminderState::Snoozed> snoozedOf(const QByteArray &value)
{
    const QList<QByteArray> fields = value.split(' ');
    if (fields.size() != 5 || (fields[2] != "0" && fields[2] != "1"))
        return std::nullopt;
    const auto due = momentOf(fields[0]);
    const auto snoozedAt = momentOf(fields[1]);
    if (!due || !snoozedAt)
        return std::nullopt;
    const auto text = [](const QByteArray &encoded, QString *out) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
        *out = QString::fromUtf8(bytes);
        return out->toUtf8() == bytes; // only what was written: valid UTF-8
    };
    ReminderState::Snoozed snoozed{*due, *snoozedAt, fields[2] == "1", {}, {}};
    if (!text(fields[3], &snoozed.alarmKey) || !text(fields[4], &snoozed.text))
        return std::nullopt;
    return snoozed;
}

} // namespace

ReminderState::ReminderState(QString fileName)
    : m_fileName(std::move(fileName))
{
}

std::optional<QDateTime> ReminderState::read() const
{
    return readContent().handledUpTo;
}

ReminderState::Content ReminderState::readContent() const
{
    // Not blocking on a pipe or a device put in its place: only a plain file is read.
    const int fd = ::open(QFile::encodeName(m_fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray content;
    struct stat st;
    bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= MaxSize;
    if (ok) {
        content.resize(MaxSize + 1);
        qsizetype total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, content.data() + total, size_t(content.size() - total));
            if (n > 0 && (total += n) < content.size())
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            ok = n >= 0;
            break;
        }
        content.truncate(total);
    }
    ::close(fd);
    return ok ? parseContent(content) : Content{};
}

bool ReminderState::write(const QDateTime &moment, const QList<Snoozed> &snoozed) const
{
    return AtomicFile::write(m_fileName, format(moment, snoozed));
}

std::optional<QDateTime> ReminderState::parse(const QByteArray &content)
{
    return parseContent(content).handledUpTo;
}

ReminderState::Content ReminderState::parseContent(const QByteArray &content)
{
    Content result;
    if (content.size() > MaxSize)
        return result;
    bool moment = false;
    for (QByteArray line : content.split('\n')) {
        line = line.trimmed();
        if (line.startsWith(SnoozedKey)) {
            if (const auto snoozed = snoozedOf(line.mid(SnoozedKey.size())))
                result.snoozed << *snoozed;
        } else if (line.startsWith(Key) && !std::exchange(moment, true)) {
            result.handledUpTo = momentOf(line.mid(Key.size()));
        }
    }
    return result;
}

QByteArray ReminderState::format(const QDateTime &moment, const QList<Snoozed> &snoozed)
{
    QByteArray out = "# tiktak: every reminder due up to this moment has been shown.\n";
    if (moment.isValid())
        out += Key + momentText(moment) + '\n';
    for (const Snoozed &s : snoozed) {
        out += SnoozedKey + momentText(s.due) + ' ' + momentText(s.snoozedAt) + ' ' + (s.sound ? '1' : '0') + ' '
            + s.alarmKey.toUtf8().toPercentEncoding() + ' ' + s.text.toUtf8().toPercentEncoding() + '\n';
    }
    return out;
}
