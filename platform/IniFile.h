// An INI file read as the Windows profile functions read one, and edited without disturbing the rest.
#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

// Reading: section and key names compare without regard to case; blanks (spaces, tabs) around
// section names inside the brackets, around keys and around values are ignored, and one pair of
// enclosing double or single quotes is removed from a value. A line is a comment when its first
// non-blank character is ';'. Only the first '=' splits a line. The first occurrence of a key wins,
// and so does the first occurrence of a section: keys under a repeated header are never seen.
// Key lines before the first section and lines that are neither sections nor key=value are kept
// but ignored. "Key=" gives the empty text, not the default. Values are cut to 2047 UTF-16 units,
// the most the program's callers ever received from Windows.
//
// Files are read as UTF-8, or as Windows-1251 when they are not valid UTF-8 (files carried over
// from Windows), and are always written as UTF-8. Only a plain file of at most MaxSize bytes is read,
// opened without blocking: a pipe, a device, a folder or a larger file reads as empty, fault() says
// why, and every write fails, so that it is never written over. Nor is a file written that would
// be larger than MaxSize: what the writer writes, the reader takes. The content is read again whenever the file on
// disk has changed, so several IniFile objects on one file see each other's writes.
//
// Writing: each Write*, and each EraseSection or DeleteKey that finds something to remove, rewrites
// the whole file atomically (temporary file in the same directory, fsync, rename), creating the
// directory (0700) and the file (0600, or the old file's mode) as needed. A value replaced in place keeps the key's
// spelling; a new key goes after the last key of its section, a new section at the end of the file.
// Every other line stays as it was, and so do the line endings (new lines use CRLF when the file
// does). A failed write throws PlatformError("Unable to write to <file name>") and changes nothing.
//
// Several edits as one rewrite: inside a Batch the writes change only the content held in memory
// (this object's reads see them, the file does not change), and Batch::commit() writes the file
// once, atomically, so that a crash leaves either the file as it was before the batch or as it is
// after. While a batch is open the object does not look at the file again.
class IniFile
{
public:
    // Far more than a clock's files hold (a thousand alarms with long Cyrillic messages), far
    // less than would cost the clock its memory.
    static constexpr qint64 MaxSize = 4 * 1024 * 1024;

    explicit IniFile(const QString &fileName);

    // Holds back every Write*, EraseSection and DeleteKey on the file until commit(). A batch that
    // ends without commit() (an error escaped it) drops its edits. Batches do not nest.
    class Batch
    {
    public:
        explicit Batch(IniFile &ini);
        ~Batch();
        Batch(const Batch &) = delete;
        Batch &operator=(const Batch &) = delete;

        // Writes the file when an edit changed it. A failure throws PlatformError("Unable to write
        // to <file name>"), leaves the file as it was and drops the edits.
        void commit();

    private:
        IniFile *m_ini;
    };

    QString FileName() const { return m_fileName; }

    // Why the file on disk was not read, for the user ("X.ini is not a plain file: ..."); empty
    // when it was read, or is missing.
    QString fault() const
    {
        refresh();
        return m_fault;
    }

    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;

    // Decimal with an optional sign, from -2147483648 to 2147483647, or "0x" followed by at most
    // 32 bits of hexadecimal taken as two's complement ("0xFFFFFFFF" is -1). Anything else,
    // including an empty value, trailing junk or a number out of range, gives defaultValue.
    int ReadInteger(const QString &section, const QString &key, int defaultValue) const;

    // Read as an integer: any non-zero number is true, anything that is not a number the default.
    bool ReadBool(const QString &section, const QString &key, bool defaultValue) const;

    // A value that would not read back the same as written (blanks at either end, or enclosing
    // quotes of its own) is stored inside double quotes. A line cannot hold a line break: CR and LF
    // are stored as spaces. Section and key names are written as given and must be plain names
    // (no '=', ']', line break, leading ';' or '[', or blanks at either end).
    void WriteString(const QString &section, const QString &key, const QString &value);
    // The longest value ReadString gives; a longer one is cut (Windows programs handed their
    // profile reader a 2048-byte buffer).
    static constexpr qsizetype MaxValueLength = 2047;
    // A value as ReadString gives it back once WriteString stored it: line breaks as spaces, cut
    // to MaxValueLength (without half a surrogate pair at its end).
    static QString storedForm(QString value);
    // A value as ReadString gave it, written back exactly: a carriage return inside it (the
    // reader keeps one that is not part of a line's end) stays, so that a value kept as read,
    // however odd, reads back the same.
    void WriteStringAsRead(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    // Stored as "1" or "0".
    void WriteBool(const QString &section, const QString &key, bool value);

    // Every section header's name, in file order, each name once.
    QStringList ReadSections() const;
    // The key names of a section, in file order, each name once.
    QStringList ReadSection(const QString &section) const;
    // True when the section holds at least one key, as the Windows INI class answers: a bare
    // header is listed by ReadSections but does not "exist".
    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;

    // Removes every occurrence of the section: its headers and all lines up to the next section.
    void EraseSection(const QString &section);
    // Removes the key's lines from the section.
    void DeleteKey(const QString &section, const QString &key);

    // What tells a changed file from another version of it: a rename or a rewrite in place changes
    // it, even within one second.
    struct Stamp
    {
        bool exists = false;
        qint64 device = 0, inode = 0, size = 0, modified = 0, changed = 0;
        bool operator==(const Stamp &) const = default;
    };
    static Stamp stampOf(const QString &fileName);
    // The file's stamp when this object last read or wrote it.
    Stamp stamp() const { return m_stamp; }

private:
    static QString cut(QString value);
    struct Line
    {
        enum Kind { Other, Section, Key };
        QString text;   // as in the file, without its line ending
        QString ending; // "\n", "\r\n", or empty on a last line without one
        Kind kind = Other;
        QString name;   // the section or key name, blanks removed
        QString value;  // a key's value, blanks and one pair of quotes removed
    };
    using Lines = QList<Line>;

    static Line parse(const QString &text, const QString &ending);
    // Puts `stored`, the text after '=', as the key's value.
    void writeStored(const QString &section, const QString &key, const QString &stored);
    // The first header of the section, or -1. On the lines held it asks the index below.
    qsizetype findSection(const Lines &lines, const QString &section) const;
    static qsizetype sectionEnd(const Lines &lines, qsizetype header);
    qsizetype findKey(const Lines &lines, const QString &section, const QString &key) const;
    // The lines held were changed other than by lineInserted(): the index is made anew when next asked.
    void linesChanged() const { m_headersValid = false; }
    // A line was inserted into the lines held at `at`: the index follows.
    void lineInserted(qsizetype at) const;

    void refresh() const;
    // Forgets the content held and reads the file again.
    void reload() const;
    // Applies edit to a copy of the lines and, when it reports a change, writes the copy out and
    // only then keeps it. Inside a batch it edits the lines held and only marks them pending.
    void change(const std::function<bool(Lines &)> &edit);
    void endBatch(bool write);
    void save(const Lines &lines) const;
    [[noreturn]] void writeFailed() const;

    QString m_fileName;
    mutable Lines m_lines;
    mutable Stamp m_stamp;
    mutable bool m_bom = false;        // the file began with a UTF-8 byte order mark; kept
    mutable QString m_fault; // the file exists but could not be read: never overwrite it
    // The first header of each section of the lines held, by case-folded name: reading or writing
    // every section of a large file would otherwise look through the whole file for each key.
    mutable QHash<QString, qsizetype> m_headers;
    mutable bool m_headersValid = false;
    bool m_inBatch = false;
    bool m_pending = false; // the batch changed the lines held, and the file is still to be written
};
