/*
 * Holds an INI file as a list of parsed lines that keep their original text and ending, so that an
 * edit leaves the other lines as they were. Readers call refresh() first, which reads the file
 * again only when its stamp has changed. Writers pass an edit to change(): outside a batch it
 * works on a copy that is saved whole and then adopted, inside one it works on m_lines and
 * Batch::commit() saves once. m_headers indexes the first header of each section name in m_lines
 * alone, so code that inserts or removes lines there must report it before the next lookup.
 */
#include "platform/IniFile.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformError.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {


// refresh() takes this mark off before parsing, since a '[' behind it would not be seen as the
// start of a header, and save() puts it back.
const QByteArray Utf8Bom("\xEF\xBB\xBF");

// Windows-1251 from 0x80 to 0xFF; 0x98 is unassigned and kept as U+0098, as Windows does.
const char16_t Cp1251High[128] = {
    0x0402, 0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021, // 80
    0x20AC, 0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F, // 88
    0x0452, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, // 90
    0x0098, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F, // 98
    0x00A0, 0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7, // A0
    0x0401, 0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407, // A8
    0x00B0, 0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7, // B0
    0x0451, 0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457, // B8
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417, // C0: А to Я, then а to я
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,
};

// One byte gives one character, so the text can be sized beforehand. Byte 0xC0 takes entry 0x40 of
// the table, which is U+0410.
QString fromCp1251(const QByteArray &bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = uchar(bytes[i]);
        text[i] = b < 0x80 ? QChar(b) : QChar(Cp1251High[b - 0x80]);
    }
    return text;
}

// A carriage return is not a blank here, so one inside a line counts as part of the value;
// quoteIfNeeded() handles it apart for that reason.
bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}

// The result is a view into the caller's text and must not outlive it.
QStringView trimBlanks(QStringView s)
{
    while (!s.isEmpty() && isBlank(s.front()))
        s = s.mid(1);
    while (!s.isEmpty() && isBlank(s.back()))
        s.chop(1);
    return s;
}

// A value as the reader returns it from the text after '='.
QString unquote(QStringView raw)
{
    QStringView v = trimBlanks(raw);
    // Takes off one matching pair, after the blanks outside it, so blanks inside the quotes
    // survive. The length check keeps a value that is a single quote character from being taken
    // for a pair.
    if (v.size() >= 2 && (v.front() == u'"' || v.front() == u'\'') && v.back() == v.front())
        v = v.mid(1, v.size() - 2);
    return v.toString();
}

// The text to put after '=' so that the reader gives value back; a line break becomes a space,
// unless `asRead` (a value that the reader gave, which can hold no line feed): its carriage returns
// then stay, and one at its end is quoted, so that it is not taken for the line's end.
QString quoteIfNeeded(QString value, bool asRead = false)
{
    if (!asRead)
        value.replace(u'\r', u' ').replace(u'\n', u' ');
    // Quotes are added only where the reader would change the value: one with blanks at an end, or
    // one already in quotes. "a" with its quotes is stored as ""a"" and loses only the outer pair
    // on reading, so inner quotes need no escape.
    if (unquote(value) != value || value.endsWith(u'\r'))
        value = u'"' + value + u'"';
    return value;
}

bool sameName(const QString &a, const QString &b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

// A name as the index of sections holds it: names that sameName() takes for one are one.
QString indexName(const QString &name)
{
    // Must agree with sameName(): findSection() searches m_lines by this key and other lists by
    // sameName().
    return name.toCaseFolded();
}

// Accepts decimal with an optional sign, or unsigned hexadecimal after 0x; the whole text must fit
// the form, blanks included. A bare "0x" or "-0x10" goes to the decimal branch and fails at the x.
std::optional<int> parseInteger(QStringView s)
{
    if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        quint64 n = 0;
        for (QChar c : s.mid(2)) {
            const int digit = c >= u'0' && c <= u'9'   ? c.unicode() - u'0'
                              : c >= u'a' && c <= u'f' ? c.unicode() - u'a' + 10
                              : c >= u'A' && c <= u'F' ? c.unicode() - u'A' + 10
                                                       : -1;
            if (digit < 0)
                return std::nullopt;
            n = n * 16 + quint64(digit);
            // Checked after each digit, so n stays far below the 64-bit limit however long the
            // text is.
            if (n > 0xFFFFFFFFu)
                return std::nullopt;
        }
        // Hexadecimal covers all 32 bits and wraps into the sign: 0xFFFFFFFF gives -1.
        return int(quint32(n));
    }
    const bool negative = s.startsWith(u'-');
    if (negative || s.startsWith(u'+'))
        s = s.mid(1);
    if (s.isEmpty())
        return std::nullopt;
    qint64 n = 0;
    for (QChar c : s) {
        if (c < u'0' || c > u'9')
            return std::nullopt;
        n = n * 10 + (c.unicode() - u'0');
        // Lets 2147483648 through, because with a minus it is the smallest int; without one, the
        // check against max() below refuses it.
        if (n > qint64(1) << 31)
            return std::nullopt;
    }
    n = negative ? -n : n;
    if (n > std::numeric_limits<int>::max())
        return std::nullopt;
    return int(n);
}

// Reads the whole file into `bytes`, or tells why not. Opened without blocking and taken only as a
// plain file, so that a pipe or a device put in its place neither hangs the clock nor fills its
// memory; one byte more than the limit is asked for, to notice a file that grew past it.
QString readBounded(const QString &fileName, QByteArray *bytes)
{
    const QString name = QFileInfo(fileName).fileName();
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return QStringLiteral("%1 cannot be read (%2): it is not read, and not written over")
            .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat st;
    QString fault;
    // Asks the open descriptor, not the path, so the checks hold for the very file that is read
    // even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        fault = QStringLiteral("%1 is not a plain file: it is not read, and not written over").arg(name);
    } else if (st.st_size > IniFile::MaxSize) {
        fault = QStringLiteral("%1 is larger than %2 MB: it is not read, and not written over")
                    .arg(name)
                    .arg(IniFile::MaxSize >> 20);
    } else {
        // With the spare byte, a 100-byte file fills 100 of 101 bytes and the next read returns 0,
        // which shows the end without growing the buffer.
        bytes->resize(qsizetype(st.st_size) + 1);
        qsizetype total = 0;
        for (;;) {
            const ssize_t n = ::read(fd, bytes->data() + total, size_t(bytes->size() - total));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                fault = QStringLiteral("%1 cannot be read (%2): it is not read, and not written over")
                            .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
                break;
            }
            total += n;
            if (n == 0 || total > IniFile::MaxSize)
                break;
            // Total is at most MaxSize here, so the buffer grows by at least one byte; a read
            // asked for zero bytes would return 0 and pass for the end of the file.
            if (total == bytes->size())
                bytes->resize(std::min<qsizetype>(total * 2, IniFile::MaxSize + 1));
        }
        bytes->truncate(total);
        if (fault.isEmpty() && total > IniFile::MaxSize)
            fault = QStringLiteral("%1 is larger than %2 MB: it is not read, and not written over")
                        .arg(name)
                        .arg(IniFile::MaxSize >> 20);
    }
    ::close(fd);
    // After a failed read the part already received is dropped, so the caller gets either the
    // whole content or a reason.
    if (!fault.isEmpty())
        bytes->clear();
    return fault;
}

} // namespace

IniFile::IniFile(const QString &fileName)
    : m_fileName(fileName)
{
    refresh();
}

// Refuses nothing: a line that is neither a header nor a key keeps its text and ending and is
// written back unchanged.
IniFile::Line IniFile::parse(const QString &text, const QString &ending)
{
    Line line;
    line.text = text;
    line.ending = ending;
    const QStringView t = trimBlanks(text);
    if (t.startsWith(u';'))
        return line;
    if (t.startsWith(u'[')) {
        // The last bracket closes the name, so "[a]b]" names the section "a]b", and text after
        // that bracket is ignored. Without one the line is not a header, nor a key even if it
        // holds '='.
        const qsizetype close = t.lastIndexOf(u']');
        if (close > 0) {
            line.kind = Line::Section;
            line.name = trimBlanks(t.mid(1, close - 1)).toString();
        }
        return line;
    }
    // The first '=' divides the line, so "path = a=b" has the name "path" and the value "a=b". A
    // line with nothing before '=' is no key.
    const qsizetype eq = text.indexOf(u'=');
    if (eq < 0)
        return line;
    line.name = trimBlanks(QStringView(text).left(eq)).toString();
    if (!line.name.isEmpty()) {
        line.kind = Line::Key;
        line.value = unquote(QStringView(text).mid(eq + 1));
    }
    return line;
}

// Gives the position of the first header with that name, or -1. The index holds positions in
// m_lines only, so another list, such as the copy change() edits, is scanned instead.
qsizetype IniFile::findSection(const Lines &lines, const QString &section) const
{
    if (&lines != &m_lines) {
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (lines[i].kind == Line::Section && sameName(lines[i].name, section))
                return i;
        }
        return -1;
    }
    if (!m_headersValid) {
        m_headers.clear();
        for (qsizetype i = 0; i < m_lines.size(); ++i) {
            // Of repeated names the first position stays, so that the index answers as the scan
            // above does.
            if (m_lines[i].kind == Line::Section && !m_headers.contains(indexName(m_lines[i].name)))
                m_headers.insert(indexName(m_lines[i].name), i);
        }
        m_headersValid = true;
    }
    const auto it = m_headers.constFind(indexName(section));
    return it == m_headers.cend() ? -1 : it.value();
}

// Adjusts the index instead of rebuilding it for each line a batch adds. Call it once the line is
// already in m_lines.
void IniFile::lineInserted(qsizetype at) const
{
    if (!m_headersValid)
        return;
    if (at < m_lines.size() - 1) {
        for (auto it = m_headers.begin(); it != m_headers.end(); ++it) {
            // A header that stood at the insertion point has moved too, hence >= and not >.
            if (it.value() >= at)
                ++it.value();
        }
    }
    if (m_lines[at].kind == Line::Section) {
        const QString name = indexName(m_lines[at].name);
        // The positions are already shifted, so a header of the same name found beyond `at` now
        // comes second and gives way to the new one.
        const auto it = m_headers.find(name);
        if (it == m_headers.end())
            m_headers.insert(name, at);
        else if (it.value() > at)
            it.value() = at;
    }
}

// Returns the position just past the section's last line, which is the next header or the size of
// the list.
qsizetype IniFile::sectionEnd(const Lines &lines, qsizetype header)
{
    qsizetype i = header + 1;
    while (i < lines.size() && lines[i].kind != Line::Section)
        ++i;
    return i;
}

// Looks only in the first section of that name and takes the first match there; later duplicates
// stay hidden from reading and writing.
qsizetype IniFile::findKey(const Lines &lines, const QString &section, const QString &key) const
{
    const qsizetype header = findSection(lines, section);
    if (header < 0)
        return -1;
    const qsizetype end = sectionEnd(lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (lines[i].kind == Line::Key && sameName(lines[i].name, key))
            return i;
    }
    return -1;
}

// Device and inode reveal a file put in place by a rename, and the change time reveals a write
// whose modification time was set back. A file that stat() cannot reach counts as absent.
IniFile::Stamp IniFile::stampOf(const QString &fileName)
{
    struct stat st;
    if (::stat(QFile::encodeName(fileName).constData(), &st) != 0)
        return {};
    constexpr qint64 Billion = 1000000000;
    return {true,
            qint64(st.st_dev),
            qint64(st.st_ino),
            qint64(st.st_size),
            st.st_mtim.tv_sec * Billion + st.st_mtim.tv_nsec,
            st.st_ctim.tv_sec * Billion + st.st_ctim.tv_nsec};
}

void IniFile::refresh() const
{
    // A batch works on the lines it started from, which may already hold its own edits.
    if (m_inBatch)
        return;
    // Taken before the content is read: a write that comes in between gives a different stamp, and
    // the next call reads again.
    const Stamp stamp = stampOf(m_fileName);
    if (stamp == m_stamp)
        return;
    // Recorded before a possible fault, so an unreadable file is not opened anew at each call.
    // Until its stamp changes, reads give their defaults and change() throws.
    m_stamp = stamp;
    m_lines.clear();
    linesChanged();
    m_bom = false;
    m_fault.clear();
    if (!stamp.exists)
        return;

    QByteArray bytes;
    m_fault = readBounded(m_fileName, &bytes);
    if (!m_fault.isEmpty())
        return;
    if (bytes.startsWith(Utf8Bom)) {
        m_bom = true;
        bytes.remove(0, Utf8Bom.size());
    }
    // Decided for the whole file: one invalid UTF-8 sequence makes all of it Windows-1251. As
    // save() writes UTF-8, such a file is converted by its first write.
    const QString text = bytes.isValidUtf8() ? QString::fromUtf8(bytes) : fromCp1251(bytes);

    // Text and ending together give back each line exactly. "a=1\r\nb=2" becomes "a=1" with the
    // ending "\r\n" and "b=2" with an empty one.
    for (qsizetype start = 0; start < text.size();) {
        qsizetype next = text.indexOf(u'\n', start);
        next = next < 0 ? text.size() : next + 1;
        qsizetype end = next;
        if (end > start && text[end - 1] == u'\n')
            --end;
        if (end > start && text[end - 1] == u'\r')
            --end;
        m_lines << parse(text.mid(start, end - start), text.mid(end, next - end));
        start = next;
    }
}

// The default stands in only for a missing key; a key with nothing after '=' gives an empty
// string. The length limit applies to the result, not to the line kept.
QString IniFile::ReadString(const QString &section, const QString &key,
                            const QString &defaultValue) const
{
    refresh();
    const qsizetype i = findKey(m_lines, section, key);
    if (i < 0)
        return defaultValue;
    return cut(m_lines[i].value);
}

// A missing key and a value that is no integer in range both give the default.
int IniFile::ReadInteger(const QString &section, const QString &key, int defaultValue) const
{
    return parseInteger(ReadString(section, key, QString())).value_or(defaultValue);
}

// Nonzero numbers count as true, so "-1" does; words such as "true" are not numbers and give the
// default.
bool IniFile::ReadBool(const QString &section, const QString &key, bool defaultValue) const
{
    return ReadInteger(section, key, defaultValue ? 1 : 0) != 0;
}

QStringList IniFile::ReadSections() const
{
    refresh();
    QStringList names;
    for (qsizetype i = 0; i < m_lines.size(); ++i) {
        // Each name once, as its first header spells it.
        if (m_lines[i].kind == Line::Section && findSection(m_lines, m_lines[i].name) == i)
            names << m_lines[i].name;
    }
    return names;
}

QStringList IniFile::ReadSection(const QString &section) const
{
    refresh();
    QStringList keys;
    const qsizetype header = findSection(m_lines, section);
    if (header < 0)
        return keys;
    const qsizetype end = sectionEnd(m_lines, header);
    for (qsizetype i = header + 1; i < end; ++i) {
        if (m_lines[i].kind == Line::Key && !keys.contains(m_lines[i].name, Qt::CaseInsensitive))
            keys << m_lines[i].name;
    }
    return keys;
}

// A header without keys under it counts as no section.
bool IniFile::SectionExists(const QString &section) const
{
    return !ReadSection(section).isEmpty();
}

bool IniFile::ValueExists(const QString &section, const QString &key) const
{
    refresh();
    return findKey(m_lines, section, key) >= 0;
}

// The limit counts UTF-16 units. If it falls between the halves of a surrogate pair, the first
// half goes too and the result is one unit shorter.
QString IniFile::cut(QString value)
{
    if (value.size() > MaxValueLength) {
        value.truncate(MaxValueLength);
        if (value.back().isHighSurrogate())
            value.chop(1);
    }
    return value;
}

// Applies the line-break rule of WriteString() and the limit of ReadString(), without touching the
// file.
QString IniFile::storedForm(QString value)
{
    value = cut(value.replace(u'\r', u' ').replace(u'\n', u' '));
    // Half a pair (a field that cut a pasted one) is not written as text: it goes too.
    if (!value.isEmpty() && value.back().isHighSurrogate())
        value.chop(1);
    return value;
}

void IniFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    writeStored(section, key, quoteIfNeeded(value));
}

void IniFile::WriteStringAsRead(const QString &section, const QString &key, const QString &value)
{
    writeStored(section, key, quoteIfNeeded(value, true));
}

// `stored` must already be in the form that follows '=', as quoteIfNeeded() makes it.
void IniFile::writeStored(const QString &section, const QString &key, const QString &stored)
{
    change([&](Lines &lines) {
        const qsizetype existing = findKey(lines, section, key);
        if (existing >= 0) {
            Line &line = lines[existing];
            // Keeps the key's spelling and indentation up to '=', but not the blanks after it:
            // "Size = 3" set to 4 becomes "Size =4". The line stays in place, so the index of
            // headers still holds.
            line = parse(line.text.left(line.text.indexOf(u'=') + 1) + stored, line.ending);
            return true;
        }
        // The file's own line ending for new lines: the first one decides.
        QString newline = QStringLiteral("\n");
        for (const Line &line : std::as_const(lines)) {
            if (line.ending.endsWith(u'\n')) {
                newline = line.ending;
                break;
            }
        }
        const auto insert = [&](qsizetype at, const QString &text) {
            // A last line without a line feed would otherwise run together with the new one.
            if (at > 0 && !lines[at - 1].ending.endsWith(u'\n'))
                lines[at - 1].ending = newline;
            lines.insert(at, parse(text, newline));
            // Only a batch edits m_lines itself; for a copy, change() resets the index after the
            // save.
            if (&lines == &m_lines)
                lineInserted(at);
        };
        const QString keyLine = key + u'=' + stored;
        qsizetype at = findSection(lines, section);
        if (at < 0) {
            insert(lines.size(), u'[' + section + u']');
            insert(lines.size(), keyLine);
            return true;
        }
        // After the section's last key, so that comments and blank lines closing it stay last.
        const qsizetype end = sectionEnd(lines, at);
        // `at` starts at the header, so a section without keys gets its key right below it. With
        // the header at 2, keys at 3 and 4 and a blank line at 5, the new key goes in at 5.
        for (qsizetype i = at + 1; i < end; ++i) {
            if (lines[i].kind == Line::Key)
                at = i;
        }
        insert(at + 1, keyLine);
        return true;
    });
}

void IniFile::WriteInteger(const QString &section, const QString &key, int value)
{
    WriteString(section, key, QString::number(value));
}

void IniFile::WriteBool(const QString &section, const QString &key, bool value)
{
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

// Removes all sections of that name, with the comments and blank lines up to the next header.
void IniFile::EraseSection(const QString &section)
{
    change([&](Lines &lines) {
        bool changed = false;
        for (qsizetype i = findSection(lines, section); i >= 0; i = findSection(lines, section)) {
            lines.remove(i, sectionEnd(lines, i) - i);
            // Needed before the loop looks again, since the positions in the index are from before
            // the removal.
            if (&lines == &m_lines)
                linesChanged();
            changed = true;
        }
        return changed;
    });
}

// Repeats until no match is left in the section, as a duplicate further down would otherwise come
// to light as the key's value.
void IniFile::DeleteKey(const QString &section, const QString &key)
{
    change([&](Lines &lines) {
        bool changed = false;
        for (qsizetype i = findKey(lines, section, key); i >= 0; i = findKey(lines, section, key)) {
            lines.remove(i);
            if (&lines == &m_lines)
                linesChanged();
            changed = true;
        }
        return changed;
    });
}

void IniFile::change(const std::function<bool(Lines &)> &edit)
{
    // Start from the file as it is now, so that another writer's changes are not lost.
    refresh();
    // Throws, so a file that could not be read, whose lines are empty here, is never replaced by
    // those few edits.
    if (!m_fault.isEmpty())
        writeFailed();
    if (m_inBatch) {
        // An edit that reports no change has left the lines as they were.
        if (edit(m_lines))
            m_pending = true;
        return;
    }
    // Works on a copy so that m_lines still matches the file if save() throws.
    Lines lines = m_lines;
    if (!edit(lines))
        return;
    save(lines);
    m_lines = lines;
    linesChanged();
    // Taken after the program's own write, so that the next refresh() does not read the same
    // content again.
    m_stamp = stampOf(m_fileName);
}

// Resetting the stamp to that of an absent file makes refresh() read whatever file is there. Needs
// m_inBatch to be false, or refresh() would return at once and leave the lines empty.
void IniFile::reload() const
{
    m_lines.clear();
    linesChanged();
    m_bom = false;
    m_fault.clear();
    m_stamp = Stamp();
    refresh();
}

IniFile::Batch::Batch(IniFile &ini)
    : m_ini(&ini)
{
    Q_ASSERT(!ini.m_inBatch);
    // Start from the file as it is now.
    ini.refresh();
    // Set after the refresh, which does nothing while a batch is open.
    ini.m_inBatch = true;
}

// A batch left without commit(), as by an exception, drops its edits.
IniFile::Batch::~Batch()
{
    if (m_ini)
        m_ini->endBatch(false);
}

void IniFile::Batch::commit()
{
    // Cleared before the save, so that if it throws, the destructor does not end the batch a
    // second time; a repeated commit() does nothing.
    IniFile *ini = std::exchange(m_ini, nullptr);
    if (ini)
        ini->endBatch(true);
}

void IniFile::endBatch(bool write)
{
    // Must come first, since reload() depends on it.
    m_inBatch = false;
    if (!std::exchange(m_pending, false))
        return;
    if (write) {
        try {
            save(m_lines);
        } catch (...) {
            // m_lines holds the unsaved edits, so they are replaced by what is on disk before the
            // error goes on to the caller.
            reload();
            throw;
        }
        m_stamp = stampOf(m_fileName);
        return;
    }
    reload();
}

// Replaces the file in one rename, so that a crash leaves either the old content or the new.
void IniFile::save(const Lines &lines) const
{
    QByteArray data = m_bom ? Utf8Bom : QByteArray();
    for (const Line &line : lines)
        data += (line.text + line.ending).toUtf8();

    // The same limit as for reading, checked before the file is touched: a larger one would be
    // refused by readBounded() at the next read.
    if (data.size() > MaxSize) {
        throw PlatformError(QStringLiteral("Unable to write to %1: it would be larger than %2 MB")
                                .arg(QFileInfo(m_fileName).fileName())
                                .arg(MaxSize >> 20));
    }
    if (!AtomicFile::write(m_fileName, data))
        writeFailed();
}

// Does not return; change() relies on that to stop before the edit.
void IniFile::writeFailed() const
{
    throw PlatformError(QStringLiteral("Unable to write to %1").arg(QFileInfo(m_fileName).fileName()));
}
