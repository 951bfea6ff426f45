// libFuzzer target: arbitrary bytes as the reminders' state file, and what the program writes of
// a moment it read must read back as that moment.
#include "alarms/ReminderState.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const std::optional<QDateTime> moment = ReminderState::parse(content);
    if (!moment)
        return 0;
    if (!moment->isValid() || moment->timeSpec() != Qt::UTC || size > size_t(ReminderState::MaxSize))
        std::abort();
    const QByteArray written = ReminderState::format(*moment);
    const std::optional<QDateTime> back = ReminderState::parse(written);
    if (!back || *back != *moment)
        std::abort();
    return 0;
}
