// libFuzzer target: arbitrary bytes as an INI file, read every way the program reads one, and a
// write that must read back as written.
#include "platform/IniFile.h"
#include "platform/PlatformError.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>

namespace {

const QString &fileName()
{
    static QTemporaryDir dir;
    static const QString name = dir.filePath(QStringLiteral("fuzz.ini"));
    return name;
}

// A name WriteString accepts and reads back under the same name.
bool plainName(const QString &name)
{
    return !name.isEmpty() && name == name.trimmed() && !name.contains(QLatin1Char('='))
        && !name.contains(QLatin1Char(']')) && !name.contains(QLatin1Char('\r'))
        && !name.contains(QLatin1Char('\n')) && !name.startsWith(QLatin1Char(';'))
        && !name.startsWith(QLatin1Char('['));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString &name = fileName();
    {
        QFile file(name);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
            std::abort();
        file.write(reinterpret_cast<const char *>(data), qint64(size));
    }

    IniFile ini(name);
    QString section = QStringLiteral("Fuzz");
    QString key = QStringLiteral("Value");
    for (const QString &s : ini.ReadSections()) {
        const QStringList keys = ini.ReadSection(s);
        if (ini.SectionExists(s) != !keys.isEmpty())
            std::abort();
        for (const QString &k : keys) {
            if (!ini.ValueExists(s, k))
                std::abort();
            const QString value = ini.ReadString(s, k, QString());
            if (value.size() > 2047)
                std::abort();
            const int number = ini.ReadInteger(s, k, 12345);
            const bool flag = ini.ReadBool(s, k, false);
            // A value that reads as a number gives the same number whatever the default.
            if (number != 12345 && ini.ReadInteger(s, k, -12345) != number)
                std::abort();
            if (number != 12345 && flag != (number != 0))
                std::abort();
            if (plainName(s) && plainName(k)) {
                section = s;
                key = k;
            }
        }
    }

    // A plain value: the first line of the input, short, cut on whole characters.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString value = text.section(QLatin1Char('\n'), 0, 0).left(100);
    value.replace(QLatin1Char('\r'), QLatin1Char(' '));
    if (!value.isEmpty() && value.back().isHighSurrogate())
        value.chop(1);
    try {
        ini.WriteString(section, key, value);
    } catch (const PlatformError &) {
        std::abort(); // the folder is writable: nothing may stop the write
    }
    if (ini.ReadString(section, key, QStringLiteral("<none>")) != value)
        std::abort();
    // And a second reader of the file sees the same.
    if (IniFile(name).ReadString(section, key, QStringLiteral("<none>")) != value)
        std::abort();
    // Any text, line breaks and length as given: it reads back as storedForm says, which is what
    // the alarm editor and the schedule hold.
    ini.WriteString(section, key, text);
    if (IniFile(name).ReadString(section, key, QStringLiteral("<none>")) != IniFile::storedForm(text))
        std::abort();
    return 0;
}
