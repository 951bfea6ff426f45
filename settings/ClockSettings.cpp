#include "settings/ClockSettings.h"

#include "platform/ConfigDir.h"
#include "platform/IniFile.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <exception>
#include <iterator>
#include <tuple>
#include <utility>

namespace {

bool offered(int minutes)
{
    return std::find(std::begin(ClockSettings::SnoozeChoices), std::end(ClockSettings::SnoozeChoices), minutes)
        != std::end(ClockSettings::SnoozeChoices);
}

const QString VoiceSection = QStringLiteral("Voice");
const QString OwnVoiceKey = QStringLiteral("OwnWithScreenReader");
// How long the file must stay unchanged before it is read again.
constexpr int SettleMs = 200;

QString filePath()
{
    return ConfigDir::filePath(QString::fromLatin1(ClockSettings::FileName));
}

} // namespace

ClockSettings &ClockSettings::instance()
{
    static ClockSettings *settings = new ClockSettings;
    return *settings;
}

ClockSettings::ClockSettings()
{
    m_writeTimer.setSingleShot(true);
    m_writeTimer.setInterval(WriteDelayMs);
    connect(&m_writeTimer, &QTimer::timeout, this, &ClockSettings::writeNow);
    m_settle.setSingleShot(true);
    m_settle.setInterval(SettleMs);
    connect(&m_settle, &QTimer::timeout, this, &ClockSettings::follow);
    const auto onWatcherNotice = [this] {
        watch(); // a file replaced by a rename is a new file to watch
        m_settle.start();
    };
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, onWatcherNotice);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, onWatcherNotice);
}

void ClockSettings::load(const QPoint &defaultPosition)
{
    m_writeTimer.stop();
    m_defaultPosition = defaultPosition;
    const IniFile ini(filePath());
    m_stamp = ini.stamp();
    m_readFault = ini.fault();
    m_inFile = readFrom(ini);
    Values &v = m_values;
    v.position = m_inFile.position;
    v.everyHour = m_inFile.everyHour;
    v.every15 = m_inFile.every15;
    v.every30 = m_inFile.every30;
    // Both faces set: the analog one is taken, as the menu's group takes it, and the file gets
    // what the menu shows.
    v.digital = m_inFile.digital && !m_inFile.analog;
    v.analog = m_inFile.analog;
    v.snoozeMinutes = m_inFile.snoozeMinutes;
    v.quietHours = m_inFile.quietHours;
    v.ownVoiceWithScreenReader = m_inFile.ownVoiceWithScreenReader;
    m_loaded = true;
    m_dirty = false;
    m_failed = false;
    watch();
    if (v.digital != m_inFile.digital)
        keepChange();
    Q_EMIT changed();
    if (!m_readFault.isEmpty())
        Q_EMIT readFailed(m_readFault);
}

ClockSettings::Values ClockSettings::readFrom(const IniFile &ini) const
{
    Values v;
    v.position = QPoint(ini.ReadInteger(QStringLiteral("Posit_Form"), QStringLiteral("left"), m_defaultPosition.x()),
                        ini.ReadInteger(QStringLiteral("Posit_Form"), QStringLiteral("Top"), m_defaultPosition.y()));
    v.everyHour = ini.ReadBool(QStringLiteral("Check_alarm"), QStringLiteral("1_"), true);
    v.every15 = ini.ReadBool(QStringLiteral("Check_alarm"), QStringLiteral("15_"), true);
    v.every30 = ini.ReadBool(QStringLiteral("Check_alarm"), QStringLiteral("30_"), true);
    v.digital = ini.ReadBool(QStringLiteral("Check_digital"), QStringLiteral("digital"), true);
    v.analog = ini.ReadBool(QStringLiteral("Check_digital"), QStringLiteral("analog"), false);
    const int minutes = ini.ReadInteger(QStringLiteral("Snooze"), QStringLiteral("Minutes"), v.snoozeMinutes);
    if (offered(minutes))
        v.snoozeMinutes = minutes;
    v.quietHours = QuietHours::read(ini);
    v.ownVoiceWithScreenReader = ini.ReadBool(VoiceSection, OwnVoiceKey, false);
    return v;
}

bool ClockSettings::take(const Values &file)
{
    Values &v = m_values;
    const Values &was = m_inFile;
    bool taken = false;
    const auto follow = [&taken](auto &value, const auto &before, const auto &now) {
        if (value == before && value != now) {
            value = now;
            taken = true;
        }
    };
    follow(v.position, was.position, file.position);
    follow(v.everyHour, was.everyHour, file.everyHour);
    follow(v.every15, was.every15, file.every15);
    follow(v.every30, was.every30, file.every30);
    // The face as the menu shows it: both keys set is the analog one.
    const auto face = [](const Values &values) {
        return std::pair(values.digital && !values.analog, values.analog);
    };
    if (face(v) == face(was) && face(v) != face(file)) {
        std::tie(v.digital, v.analog) = face(file);
        taken = true;
    }
    follow(v.snoozeMinutes, was.snoozeMinutes, file.snoozeMinutes);
    follow(v.quietHours, was.quietHours, file.quietHours);
    follow(v.ownVoiceWithScreenReader, was.ownVoiceWithScreenReader, file.ownVoiceWithScreenReader);
    m_inFile = file;
    return taken;
}

void ClockSettings::watch()
{
    // The folder tells of files created, removed and renamed in it; the file itself of writes in
    // place. A watch stays with the file it was put on, which a rename may have replaced.
    const QFileInfo file(filePath());
    if (!m_watcher.directories().contains(file.absolutePath()) && file.absoluteDir().exists())
        m_watcher.addPath(file.absolutePath());
    m_watcher.removePath(file.absoluteFilePath());
    if (file.exists())
        m_watcher.addPath(file.absoluteFilePath());
}

void ClockSettings::follow()
{
    if (!m_loaded || IniFile::stampOf(filePath()) == m_stamp)
        return;
    const IniFile ini(filePath());
    m_stamp = ini.stamp();
    const QString fault = ini.fault();
    if (!fault.isEmpty()) {
        // Kept as they are, and nothing is written over it.
        if (std::exchange(m_readFault, fault) != fault)
            Q_EMIT readFailed(fault);
        return;
    }
    m_readFault.clear();
    if (take(readFrom(ini)))
        Q_EMIT changed();
}

void ClockSettings::restoreDefaults()
{
    m_values = Values();
    Q_EMIT changed();
}

void ClockSettings::setFace(bool digital, bool analog)
{
    if (digital && analog)
        digital = false;
    if (digital == m_values.digital && analog == m_values.analog)
        return;
    m_values.digital = digital;
    m_values.analog = analog;
    keepChange();
    Q_EMIT changed();
}

void ClockSettings::chooseFace(bool analog)
{
    const bool changes = m_values.digital == analog || m_values.analog != analog;
    m_values.digital = !analog;
    m_values.analog = analog;
    // The face is shown before anything else hears of the change.
    Q_EMIT faceChosen();
    if (changes) {
        keepChange();
        Q_EMIT changed();
    }
}

void ClockSettings::setSnoozeMinutes(int minutes)
{
    if (offered(minutes))
        change(m_values.snoozeMinutes, minutes);
}

void ClockSettings::keepChange()
{
    if (!m_loaded)
        return;
    m_dirty = true;
    // Not restarted by each change: a window dragged for a long time is still kept.
    if (!m_writeTimer.isActive())
        m_writeTimer.start();
}

void ClockSettings::writeNow()
{
    m_writeTimer.stop();
    if (!m_loaded || !m_dirty)
        return;
    try {
        write();
    } catch (const std::exception &e) {
        // Left to the next change or the exit, which try again.
        if (!std::exchange(m_failed, true))
            Q_EMIT writeFailed(QString::fromUtf8(e.what()));
    }
}

void ClockSettings::close()
{
    m_writeTimer.stop();
    m_settle.stop();
    if (!m_loaded)
        return;
    try {
        write();
    } catch (...) {
        // nothing to be done about it at exit
    }
    m_loaded = false;
    if (!m_watcher.files().isEmpty())
        m_watcher.removePaths(m_watcher.files());
    if (!m_watcher.directories().isEmpty())
        m_watcher.removePaths(m_watcher.directories());
}

void ClockSettings::write()
{
    // A hand edit not taken yet is taken first, and not undone.
    follow();
    if (!m_readFault.isEmpty()) {
        m_dirty = false;
        return;
    }
    IniFile ini(filePath());
    IniFile::Batch batch(ini); // one rewrite of the file, not one per key
    const Values &v = m_values;
    Values written = m_inFile;
    // A key is written when the clock changed its value, and the keys it always writes also
    // when the file lacks them; the rest of the file stays as the hand left it.
    const auto put = [&](const char *section, const char *key, bool changed, const QString &value) {
        const QString s = QString::fromLatin1(section), k = QString::fromLatin1(key);
        if (changed || !ini.ValueExists(s, k))
            ini.WriteString(s, k, value);
    };
    const auto flag = [](bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); };
    const bool moved = v.position != m_inFile.position;
    put("Posit_Form", "left", moved, QString::number(v.position.x()));
    put("Posit_Form", "Top", moved, QString::number(v.position.y()));
    put("Check_alarm", "1_", v.everyHour != m_inFile.everyHour, flag(v.everyHour));
    put("Check_alarm", "15_", v.every15 != m_inFile.every15, flag(v.every15));
    put("Check_alarm", "30_", v.every30 != m_inFile.every30, flag(v.every30));
    const bool face = v.digital != m_inFile.digital || v.analog != m_inFile.analog;
    put("Check_digital", "analog", face, flag(v.analog));
    put("Check_digital", "digital", face, flag(v.digital));
    written.position = v.position;
    written.everyHour = v.everyHour;
    written.every15 = v.every15;
    written.every30 = v.every30;
    written.digital = v.digital;
    written.analog = v.analog;
    // Only once another length was chosen: the file is left as it was otherwise.
    if (v.snoozeMinutes != m_inFile.snoozeMinutes) {
        ini.WriteInteger(QStringLiteral("Snooze"), QStringLiteral("Minutes"), v.snoozeMinutes);
        written.snoozeMinutes = v.snoozeMinutes;
    }
    // A section of its own, which earlier versions pass over; written only once changed, so
    // that a file without it stays as it was.
    if (v.quietHours != m_inFile.quietHours) {
        v.quietHours.write(ini);
        written.quietHours = v.quietHours;
    }
    // The same for the voice's section.
    if (v.ownVoiceWithScreenReader != m_inFile.ownVoiceWithScreenReader) {
        ini.WriteBool(VoiceSection, OwnVoiceKey, v.ownVoiceWithScreenReader);
        written.ownVoiceWithScreenReader = v.ownVoiceWithScreenReader;
    }
    batch.commit();
    m_dirty = false;
    m_inFile = written;
    m_stamp = ini.stamp();
    watch(); // the folder may be new, and the file is
}
