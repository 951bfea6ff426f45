// Handing a text (a web address, or a mail address with "mailto:") to the desktop to open with
// the user's chosen program, and learning when it could not.
#pragma once

#include <QString>

#include <functional>

class ShellOpen
{
public:
    // Asks the desktop to open the text: its opener xdg-open, or Qt's desktop services where
    // there is none. `failed` runs later, from the event loop, when the desktop could not: no
    // opener started, or xdg-open ended with a failure (no program for the address, which it
    // finds out at once). A program still running is never waited for.
    static void open(const QString &text, const std::function<void()> &failed = {});

    // Tests see the texts here instead of the desktop starting anything, and answer whether it
    // opened (an empty function restores the desktop).
    static void setSink(std::function<bool(const QString &text)> sink);
};
