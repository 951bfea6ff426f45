// The INI layer: the Windows reading rules, edits that keep the rest of the file, round trips,
// Windows-1251 files, atomic writes and where the files live.
#include "FileSizeLimit.h"
#include "platform/AtomicFile.h"
#include "platform/ConfigDir.h"
#include "platform/IniFile.h"
#include "platform/PlatformError.h"
#include "TestKit.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Drives IniFile, AtomicFile and ConfigDir against real files in a temporary directory and
// compares the exact bytes and errors that result. Constant tables hold the reading, number,
// boolean and editing cases; the matching _data slots turn their rows into Qt Test rows, and the
// test slots fetch them back. A null pointer in a table stays null on the way through, so a
// missing file or key stays distinct from an empty one. The later tests are scenarios about failed
// writes, batches, permissions, links and directories. They check both the file and the object's
// own reads, often through a second IniFile, so that memory and disk cannot disagree unnoticed.
const QString Default = QStringLiteral("<default>");



// Returns the permission bits, with the file type masked off, or -1 when stat fails, which equals
// no real mode. It follows symbolic links, so a link gives the mode of its target.
int modeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// The inode tells a replaced file from an untouched one: a new file renamed over the old has
// another inode, even with equal bytes. Links are followed, so for a link this is the target's
// inode.
qint64 inodeOf(const QString &path)
{
    struct stat st;
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? qint64(st.st_ino) : -1;
}

// The PlatformError message a write throws, or an empty text when it succeeds.
QString failureOf(const std::function<void()> &write)
{
    try {
        // An exception of another type is not caught here and leaves the helper, so it cannot pass
        // for an empty message.
        write();
    } catch (const PlatformError &e) {
        return e.message();
    }
    return QString();
}

// Sets an environment variable (a null value unsets it) and puts the old value back at the end.
class EnvVar
{
public:
    // The old state is read in the initializer list, before the body changes the variable. The
    // name is kept as a pointer and used again in the destructor, so it must outlive the object; a
    // string literal does.
    EnvVar(const char *name, const QByteArray &value)
        : m_name(name), m_wasSet(qEnvironmentVariableIsSet(name)), m_saved(qgetenv(name))
    {
        set(m_name, value);
    }
    // m_wasSet decides between restoring and unsetting, so a variable that did not exist before
    // does not come back as an empty one.
    ~EnvVar() { set(m_name, m_wasSet ? m_saved : QByteArray()); }

private:
    // Tests for null, not for empty: QByteArray() removes the variable, while QByteArray("")
    // leaves it set with no text. The "unset" and "empty" rows of configDir_data need this
    // difference.
    static void set(const char *name, const QByteArray &value)
    {
        if (value.isNull())
            qunsetenv(name);
        else
            qputenv(name, value);
    }
    const char *m_name;
    bool m_wasSet;
    QByteArray m_saved;
};

struct ReadCase
{
    const char *name;
    const char *file; // nullptr: no file at all
    const char *section;
    const char *key;
    const char *expected; // nullptr: the default
};

// The quote rows pin the order of the steps: outer blanks go first, then one matching pair of
// quotes, and what was inside stays as it is. So = \t" x " gives " x " with its blanks, and
// ""Lunch"" still has one pair left. Repeated keys and sections resolve to the first, and a key
// found only in a repeat counts as missing.
const ReadCase ReadCases[] = {
    {"blanks around the value", "[Alarm1]\nMessage=  Lunch  \n", "Alarm1", "Message", "Lunch"},
    {"double quotes keep inner blanks", "[Alarm1]\nMessage=\"  Lunch  \"\n", "Alarm1", "Message", "  Lunch  "},
    {"single quotes are a pair", "[Alarm1]\nMessage='Lunch'\n", "Alarm1", "Message", "Lunch"},
    {"unmatched opening quote", "[Alarm1]\nMessage=\"Lunch\n", "Alarm1", "Message", "\"Lunch"},
    {"unmatched closing quote", "[Alarm1]\nMessage=Lunch\"\n", "Alarm1", "Message", "Lunch\""},
    {"different quotes are no pair", "[Alarm1]\nMessage=\"Lunch'\n", "Alarm1", "Message", "\"Lunch'"},
    {"only one pair removed", "[Alarm1]\nMessage=\"\"Lunch\"\"\n", "Alarm1", "Message", "\"Lunch\""},
    {"blanks outside the quotes", "[Alarm1]\nMessage= \t\" x \"  \n", "Alarm1", "Message", " x "},
    {"blanks around the key", "[Alarm1]\n  Message  =  x  \n", "Alarm1", "Message", "x"},
    {"names without case", "[ALARM8]\nMESSAGE=found\n", "Alarm8", "Message", "found"},
    {"Cyrillic names without case", "[Будильник]\nСООБЩЕНИЕ=да\n", "БУДИЛЬНИК", "сообщение", "да"},
    {"blanks inside the brackets", "[ \tAlarm16 ]\nMessage=found\n", "Alarm16", "Message", "found"},
    {"first key wins", "[Alarm1]\nMessage=first\nMessage=second\n", "Alarm1", "Message", "first"},
    {"first section wins", "[Alarm15]\nMessage=first\n[Alarm15]\nMessage=second\n",
     "Alarm15", "Message", "first"},
    {"a repeated section's keys are unseen", "[Alarm15]\nTime=1\n[Alarm15]\nMessage=x\n",
     "Alarm15", "Message", nullptr},
    {"comment", "[Alarm1]\n;Message=commented\n", "Alarm1", "Message", nullptr},
    {"indented comment", "[Alarm1]\n \t;Message=commented\n", "Alarm1", ";Message", nullptr},
    {"only the first = splits", "[Alarm1]\nMessage=a=b ; c\n", "Alarm1", "Message", "a=b ; c"},
    {"tabs are blanks", "[Alarm1]\nMessage=\t tabbed \t\n", "Alarm1", "Message", "tabbed"},
    {"empty value is not the default", "[Alarm1]\nMessage=\n", "Alarm1", "Message", ""},
    {"no such key", "[Alarm1]\nTime=1\n", "Alarm1", "Message", nullptr},
    {"no such section", "[Alarm2]\nMessage=x\n", "Alarm1", "Message", nullptr},
    {"no file", nullptr, "Alarm1", "Message", nullptr},
    {"key before any section", "Message=x\n[Alarm1]\n", "Alarm1", "Message", nullptr},
    {"a section ends at the next header", "[Alarm1]\n[Alarm2]\nMessage=x\n", "Alarm1", "Message", nullptr},
    {"other lines do not end a section", "[Alarm1]\ngarbage\n[broken\n\nMessage=x\n",
     "Alarm1", "Message", "x"},
    {"CRLF lines", "[Alarm1]\r\nMessage=x\r\n", "Alarm1", "Message", "x"},
    {"last line without newline", "[Alarm1]\nMessage=x", "Alarm1", "Message", "x"},
    {"UTF-8 byte order mark", "\xEF\xBB\xBF[Alarm1]\nMessage=x\n", "Alarm1", "Message", "x"},
    {"UTF-8 text", "[Alarm1]\nMessage=Обед\n", "Alarm1", "Message", "Обед"},
};

struct IntegerCase
{
    const char *name;
    const char *text; // nullptr: no such key
    // When false, the text is no integer for the reader and the caller's default is expected; the
    // expected field is then not looked at.
    bool valid;
    int expected;
};

// The limit is on the value, not on the number of digits: 0x000000010 has nine digits and still
// gives 16, while 0x100000000 needs a 33rd bit and is refused. Decimal numbers must fit an int,
// but hexadecimal ones may fill all 32 bits, so 0xFFFFFFFF gives -1 although 4294967295 in decimal
// would be out of range.
const IntegerCase IntegerCases[] = {
    {"decimal", "42", true, 42},
    {"plus sign", "+42", true, 42},
    {"minus sign", "-42", true, -42},
    {"leading zeros", "007", true, 7},
    {"blanks around", "  42\t", true, 42},
    {"quoted", "\"42\"", true, 42},
    {"largest", "2147483647", true, INT_MAX},
    {"smallest", "-2147483648", true, INT_MIN},
    {"above the largest", "2147483648", false, 0},
    {"below the smallest", "-2147483649", false, 0},
    {"far too long", "123456789012345678901234567890", false, 0},
    {"hexadecimal", "0x1F", true, 31},
    {"hexadecimal capitals", "0X1f", true, 31},
    {"32 bits are two's complement", "0xFFFFFFFF", true, -1},
    {"top bit", "0x80000000", true, INT_MIN},
    {"hexadecimal leading zeros", "0x000000010", true, 16},
    {"over 32 bits", "0x100000000", false, 0},
    {"0x alone", "0x", false, 0},
    {"signed hexadecimal", "-0x10", false, 0},
    {"hexadecimal junk", "0x1G", false, 0},
    {"Pascal hexadecimal", "$1F", false, 0},
    {"trailing junk", "12abc", false, 0},
    {"inner blank", "4 2", false, 0},
    {"decimal point", "1.5", false, 0},
    {"sign alone", "-", false, 0},
    {"other digits", "٤٢", false, 0},
    {"word", "yes", false, 0},
    {"empty", "", false, 0},
    {"no such key", nullptr, false, 0},
};

struct BoolCase
{
    const char *name;
    const char *text; // nullptr: no such key
    bool defaultValue;
    bool expected;
};

// The numeric rows take the default opposite to the expected result, so falling back to it would
// fail them. The word rows do the reverse: "yes" with a default of false must stay false, which
// shows that words are not understood as truth values.
const BoolCase BoolCases[] = {
    {"1", "1", false, true},
    {"0", "0", true, false},
    {"any non-zero", "-2", false, true},
    {"hexadecimal zero", "0x0", true, false},
    {"yes gives the default", "yes", false, false},
    {"true gives the default", "true", false, false},
    {"no gives the default", "no", true, true},
    {"empty gives the default", "", true, true},
    {"no such key", nullptr, true, true},
};

// Erase removes a whole section, Delete a key. The value travels through the test table as an int,
// since the column is declared so.
enum Op { Write, Erase, Delete };

struct WriteCase
{
    const char *name;
    const char *before; // nullptr: no file
    Op op;
    // For Erase the key and value below are nullptr, and for Delete the value is; they become null
    // QStrings that edit() does not use for that operation.
    const char *section;
    const char *key;
    const char *value;
    const char *after; // nullptr: still no file
};

// The expected text is compared byte for byte, so the rows also fix where lines go. A new key
// follows the last key of its section, ahead of blank lines and comments: z=3 lands directly after
// x=1, not next to "; about B". On a replacement the text up to the = stays and what follows is
// new, so "\tVOICE\t=\tmale" becomes "\tVOICE\t=female". Erasing a section takes its lines up to
// the next header, comments included.
const WriteCase WriteCases[] = {
    {"creates the file", nullptr, Write, "Alarm1", "Message", "Lunch", "[Alarm1]\nMessage=Lunch\n"},
    {"appends a section", "[Alarm1]\nTime=1\n", Write, "Alarm2", "Time", "2",
     "[Alarm1]\nTime=1\n[Alarm2]\nTime=2\n"},
    {"a new key follows the section's last key", "[A]\nx=1\n\n; about B\n[B]\ny=2\n", Write, "a", "z", "3",
     "[A]\nx=1\nz=3\n\n; about B\n[B]\ny=2\n"},
    {"a new key in a bare section follows its header", "[A]\n; note\n[B]\n", Write, "A", "k", "v",
     "[A]\nk=v\n; note\n[B]\n"},
    {"replaces in place, keeping every other line",
     "; tiktak\n\n[General]\n  Volume = 80  ; loud\nnot a key line\nSound=\"  chime  \"\n"
     "\tVOICE\t=\tmale\nTail=1\n[Alarm1]\nVoice=female\n",
     Write, "general", "Voice", "female",
     "; tiktak\n\n[General]\n  Volume = 80  ; loud\nnot a key line\nSound=\"  chime  \"\n"
     "\tVOICE\t=female\nTail=1\n[Alarm1]\nVoice=female\n"},
    {"replaces the first occurrence only", "[A]\nk=1\nk=2\n", Write, "A", "K", "3", "[A]\nk=3\nk=2\n"},
    {"writes into the first of repeated sections", "[A]\nx=1\n[A]\ny=2\n", Write, "A", "y", "3",
     "[A]\nx=1\ny=3\n[A]\ny=2\n"},
    {"ends a last line that had no newline", "[A]\nx=1", Write, "A", "y", "2", "[A]\nx=1\ny=2\n"},
    {"keeps a byte order mark", "\xEF\xBB\xBF[A]\nx=1\n", Write, "A", "x", "2", "\xEF\xBB\xBF[A]\nx=2\n"},
    {"erases every occurrence of a section", "; top\n[A]\nx=1\n; about A\n[B]\ny=2\n[a]\nz=3\n", Erase, "A",
     nullptr, nullptr, "; top\n[B]\ny=2\n"},
    {"erasing a missing section changes nothing", "[A]\nx=1\n", Erase, "B", nullptr, nullptr, "[A]\nx=1\n"},
    {"erasing without a file creates none", nullptr, Erase, "A", nullptr, nullptr, nullptr},
    {"deletes a key", "[A]\nx=1\ny=2\n[B]\nx=3\n", Delete, "A", "X", nullptr, "[A]\ny=2\n[B]\nx=3\n"},
    {"deletes a repeated key", "[A]\nx=1\nX=2\ny=3\n", Delete, "A", "x", nullptr, "[A]\ny=3\n"},
    {"deleting a missing key changes nothing", "[A]\nx=1\n", Delete, "A", "y", nullptr, "[A]\nx=1\n"},
    {"deleting without a file creates none", nullptr, Delete, "A", "x", nullptr, nullptr},
};

} // namespace

// Qt Test runs each private slot as a test, and a slot named with _data supplies the rows of the
// slot it is named after. One object serves the whole run, so m_temp and m_count are shared by the
// tests; they stay independent because each case asks for a new path.
class TestIniFile : public QObject
{
    Q_OBJECT

    QTemporaryDir m_temp;
    // Raised before use, so the first directory is "1". It must not be reset, or a later case
    // would find the files of an earlier one; modes() draws its directory name from the same
    // counter.
    int m_count = 0;

    // A path in a directory of its own, so that every case starts clean.
    QString freshPath(const QString &fileName = QStringLiteral("X.ini"))
    {
        // Creates the directory but not the file, so a test may start from a missing file, or put
        // a directory or a pipe in its place.
        const QString dir = m_temp.filePath(QString::number(++m_count));
        QDir().mkpath(dir);
        return dir + u'/' + fileName;
    }

    // A fresh file whose section [A] holds the key Value with the text, or no key for a null text.
    QString valueFile(const QByteArray &text)
    {
        const QString path = freshPath();
        // Null and empty differ here: a null text leaves the section without the key, while ""
        // writes the line "Value=", a key that exists with an empty value.
        writeBytes(path, text.isNull() ? "[A]\n" : "[A]\nValue=" + text + '\n');
        return path;
    }

    // Hidden and System entries are listed too, so a leftover temporary file shows even with a
    // leading dot, and so do pipes. QDir sorts by name by default, which lets callers compare
    // against a fixed list.
    static QStringList entriesOf(const QString &dir)
    {
        return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

private Q_SLOTS:
    void read_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        // Kept apart from the expected text because a key with an empty value exists: for
        // "Message=" the value is "" and found is true.
        QTest::addColumn<bool>("found");
        for (const ReadCase &c : ReadCases) {
            // QByteArray(nullptr) is a null array, which read() takes as the sign to create no
            // file. The Cyrillic names are UTF-8 in the source, hence fromUtf8.
            QTest::newRow(c.name) << QByteArray(c.file) << QString::fromUtf8(c.section)
                                  << QString::fromUtf8(c.key)
                                  << (c.expected ? QString::fromUtf8(c.expected) : Default)
                                  << (c.expected != nullptr);
        }
        // Longer values are cut to what a 2048-byte buffer held.
        QTest::newRow("value cut to 2047") << "[Alarm1]\nMessage=" + QByteArray(2100, 'x')
                                           << "Alarm1" << "Message" << QString(2047, u'x') << true;
    }

    void read()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        QFETCH(bool, found);
        const QString path = freshPath();
        if (!file.isNull())
            writeBytes(path, file);
        const IniFile ini(path);
        // No row holds the text "<default>" as a value, so getting it back proves that the lookup
        // fell through to the default.
        QCOMPARE(ini.ReadString(section, key, Default), expected);
        QCOMPARE(ini.ValueExists(section, key), found);
        // Reading must not create the file: it exists afterwards exactly when the row supplied
        // one.
        QCOMPARE(QFile::exists(path), !file.isNull());
    }

    void readInteger_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<int>("expected");
        for (const IntegerCase &c : IntegerCases)
            QTest::newRow(c.name) << QByteArray(c.text) << c.valid << c.expected;
    }

    // A refused text has to give back whichever default was passed: "1.5" is expected to read as
    // 77 and then as -77, while "42" reads as 42 both times.
    void readInteger()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, valid);
        QFETCH(int, expected);
        const IniFile ini(valueFile(text));
        // Two defaults, so that a number never passes for the default by chance.
        for (int defaultValue : {77, -77})
            QCOMPARE(ini.ReadInteger("A", "Value", defaultValue), valid ? expected : defaultValue);
    }

    void readBool_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("defaultValue");
        QTest::addColumn<bool>("expected");
        for (const BoolCase &c : BoolCases)
            QTest::newRow(c.name) << QByteArray(c.text) << c.defaultValue << c.expected;
    }

    void readBool()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, defaultValue);
        QFETCH(bool, expected);
        QCOMPARE(IniFile(valueFile(text)).ReadBool("A", "Value", defaultValue), expected);
    }

    void listing()
    {
        const QString path = freshPath();
        // The layout mixes what the listing has to sort out: a key ahead of any header, a
        // commented key, a repeated key, a section with only a comment, and a section repeated in
        // another spelling.
        writeBytes(path, "x=0\n[Alarm1]\nTime=1\n; Gone=1\nmessage=a\nTime=2\n[Empty]\n; only a note\n"
                         "[ALARM1]\nExtra=1\n[Alarm2]\n  Time = 3\n");
        const IniFile ini(path);
        QCOMPARE(ini.FileName(), path);
        // Each section appears once, in file order and in its first spelling, so [ALARM1] adds
        // nothing to the list.
        QCOMPARE(ini.ReadSections(), (QStringList{"Alarm1", "Empty", "Alarm2"}));
        // Keys come from the first matching section alone, so Extra is absent, and the repeated
        // Time is listed once. The names keep the spelling of the file.
        QCOMPARE(ini.ReadSection("alarm1"), (QStringList{"Time", "message"}));
        QCOMPARE(ini.ReadSection("Alarm2"), QStringList{"Time"});
        QCOMPARE(ini.ReadSection("Empty"), QStringList());
        QCOMPARE(ini.ReadSection("Alarm3"), QStringList());
        QVERIFY(ini.SectionExists("ALARM2"));
        // SectionExists asks for more than a header: Empty is listed by ReadSections but holds no
        // key, so it does not count as existing.
        QVERIFY(!ini.SectionExists("Empty"));
        QVERIFY(!ini.SectionExists("Alarm3"));
    }

    void edit_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<int>("op");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QByteArray>("after");
        for (const WriteCase &c : WriteCases) {
            // Builds one row from the current case. Text and name are parameters because the same
            // edit is added a second time with other line endings.
            const auto row = [&](const QByteArray &name, const QByteArray &before, const QByteArray &after) {
                QTest::newRow(name.constData()) << before << int(c.op) << QString::fromUtf8(c.section)
                                                << QString::fromUtf8(c.key) << QString::fromUtf8(c.value)
                                                << after;
            };
            row(c.name, c.before, c.after);
            // The same edit on a CRLF file must keep CRLF throughout.
            if (c.before) {
                // Turns each LF into CRLF, so the table must be written with LF alone. For the row
                // without a final newline, "[A]\nx=1" becomes "[A]\r\nx=1", and both the missing
                // ending and the new line must then get CRLF. Cases without a file have no line
                // endings to keep and are left out.
                const auto crlf = [](const char *s) { return QByteArray(s).replace("\n", "\r\n"); };
                row(QByteArray(c.name) + " (CRLF)", crlf(c.before), crlf(c.after));
            }
        }
    }

    void edit()
    {
        QFETCH(QByteArray, before);
        QFETCH(int, op);
        QFETCH(QString, section);
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QByteArray, after);
        const QString path = freshPath();
        if (!before.isNull())
            writeBytes(path, before);
        IniFile ini(path);
        switch (op) {
        case Write:
            ini.WriteString(section, key, value);
            // Read back through the same object, to show that its own content follows the write
            // and not just the file.
            QCOMPARE(ini.ReadString(section, key, Default), value);
            break;
        case Erase:
            ini.EraseSection(section);
            // ReadSections returns the spelling found in the file, so the check must ignore case:
            // erasing "A" must also have removed "[a]".
            QVERIFY(!ini.ReadSections().contains(section, Qt::CaseInsensitive));
            break;
        case Delete:
            ini.DeleteKey(section, key);
            QVERIFY(!ini.ValueExists(section, key));
            break;
        }
        // A null text in the table means that there must still be no file, so erasing or deleting
        // must not create an empty one.
        QCOMPARE(QFile::exists(path), !after.isNull());
        QCOMPARE(readBytes(path), after);
    }

    void typedWrites()
    {
        const QString path = freshPath();
        IniFile ini(path);
        ini.WriteInteger("A", "Neg", -42);
        ini.WriteBool("A", "On", true);
        ini.WriteBool("A", "Off", false);
        // Keys stand in the order they were written, and booleans are stored as 1 and 0, which
        // ReadBool understands as numbers.
        QCOMPARE(readBytes(path), QByteArray("[A]\nNeg=-42\nOn=1\nOff=0\n"));
        QCOMPARE(IniFile(path).ReadInteger("A", "Neg", 0), -42);
    }

    void roundTrip_data()
    {
        QTest::addColumn<QString>("value");
        // Differs from the value only in the last row. There each CR and each LF turns into one
        // blank, so the CRLF between "two" and "three" leaves two.
        QTest::addColumn<QString>("expected");
        // These are values that plain reading would alter: outer blanks and a matching pair of
        // quotes are stripped on reading, so the writer has to protect them. The others look like
        // a comment, a header or a further assignment and must still come back as values.
        for (const char *v : {"  Lunch  ", "\"quoted\"", "'x'", "a=b ; c", "", "Обед в 13:00", "\"", "'",
                              "\"a'", "\"x\" and \"y\"", " \"in\" ", "\t", ";like a comment",
                              "[like a section]"}) {
            QTest::newRow(v) << QString::fromUtf8(v) << QString::fromUtf8(v);
        }
        // A line cannot hold a line break.
        QTest::newRow("line breaks") << "one\ntwo\r\nthree" << "one two  three";
    }

    void roundTrip()
    {
        QFETCH(QString, value);
        QFETCH(QString, expected);
        const QString path = freshPath();
        IniFile ini(path);
        // Both ways of writing: a new key, then a replaced one.
        for (const QString &first : {QString(), QStringLiteral("other")}) {
            // The null entry goes first, while the file does not exist yet, so that the value
            // creates the key. In the second pass the key holds "other" when the value is written
            // and is replaced.
            if (!first.isNull())
                ini.WriteString("A", "Value", first);
            ini.WriteString("A", "Value", value);
            QCOMPARE(ini.ReadString("A", "Value", Default), expected);
            // A new object has to take the value from the file, so this fails if the text was
            // right in memory alone.
            QCOMPARE(IniFile(path).ReadString("A", "Value", Default), expected);
            // One header line and one key line: more would mean that a line break got into the
            // file or that the replacement added a second line.
            QCOMPARE(readBytes(path).count('\n'), 2);
        }
    }

    // A value as the reader gave it is written back exactly, carriage returns and all: read from a
    // file, written into another, and read back the same, whatever ends the lines.
    void writtenAsRead()
    {
        for (const QByteArray &ending : {QByteArray("\n"), QByteArray("\r\n")}) {
            const QString from = freshPath();
            // The values hold a carriage return inside, at the end and at both ends. Those at the
            // end are doubled because with LF endings the last one stands right before the newline
            // and looks like half of a CRLF; the other one must still belong to the value.
            writeBytes(from, "[A]" + ending + "Inside=7\r:30" + ending + "End=7\r\r" + ending + "Both=\r x \r\r" + ending);
            const IniFile read(from);
            const QString to = freshPath();
            IniFile written(to);
            for (const char *key : {"Inside", "End", "Both"}) {
                const QString value = read.ReadString("A", key, Default);
                // Makes sure that the case tests something: had the reader dropped the carriage
                // returns, the comparison below would pass without them.
                QVERIFY(value.contains(u'\r'));
                // WriteString would turn the carriage returns into blanks, as the "line breaks"
                // row of roundTrip shows, so this needs the call that keeps them.
                written.WriteStringAsRead("A", key, value);
                QCOMPARE(IniFile(to).ReadString("A", key, Default), value);
            }
        }
    }

    // A file from the Windows program, saved in the Windows Cyrillic code page.
    void windows1251()
    {
        const QString path = freshPath();
        // The bytes are not valid UTF-8, in which 0xC1 never occurs. The final 5 is written as
        // \x35 because a plain 5 after \xB9 would be taken as another digit of that escape.
        writeBytes(path, "[\xC1\xF3\xE4\xE8\xEB\xFC\xED\xE8\xEA]\r\n"
                         "Message=\xCE\xE1\xE5\xE4 \x97 \xA8\xEB\xEA\xE0 \xB9\x35\r\n");
        IniFile ini(path);
        QCOMPARE(ini.ReadSections(), QStringList{"Будильник"});
        QCOMPARE(ini.ReadString("будильник", "Message", Default), "Обед — Ёлка №5");
        // Rewritten as UTF-8, CRLF kept.
        ini.WriteString("Будильник", "Time", "12:00");
        // The old lines are converted along with the new one; a file with half its text in each
        // encoding could not be read back.
        QCOMPARE(readBytes(path), QByteArray("[Будильник]\r\nMessage=Обед — Ёлка №5\r\nTime=12:00\r\n"));
    }

    void noTemporaryFilesLeft()
    {
        const QString path = freshPath();
        IniFile ini(path);
        ini.WriteString("A", "x", "1");
        ini.WriteString("B", "y", "2");
        ini.WriteString("A", "x", "3");
        ini.DeleteKey("B", "y");
        ini.EraseSection("B");
        // Each kind of edit has rewritten the file by now, including an erased section, and the
        // directory must hold nothing but the result.
        QCOMPARE(entriesOf(QFileInfo(path).path()), QStringList{"X.ini"});
    }

    void readOnlyDirectory()
    {
        if (::geteuid() == 0)
            QSKIP("root writes into a read-only directory");
        const QString path = freshPath();
        const QString dir = QFileInfo(path).path();
        IniFile ini(path);
        // The file has to exist before the directory is locked, since the point is that its old
        // content survives.
        ini.WriteString("A", "x", "old");
        const QByteArray before = readBytes(path);
        // Without write permission on the directory no new file can be created beside the old one,
        // although the old file itself stays writable. A replacing write therefore has to fail
        // here.
        QVERIFY(QFile::setPermissions(dir, QFile::ReadOwner | QFile::ExeOwner));
        const QString failure = failureOf([&] { ini.WriteString("A", "x", "new"); });
        // Restored before the first check, because a failing QCOMPARE leaves the function at once,
        // and a locked directory would then stop QTemporaryDir from removing its files.
        QFile::setPermissions(dir, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QCOMPARE(failure, "Unable to write to X.ini");
        QCOMPARE(readBytes(path), before);
        // The object must not keep the edit that failed to reach the disk.
        QCOMPARE(ini.ReadString("A", "x", Default), "old");
        QCOMPARE(entriesOf(dir), QStringList{"X.ini"});
    }

    // Fails even for root: the directory cannot be created where a file stands.
    void parentIsAFile()
    {
        const QString plain = freshPath(QStringLiteral("plain"));
        writeBytes(plain, "data");
        IniFile ini(plain + QStringLiteral("/Alarms.ini"));
        QCOMPARE(failureOf([&] { ini.WriteString("A", "x", "new"); }), "Unable to write to Alarms.ini");
        QCOMPARE(ini.ReadString("A", "x", Default), Default);
        QCOMPARE(readBytes(plain), QByteArray("data"));
    }

    // A path that exists but cannot be read as a file reads as empty and is never overwritten.
    void unreadableFileIsKept()
    {
        // The path ends in X.ini and nothing stands there yet; the next line makes a directory of
        // that name.
        const QString dir = freshPath();
        QVERIFY(QDir().mkdir(dir));
        IniFile notAFile(dir);
        QCOMPARE(notAFile.ReadString("A", "x", Default), Default);
        QCOMPARE(failureOf([&] { notAFile.WriteString("A", "x", "new"); }), "Unable to write to X.ini");
        QVERIFY(QFileInfo(dir).isDir());

        // The checks above have already run at this point, so root misses only the part about
        // permissions.
        if (::geteuid() == 0)
            QSKIP("root reads a file without read permission");
        const QString path = freshPath();
        writeBytes(path, "[A]\nx=old\n");
        QVERIFY(QFile::setPermissions(path, QFile::WriteOwner));
        IniFile ini(path);
        QCOMPARE(ini.ReadString("A", "x", Default), Default);
        // Writes another key on purpose. Since the file read as empty, a write that went ahead
        // would produce a file with y alone and lose x=old.
        const QString failure = failureOf([&] { ini.WriteString("A", "y", "new"); });
        // Read permission has to be back before the bytes can be compared below, and before a
        // failed check can leave the function.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        QCOMPARE(failure, "Unable to write to X.ini");
        QCOMPARE(readBytes(path), QByteArray("[A]\nx=old\n"));
    }

    // What is not a plain file of a sensible size is neither read nor written over: a pipe (which
    // would block the reader), a link to an endless device, a file beyond the limit. Each reads
    // as empty at once, says why, and stays as it is.
    void notAPlainFile_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("a pipe") << "fifo" << "X.ini is not a plain file: it is not read, and not written over";
        QTest::newRow("a link to a device of zeros") << "zero" << "X.ini is not a plain file: it is not read, and not written over";
        QTest::newRow("beyond the limit") << "big" << "X.ini is larger than 4 MB: it is not read, and not written over";
    }

    void notAPlainFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        const QString path = freshPath();
        // The first 8 bytes are a valid section and key, followed by MaxSize semicolons, so the
        // file is 8 bytes over the limit. A reader that took just the beginning would find x=1 and
        // fail the test.
        const QByteArray big = "[A]\nx=1\n" + QByteArray(IniFile::MaxSize, ';');
        if (kind == "fifo")
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == "zero")
            QVERIFY(linkToZeros(path));
        else
            writeBytes(path, big);
        const bool link = QFileInfo(path).isSymLink();
        // Taken before IniFile touches the path. For the link this is the inode of the device,
        // since inodeOf follows links; the link itself is checked through isSymLink.
        const qint64 inode = inodeOf(path);
        QElapsedTimer timer;
        timer.start();
        IniFile ini(path);
        QCOMPARE(ini.ReadString("A", "x", Default), Default);
        // Covers both construction and reading, so neither may work through an endless or
        // oversized source first.
        QVERIFY(timer.elapsed() < 1000);
        QCOMPARE(ini.fault(), why);
        // The exception carries the short message alone; the reason is available from fault(),
        // checked just above.
        QCOMPARE(failureOf([&] { ini.WriteString("A", "x", "new"); }), "Unable to write to X.ini");
        QCOMPARE(QFileInfo(path).isSymLink(), link);
        QCOMPARE(inodeOf(path), inode);
        if (kind == "big")
            QCOMPARE(readBytes(path), big);
    }

    // What the writer writes, the reader takes: a file up to the limit reads, and a write that
    // would go beyond it fails and leaves the file as it was.
    void writtenWithinTheLimit()
    {
        const QString path = freshPath();
        // Each of these letters takes 2 bytes in UTF-8, so the value is 4000 bytes long. It still
        // reads back whole below, so the cut at 2047 does not count UTF-8 bytes.
        const QString value(2000, u'я');
        {
            IniFile ini(path);
            // With a batch the file is written once, at the commit, instead of once for each of
            // the many keys.
            IniFile::Batch batch(ini);
            // A line with a two-digit key takes 2 + 1 + 4000 + 1 = 4004 bytes; one digit makes it
            // 4003 and three make it 4005. The estimate is thus close enough to stop shortly
            // before the limit.
            for (int k = 0; 4004 * (k + 1) < IniFile::MaxSize; ++k)
                ini.WriteString("A", QString::number(k), value);
            batch.commit();
        }
        const QByteArray written = readBytes(path);
        // The file must end less than 8000 bytes below the limit, or the next write would still
        // fit: two values are 8000 bytes, and the key, the = and the newline come on top.
        QVERIFY(written.size() > IniFile::MaxSize - 8000);
        IniFile ini(path);
        QCOMPARE(ini.fault(), QString());
        QCOMPARE(ini.ReadString("A", "0", Default), value);
        QCOMPARE(failureOf([&] { ini.WriteString("A", "more", value + value); }),
                 "Unable to write to X.ini: it would be larger than 4 MB");
        QCOMPARE(readBytes(path), written);
        // The refused edit must be gone from memory as well as from the file.
        QCOMPARE(ini.ReadString("A", "more", Default), Default);
    }

    // A write that runs out of room (here the file size limit, which binds root too) leaves the old
    // file and the object's content as they were.
    void fullDiskChangesNothing()
    {
        const QString path = freshPath();
        IniFile ini(path);
        ini.WriteString("A", "x", "old");
        const QByteArray before = readBytes(path);

        QString failure;
        {
            // The limit is 1 MiB and the value below 2 MiB. That is still under the 4 MB that
            // IniFile accepts, so the failure comes from the file system and not from the size
            // check. The block ends the life of the limit before the results are examined.
            FileSizeLimit limit(1 << 20);
            QVERIFY(limit.active());
            failure = failureOf([&] { ini.WriteString("A", "x", QString(2 << 20, u'n')); });
        }

        QCOMPARE(failure, "Unable to write to X.ini");
        QCOMPARE(readBytes(path), before);
        QCOMPARE(ini.ReadString("A", "x", Default), "old");
        // The partly written replacement must have been removed after the failure.
        QCOMPARE(entriesOf(QFileInfo(path).path()), QStringList{"X.ini"});
    }

    // A batch's edits are seen by its own reads at once and reach the file in one rewrite at the
    // commit, not before.
    void batchWritesOnceAtCommit()
    {
        const QString path = freshPath();
        writeBytes(path, "[A]\nx=1\n");
        const qint64 inode = inodeOf(path);
        IniFile ini(path);
        IniFile::Batch batch(ini);
        ini.WriteString("A", "x", "2");
        ini.WriteString("B", "y", "3");
        ini.EraseSection("A");
        // Section A was erased one step earlier, so this creates it anew at the end of the file.
        // That is why the order below is B, A and why x is gone.
        ini.WriteInteger("A", "z", 4);
        ini.DeleteKey("B", "missing");
        QCOMPARE(ini.ReadString("B", "y", Default), "3");
        QCOMPARE(ini.ReadSections(), (QStringList{"B", "A"}));
        QCOMPARE(readBytes(path), QByteArray("[A]\nx=1\n"));
        QCOMPARE(inodeOf(path), inode);
        // A separate object reads the file and not the pending edits, so it must not see section B
        // yet.
        QCOMPARE(IniFile(path).ReadString("B", "y", Default), Default);

        batch.commit();
        QCOMPARE(readBytes(path), QByteArray("[B]\ny=3\n[A]\nz=4\n"));
        // A changed inode shows that the file was replaced by a new one and not rewritten in
        // place.
        QVERIFY(inodeOf(path) != inode);
        QCOMPARE(entriesOf(QFileInfo(path).path()), QStringList{"X.ini"});
        // After the batch each write goes to the file again.
        ini.WriteString("B", "y", "5");
        // The batch object is still alive here, so it is the commit, not its destruction, that
        // ends the collecting of edits.
        QCOMPARE(IniFile(path).ReadString("B", "y", Default), "5");
    }

    // Edits in a batch land as the same edits one by one do, and every read in between agrees:
    // lines inserted before, inside and after repeated and differently spelled sections, new
    // sections, and sections erased.
    void batchMatchesSingleEdits()
    {
        // Alarm1 occurs twice in different spellings, and its second copy holds a Message that
        // must stay hidden behind the first. The blank line and the comment show whether lines are
        // inserted at the right spot.
        const QByteArray start = "; head\n[Alarm1]\nMessage=a\n\n[alarm2]\nTime=1\n; tail of two\n"
                                 "[ALARM1]\nMessage=hidden\n[Global Options]\nAlarmCount=2\n";
        const QString single = freshPath();
        const QString batched = freshPath();
        writeBytes(single, start);
        writeBytes(batched, start);
        IniFile one(single);
        IniFile many(batched);
        // Includes names that are missing at the start and spellings that differ from the file, so
        // that lookups are compared for hits and misses alike.
        const QStringList sections{"Alarm1", "ALARM2", "Global Options", "Alarm3", "alarm4", "New"};
        const QStringList keys{"Message", "Time", "AlarmCount", "PlaySound"};
        int step = 0;
        // Compares what both objects report: the list of sections, the keys of each and the value
        // of each pair. A failing QCOMPARE returns from the lambda alone; the test is marked as
        // failed but goes on.
        const auto same = [&] {
            QCOMPARE(many.ReadSections(), one.ReadSections());
            for (const QString &section : sections) {
                QCOMPARE(many.ReadSection(section), one.ReadSection(section));
                for (const QString &key : keys)
                    QCOMPARE(many.ReadString(section, key, Default), one.ReadString(section, key, Default));
            }
        };
        // Applies one edit to both objects and compares them at once, so a difference shows at the
        // step that caused it and not just in the final bytes.
        const auto both = [&](const std::function<void(IniFile &)> &edit) {
            ++step;
            edit(one);
            edit(many);
            same();
        };
        {
            // Only the second object collects its edits; the first writes its file after each one
            // and so serves as the reference.
            IniFile::Batch batch(many);
            same();
            both([](IniFile &ini) { ini.WriteString("alarm1", "PlaySound", "1"); });
            both([](IniFile &ini) { ini.WriteString("Alarm2", "Message", "b"); });
            both([](IniFile &ini) { ini.WriteString("Alarm3", "Message", "c"); });
            both([](IniFile &ini) { ini.WriteString("ALARM1", "Time", "2"); });
            both([](IniFile &ini) { ini.WriteInteger("Global Options", "AlarmCount", 4); });
            both([](IniFile &ini) { ini.WriteString("alarm4", "Time", "3"); });
            // Also removes "; tail of two", which lies before the next header. The next edit then
            // has to create Alarm2 again at the end, although its old place was in the middle.
            both([](IniFile &ini) { ini.EraseSection("alarm2"); });
            both([](IniFile &ini) { ini.WriteString("Alarm2", "Time", "4"); });
            both([](IniFile &ini) { ini.DeleteKey("Alarm1", "Message"); });
            both([](IniFile &ini) { ini.WriteString("Alarm1", "Message", "d"); });
            both([](IniFile &ini) { ini.WriteString("New", "PlaySound", "0"); });
            batch.commit();
        }
        // Compared after the commit, when the batched file has been written for the first time
        // since the start.
        QCOMPARE(readBytes(batched), readBytes(single));
        // Guards against edits that were silently skipped: eleven calls of both stand above.
        QCOMPARE(step, 11);
    }

    // A batch left without commit (an error escaped it) drops its edits; one that changed nothing
    // does not touch the file.
    void batchDroppedOrUnchanged()
    {
        const QString path = freshPath();
        writeBytes(path, "[A]\nx=1\n");
        const qint64 inode = inodeOf(path);
        IniFile ini(path);
        {
            // The block ends without a commit, so the destructor has to throw the edits away and
            // bring back the content from before the batch.
            IniFile::Batch batch(ini);
            ini.WriteString("A", "x", "2");
            ini.WriteString("B", "y", "3");
        }
        QCOMPARE(ini.ReadString("A", "x", Default), "1");
        QCOMPARE(ini.ReadString("B", "y", Default), Default);
        {
            IniFile::Batch batch(ini);
            // Neither the key nor the section exists, so the commit finds nothing changed. The
            // same inode afterwards proves that no rewrite took place, which equal bytes alone
            // would not show.
            ini.DeleteKey("A", "missing");
            ini.EraseSection("B");
            batch.commit();
        }
        QCOMPARE(inodeOf(path), inode);
        QCOMPARE(readBytes(path), QByteArray("[A]\nx=1\n"));

        // Without a file, a dropped batch leaves none.
        const QString none = freshPath();
        IniFile fresh(none);
        {
            IniFile::Batch batch(fresh);
            fresh.WriteString("A", "x", "1");
        }
        QCOMPARE(fresh.ReadString("A", "x", Default), Default);
        QVERIFY(!QFile::exists(none));
    }

    // A commit that runs out of room throws the usual error, leaves the old file and drops the
    // batch's edits.
    void batchFailedCommit()
    {
        const QString path = freshPath();
        writeBytes(path, "[A]\nx=old\n");
        IniFile ini(path);
        QString failure;
        {
            FileSizeLimit limit(1 << 20);
            QVERIFY(limit.active());
            // Created after the limit and therefore destroyed before it, so the clean-up of the
            // failed batch runs while writing is still restricted.
            IniFile::Batch batch(ini);
            ini.WriteString("A", "x", "new");
            // This value of 2 MiB is what breaks the 1 MiB limit; the small edit before it would
            // have fitted.
            ini.WriteString("B", "big", QString(2 << 20, u'n'));
            failure = failureOf([&] { batch.commit(); });
        }
        QCOMPARE(failure, "Unable to write to X.ini");
        QCOMPARE(readBytes(path), QByteArray("[A]\nx=old\n"));
        // The batch succeeds or fails as a whole: the harmless change to x is dropped together
        // with the one that was too big.
        QCOMPARE(ini.ReadString("A", "x", Default), "old");
        QCOMPARE(ini.ReadString("B", "big", Default), Default);
        QCOMPARE(entriesOf(QFileInfo(path).path()), QStringList{"X.ini"});
    }

    void modes()
    {
        // The configuration directory and its missing parents are made private on the first write.
        const QString xdg = m_temp.filePath(QStringLiteral("xdg-%1").arg(++m_count));
        // Has to be in place before ConfigDir::filePath is called on the next line, or the test
        // would work in the user's real configuration directory.
        EnvVar env("XDG_CONFIG_HOME", QFile::encodeName(xdg));
        IniFile ini(ConfigDir::filePath(QStringLiteral("lum_Clock.INI")));
        // The result does not matter; the call is there to show that reading creates no directory.
        ini.ReadString("General", "Volume", Default);
        QVERIFY(!QFileInfo::exists(xdg));
        ini.WriteString("General", "Volume", "80");
        // This is the missing parent; the program's own directory below it is checked next. Both
        // must be closed to other users.
        QCOMPARE(modeOf(xdg), 0700);
        QCOMPARE(modeOf(ConfigDir::path()), 0700);
        QCOMPARE(modeOf(ini.FileName()), 0600);

        // An existing file keeps its mode.
        QVERIFY(::chmod(QFile::encodeName(ini.FileName()).constData(), 0640) == 0);
        ini.WriteString("General", "Volume", "90");
        // The file has been replaced by a new one, so the old mode must be carried over; a return
        // to 0600 would mean that it was lost.
        QCOMPARE(modeOf(ini.FileName()), 0640);
    }

    void symbolicLinkIsKept()
    {
        const QString real = freshPath();
        writeBytes(real, "[A]\nx=1\n");
        const QString link = QFileInfo(real).path() + QStringLiteral("/link.ini");
        QVERIFY(QFile::link(real, link));
        // Renaming a new file onto the link's own path would turn the link into a plain file and
        // leave the real one behind with its old text. The write has to go to the target instead.
        IniFile(link).WriteString("A", "y", "2");
        QVERIFY(QFileInfo(link).isSymLink());
        QCOMPARE(readBytes(real), QByteArray("[A]\nx=1\ny=2\n"));
    }

    // A link to what is not a plain file (a pipe, a device) is not replaced through: the write
    // fails, and the pipe stays a pipe.
    void atomicWriteReplacesOnlyPlainFiles()
    {
        const QString pipe = freshPath(QStringLiteral("pipe"));
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        const QString link = QFileInfo(pipe).path() + QStringLiteral("/link.ini");
        QVERIFY(QFile::link(pipe, link));
        // AtomicFile reports failure through its return value, not by throwing as IniFile does.
        // The link and the pipe itself are both tried, as a check of the link alone would miss the
        // direct path.
        QVERIFY(!AtomicFile::write(link, "[A]\nx=1\n"));
        QVERIFY(!AtomicFile::write(pipe, "[A]\nx=1\n"));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(pipe).constData(), &st), 0);
        QVERIFY(S_ISFIFO(st.st_mode));
        QVERIFY(QFileInfo(link).isSymLink());
        // Shows too that the refused writes left no temporary file beside the pipe.
        QCOMPARE(entriesOf(QFileInfo(pipe).path()), (QStringList{"link.ini", "pipe"}));
    }

    // Two objects on one file see each other's writes and lose none of them.
    void twoObjectsOnOneFile()
    {
        const QString path = freshPath();
        IniFile a(path);
        // Created before the first write, so if it relied on what it saw now, its own write would
        // drop x=1.
        IniFile b(path);
        a.WriteString("A", "x", "1");
        b.WriteString("A", "y", "2");
        // The first object already holds content of its own and has to notice that the file has
        // changed since.
        QCOMPARE(a.ReadString("A", "y", Default), "2");
        a.WriteString("A", "x", "3");
        QCOMPARE(b.ReadString("A", "x", Default), "3");
        QCOMPARE(readBytes(path), QByteArray("[A]\nx=3\ny=2\n"));
    }

    void configDir_data()
    {
        QTest::addColumn<QByteArray>("xdg");
        QTest::addColumn<QString>("expected"); // "~" stands for $HOME
        // An absolute path is taken as the base with the program's directory added, and a trailing
        // slash must not produce a double one. Anything else, whether unset, empty or relative,
        // falls back to the home directory.
        QTest::newRow("set") << QByteArray("/cfg/x") << "/cfg/x/tiktak";
        QTest::newRow("trailing slash") << QByteArray("/cfg/x/") << "/cfg/x/tiktak";
        QTest::newRow("unset") << QByteArray() << "~/.config/tiktak";
        QTest::newRow("empty") << QByteArray("") << "~/.config/tiktak";
        QTest::newRow("relative is ignored") << QByteArray("cfg") << "~/.config/tiktak";
    }

    void configDir()
    {
        QFETCH(QByteArray, xdg);
        QFETCH(QString, expected);
        // Just a name that is not created, so the last check can tell whether asking for a path
        // makes directories.
        const QString home = m_temp.filePath(QStringLiteral("home"));
        // Both variables are set before the path is asked for and go back to their old values at
        // the end of each row, even when a check fails and returns early.
        EnvVar homeVar("HOME", QFile::encodeName(home));
        EnvVar xdgVar("XDG_CONFIG_HOME", xdg);
        expected.replace(u'~', home);
        QCOMPARE(ConfigDir::path(), expected);
        QCOMPARE(ConfigDir::filePath("Alarms.ini"), expected + QStringLiteral("/Alarms.ini"));
        QVERIFY(!QFileInfo::exists(home));
    }
};

// Supplies a main without a graphical application, so the test needs no display. The moc file
// after it is needed because a class with Q_OBJECT is defined in a source file and not in a
// header.
QTEST_GUILESS_MAIN(TestIniFile)
#include "tst_inifile.moc"
