// libFuzzer target: arbitrary text as a time and as a date, and what the program writes of a
// converted value must convert back to it.
#include "platform/DateText.h"
#include "platform/PlatformError.h"
#include "platform/TimeSource.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Two-digit years are taken within 50 years of today: a fixed today keeps runs repeatable.
    TimeSource::set([] { return QDateTime(QDate(2026, 12, 13), QTime(13, 45, 10)); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));

    bool isTime = false;
    TDateTime time;
    try {
        time = DateText::StrToTime(text);
        isTime = true;
    } catch (const PlatformError &) {
    }
    if (isTime) {
        if (time.day != 0 || time.msecs < 0 || time.msecs >= 86400000)
            std::abort();
        const QString written = DateText::formatTime(time);
        TDateTime back;
        try {
            back = DateText::StrToTime(written);
        } catch (const PlatformError &) {
            std::abort();
        }
        if (back.hour() != time.hour() || back.minute() != time.minute())
            std::abort();
    }

    bool isDate = false;
    TDateTime date;
    try {
        date = DateText::StrToDate(text);
        isDate = true;
    } catch (const PlatformError &) {
    }
    if (isDate) {
        if (date.msecs != 0 || !date.date().isValid())
            std::abort();
        const QString written = DateText::shortDate(date.date());
        TDateTime back;
        try {
            back = DateText::StrToDate(written);
        } catch (const PlatformError &) {
            std::abort();
        }
        if (back.day != date.day)
            std::abort();
    }
    return 0;
}
