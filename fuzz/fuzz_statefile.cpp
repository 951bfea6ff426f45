// libFuzzer target: arbitrary bytes as the reminders' state file, and what the program writes of
// what it read (the moment and the reminders put off) must read back as that.
#include "schedule/ReminderState.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    const ReminderState::Content read = ReminderState::parseContent(content);
    if (ReminderState::parse(content) != read.handledUpTo)
        std::abort();
    const std::optional<QDateTime> &moment = read.handledUpTo;
    if (moment && (!moment->isValid() || moment->timeSpec() != Qt::UTC || size > size_t(ReminderState::MaxSize)))
        std::abort();
    for (const ReminderState::Snoozed &s : read.snoozed) {
        if (!s.due.isValid() || s.due.timeSpec() != Qt::UTC || !s.snoozedAt.isValid() || s.snoozedAt.timeSpec() != Qt::UTC)
            std::abort();
    }
    qsizetype leftOut = 0;
    const QByteArray written = ReminderState::format(moment.value_or(QDateTime()), read.snoozed, &leftOut);
    // What the clock writes stays within what it reads, and reads whole: all but what was left
    // out to keep it so.
    if (written.size() > ReminderState::MaxSize || leftOut < 0 || leftOut > read.snoozed.size())
        std::abort();
    const ReminderState::Content back = ReminderState::parseContent(written);
    if (!back.fault.isEmpty() || back.handledUpTo != read.handledUpTo
        || back.snoozed.size() + leftOut != read.snoozed.size() || (leftOut == 0 && back.snoozed != read.snoozed))
        std::abort();
    return 0;
}
