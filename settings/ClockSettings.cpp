#include "settings/ClockSettings.h"

#include "platform/ConfigDir.h"
#include "platform/IniFile.h"

#include <algorithm>
#include <exception>
#include <iterator>
#include <utility>

namespace {

bool offered(int minutes)
{
    return std::find(std::begin(ClockSettings::SnoozeChoices), std::end(ClockSettings::SnoozeChoices), minutes)
        != std::end(ClockSettings::SnoozeChoices);
}

const QString VoiceSection = QStringLiteral("Voice");
const QString OwnVoiceKey = QStringLiteral("OwnWithScreenReader");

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
}

void ClockSettings::load(const QPoint &defaultPosition)
{
    m_writeTimer.stop();
    const IniFile ini(filePath());
    Values &v = m_values;
    v.position = QPoint(ini.ReadInteger(QStringLiteral("Posit_Form"), QStringLiteral("left"), defaultPosition.x()),
                        ini.ReadInteger(QStringLiteral("Posit_Form"), QStringLiteral("Top"), defaultPosition.y()));
    v.everyHour = ini.ReadBool(QStringLiteral("Check_alarm"), QStringLiteral("1_"), true);
    v.every15 = ini.ReadBool(QStringLiteral("Check_alarm"), QStringLiteral("15_"), true);
    v.every30 = ini.ReadBool(QStringLiteral("Check_alarm"), QStringLiteral("30_"), true);
    v.digital = ini.ReadBool(QStringLiteral("Check_digital"), QStringLiteral("digital"), true);
    v.analog = ini.ReadBool(QStringLiteral("Check_digital"), QStringLiteral("analog"), false);
    const int minutes = ini.ReadInteger(QStringLiteral("Snooze"), QStringLiteral("Minutes"), v.snoozeMinutes);
    if (offered(minutes))
        v.snoozeMinutes = minutes;
    m_snoozeMinutesInFile = v.snoozeMinutes;
    v.quietHours = QuietHours::read(ini);
    m_quietHoursInFile = v.quietHours;
    v.ownVoiceWithScreenReader = ini.ReadBool(VoiceSection, OwnVoiceKey, false);
    m_ownVoiceInFile = v.ownVoiceWithScreenReader;
    m_loaded = true;
    m_dirty = false;
    m_failed = false;
    // Both faces set: the analog one is taken, as the menu's group takes it, and the file gets
    // what the menu shows.
    if (v.digital && v.analog) {
        v.digital = false;
        keepChange();
    }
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
    if (!m_loaded)
        return;
    try {
        write();
    } catch (...) {
        // nothing to be done about it at exit
    }
    m_loaded = false;
}

void ClockSettings::write()
{
    IniFile ini(filePath());
    IniFile::Batch batch(ini); // one rewrite of the file, not one per key
    ini.WriteInteger(QStringLiteral("Posit_Form"), QStringLiteral("left"), m_values.position.x());
    ini.WriteInteger(QStringLiteral("Posit_Form"), QStringLiteral("Top"), m_values.position.y());
    ini.WriteBool(QStringLiteral("Check_alarm"), QStringLiteral("1_"), m_values.everyHour);
    ini.WriteBool(QStringLiteral("Check_alarm"), QStringLiteral("15_"), m_values.every15);
    ini.WriteBool(QStringLiteral("Check_alarm"), QStringLiteral("30_"), m_values.every30);
    ini.WriteBool(QStringLiteral("Check_digital"), QStringLiteral("analog"), m_values.analog);
    ini.WriteBool(QStringLiteral("Check_digital"), QStringLiteral("digital"), m_values.digital);
    // Only once another length was chosen: the file is left as it was otherwise.
    const bool snooze = m_values.snoozeMinutes != m_snoozeMinutesInFile;
    if (snooze)
        ini.WriteInteger(QStringLiteral("Snooze"), QStringLiteral("Minutes"), m_values.snoozeMinutes);
    // A section of its own, which earlier versions pass over; written only once changed, so
    // that a file without it stays as it was.
    const bool quiet = m_values.quietHours != m_quietHoursInFile;
    if (quiet)
        m_values.quietHours.write(ini);
    // The same for the voice's section.
    const bool voice = m_values.ownVoiceWithScreenReader != m_ownVoiceInFile;
    if (voice)
        ini.WriteBool(VoiceSection, OwnVoiceKey, m_values.ownVoiceWithScreenReader);
    batch.commit();
    m_dirty = false;
    if (snooze)
        m_snoozeMinutesInFile = m_values.snoozeMinutes;
    if (quiet)
        m_quietHoursInFile = m_values.quietHours;
    if (voice)
        m_ownVoiceInFile = m_values.ownVoiceWithScreenReader;
}
