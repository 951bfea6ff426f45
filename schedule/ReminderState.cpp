/*
 * Turns the moment handled and the reminders put off into lines of text and back. Reading checks
 * and loads the file, then parseContent() takes it line by line; writing builds the whole content
 * in format() and replaces the file with it. The object holds nothing but the file name, so each
 * read goes to the disk again. Since a write keeps nothing of the old content, a file that gave a
 * fault has to go through setAside() first if it is to survive.
 */
#include "schedule/ReminderState.h"

#include "platform/AtomicFile.h"
#include "platform/TimeSource.h"

#include <QFile>
#include <QFileInfo>
#include <QList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace {

const QByteArray Key("HandledUpTo=");
const QByteArray SnoozedKey("Snoozed=");
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Text in a field: percent-encoded where it would end the field or the line, or be taken for an
// escape; the bytes of characters beyond ASCII stay as they are (any reader of the format
// takes them), a third of the room that their escapes would take.
QByteArray fieldText(const QString &text)
{
    // Passed as the bytes to leave alone: "ё" stays two bytes instead of the six of "%D1%91",
    // while a space still becomes "%20" and a line feed "%0A".
    static const QByteArray beyondAscii = [] {
        QByteArray bytes;
        for (int b = 0x80; b <= 0xFF; ++b)
            bytes += char(b);
        return bytes;
    }();
    return text.toUtf8().toPercentEncoding(beyondAscii);
}

// A moment as the file has it: UTC with milliseconds; read back only with its zone, since a time
// without one would mean another moment in whatever zone the clock runs in next.
QByteArray momentText(const QDateTime &moment)
{
    return moment.toUTC().toString(Qt::ISODateWithMs).toLatin1();
}

std::optional<QDateTime> momentOf(const QByteArray &text)
{
    const QDateTime moment = QDateTime::fromString(QString::fromLatin1(text), Qt::ISODateWithMs);
    // A text ending in "Z" or an offset such as "+03:00" passes; one with neither is parsed as
    // local time and refused.
    if (!moment.isValid() || moment.timeSpec() == Qt::LocalTime)
        return std::nullopt;
    return moment.toUTC();
}

std::optional<ReminderState::Snoozed> snoozedOf(const QByteArray &value)
{
    const QList<QByteArray> fields = value.split(' ');
    // Splitting keeps empty parts, so the empty key of a reminder without an alarm, between two
    // spaces, still counts as a field.
    if (fields.size() != 5 || (fields[2] != "0" && fields[2] != "1"))
        return std::nullopt;
    const auto due = momentOf(fields[0]);
    const auto snoozedAt = momentOf(fields[1]);
    if (!due || !snoozedAt)
        return std::nullopt;
    const auto text = [](const QByteArray &encoded, QString *out) {
        const QByteArray bytes = QByteArray::fromPercentEncoding(encoded);
        *out = QString::fromUtf8(bytes);
        // Bytes that are not UTF-8 decode to replacement characters, which encode back
        // differently.
        return out->toUtf8() == bytes; // only what was written: valid UTF-8
    };
    // The alarm's Id and fromFile keep their defaults here; SnoozedReminders::restore() sets them.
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
    // The fault is dropped, so an empty result does not tell a missing file from an unreadable
    // one.
    return readContent().handledUpTo;
}

ReminderState::Content ReminderState::readContent() const
{
    // Not blocking on a pipe or a device put in its place: only a plain file is read.
    const int fd = ::open(QFile::encodeName(m_fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        Content none;
        if (errno != ENOENT && errno != ENOTDIR) // none there, no fault
            none.fault = QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
        return none;
    }
    QByteArray content;
    QString fault;
    struct stat st;
    // Asked of the open descriptor, not the path, so the file checked is the one read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fault = QStringLiteral("is not a plain file");
    } else if (st.st_size > MaxSize) {
        fault = QStringLiteral("is larger than %1 MB").arg(MaxSize >> 20);
    } else {
        // One byte over the limit, so that a file that grew after its size was taken shows up as
        // too large.
        content.resize(MaxSize + 1);
        qsizetype total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, content.data() + total, size_t(content.size() - total));
            // A read may bring less than asked for: it goes on until the end of the file (0) or a
            // full buffer.
            if (n > 0 && (total += n) < content.size())
                continue;
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                fault = QStringLiteral("cannot be read (%1)").arg(QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        content.truncate(total);
        if (fault.isEmpty() && total > MaxSize)
            fault = QStringLiteral("is larger than %1 MB").arg(MaxSize >> 20);
    }
    ::close(fd);
    // Nothing read is used after a fault here, whereas a bad line found by parseContent() costs
    // only itself.
    if (!fault.isEmpty()) {
        Content none;
        none.fault = fault;
        return none;
    }
    return parseContent(content);
}

bool ReminderState::write(const QDateTime &moment, const QList<Snoozed> &snoozed, qsizetype *leftOut) const
{
    return AtomicFile::write(m_fileName, format(moment, snoozed, leftOut));
}

QString ReminderState::setAside() const
{
    const QString stem = m_fileName + QStringLiteral(".unreadable-")
        + TimeSource::now().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString aside = stem;
    // exists() follows links and is false for a dangling one, which rename() would replace, hence
    // the second test. A second file set aside within the same second gets "-2".
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = stem + QStringLiteral("-%1").arg(n);
    if (::rename(QFile::encodeName(m_fileName).constData(), QFile::encodeName(aside).constData()) != 0)
        return QString();
    return aside;
}

std::optional<QDateTime> ReminderState::parse(const QByteArray &content)
{
    return parseContent(content).handledUpTo;
}

ReminderState::Content ReminderState::parseContent(const QByteArray &content)
{
    Content result;
    if (content.size() > MaxSize) {
        result.fault = QStringLiteral("is larger than %1 MB").arg(MaxSize >> 20);
        return result;
    }
    bool moment = false, understood = true;
    for (QByteArray line : (content.startsWith(Utf8Bom) ? content.mid(Utf8Bom.size()) : content).split('\n')) {
        line = line.trimmed();
        if (line.startsWith(SnoozedKey)) {
            if (const auto snoozed = snoozedOf(line.mid(SnoozedKey.size())))
                result.snoozed << *snoozed;
            else
                understood = false;
        } else if (line.startsWith(Key) && !std::exchange(moment, true)) {
            // The first such line counts even if its moment does not read; a second one finds the
            // flag set and falls through to the lines not understood.
            result.handledUpTo = momentOf(line.mid(Key.size()));
            understood = understood && result.handledUpTo.has_value();
        } else if (!line.isEmpty() && !line.startsWith('#')) {
            understood = false;
        }
    }
    if (!understood)
        result.fault = QStringLiteral("holds lines that do not read");
    return result;
}

QByteArray ReminderState::format(const QDateTime &moment, const QList<Snoozed> &snoozed, qsizetype *leftOut)
{
    QByteArray out = "# tiktak: every reminder due up to this moment has been shown.\n";
    // Without this line the file still reads back with no fault, just with no moment.
    if (moment.isValid())
        out += Key + momentText(moment) + '\n';
    qsizetype left = 0;
    for (const Snoozed &s : snoozed) {
        const QByteArray line = SnoozedKey + momentText(s.due) + ' ' + momentText(s.snoozedAt) + ' '
            + (s.sound ? '1' : '0') + ' ' + fieldText(s.alarmKey) + ' ' + fieldText(s.text) + '\n';
        // Beyond the limit the file would not be read again at all.
        if (out.size() + line.size() > MaxSize) {
            // Passed over rather than ending the loop: a shorter reminder further on may still
            // fit.
            ++left;
            continue;
        }
        out += line;
    }
    if (leftOut)
        *leftOut = left;
    return out;
}
