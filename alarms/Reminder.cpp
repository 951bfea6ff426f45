/*
 * Keeps one process-wide handler, created on first use, which setHandler() replaces and show()
 * calls.
 */
#include "alarms/Reminder.h"

namespace {

Reminder::Handler &handler()
{
    static Reminder::Handler h;
    return h;
}

} // namespace

void Reminder::show(const QString &text, bool sound)
{
    if (handler())
        handler()(text, sound);
}

void Reminder::setHandler(Handler h)
{
    handler() = std::move(h);
}
