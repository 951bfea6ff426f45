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
    m_position = QPoint(ini.ReadInteger(QStringLiteral("Posit_Form"), QStringLiteral("left"), defaultPosition.x()),
                        ini.ReadInteger(QStringLiteral("Posit_Form"), QStringLiteral("Top"), defaultPosition.y()));
    m_everyHour = ini.ReadBool(QStringLiteral("Check_alarm"), QStringLiteral("1_"), true);
    m_every15 = ini.ReadBool(QStringLiteral("Check_alarm"), QStringLiteral("15_"), true);
    m_every30 = ini.ReadBool(QStringLiteral("Check_alarm"), QStringLiteral("30_"), true);
    m_digital = ini.ReadBool(QStringLiteral("Check_digital"), QStringLiteral("digital"), true);
    m_analog = ini.ReadBool(QStringLiteral("Check_digital"), QStringLiteral("analog"), false);
    const int minutes = ini.ReadInteger(QStringLiteral("Snooze"), QStringLiteral("Minutes"), m_snoozeMinutes);
    if (offered(minutes))
        m_snoozeMinutes = minutes;
    m_snoozeMinutesInFile = m_snoozeMinutes;
    m_quietHours = QuietHours::read(ini);
    m_quietHoursInFile = m_quietHours;
    m_loaded = true;
    m_dirty = false;
    m_failed = false;
}

void ClockSettings::setSnoozeMinutes(int minutes)
{
    if (offered(minutes))
        change(m_snoozeMinutes, minutes);
}

void ClockSettings::changed()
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
    ini.WriteInteger(QStringLiteral("Posit_Form"), QStringLiteral("left"), m_position.x());
    ini.WriteInteger(QStringLiteral("Posit_Form"), QStringLiteral("Top"), m_position.y());
    ini.WriteBool(QStringLiteral("Check_alarm"), QStringLiteral("1_"), m_everyHour);
    ini.WriteBool(QStringLiteral("Check_alarm"), QStringLiteral("15_"), m_every15);
    ini.WriteBool(QStringLiteral("Check_alarm"), QStringLiteral("30_"), m_every30);
    ini.WriteBool(QStringLiteral("Check_digital"), QStringLiteral("analog"), m_analog);
    ini.WriteBool(QStringLiteral("Check_digital"), QStringLiteral("digital"), m_digital);
    // Only once another length was chosen: the file is left as it was otherwise.
    const bool snooze = m_snoozeMinutes != m_snoozeMinutesInFile;
    if (snooze)
        ini.WriteInteger(QStringLiteral("Snooze"), QStringLiteral("Minutes"), m_snoozeMinutes);
    // A section of its own, which earlier versions pass over; written only once changed, so
    // that a file without it stays as it was.
    const bool quiet = m_quietHours != m_quietHoursInFile;
    if (quiet)
        m_quietHours.write(ini);
    batch.commit();
    m_dirty = false;
    if (snooze)
        m_snoozeMinutesInFile = m_snoozeMinutes;
    if (quiet)
        m_quietHoursInFile = m_quietHours;
}
