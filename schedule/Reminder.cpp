/*
 * Hands a reminder to the handler the program set, and a request to put one off to the snoozer,
 * both held in function-local statics. While the handler runs, showing() gives the source of the
 * reminder it was called for.
 */
#include "schedule/Reminder.h"

#include <utility>

namespace {

Reminder::Handler &handler()
{
    static Reminder::Handler h;
    return h;
}

Reminder::Snoozer &snoozer()
{
    static Reminder::Snoozer s;
    return s;
}

// The reminder being shown, while the handler runs (a handler may show another one nested).
Reminder::Source &current()
{
    static Reminder::Source source;
    return source;
}

} // namespace

void Reminder::show(const QString &text, bool sound)
{
    show(text, sound, Source{0, text, sound});
}

void Reminder::show(const QString &text, bool sound, const Source &source)
{
    if (!handler())
        return;
    // Put back afterwards, so that once a nested reminder returns, showing() names the outer one
    // again.
    Source before = std::exchange(current(), source);
    handler()(text, sound);
    current() = std::move(before);
}

void Reminder::setHandler(Handler h)
{
    handler() = std::move(h);
}

Reminder::Source Reminder::showing()
{
    return current();
}

bool Reminder::snooze(const Source &source, int minutes)
{
    if (!snoozer())
        return false;
    snoozer()(source, minutes);
    return true;
}

void Reminder::setSnoozer(Snoozer s)
{
    snoozer() = std::move(s);
}
