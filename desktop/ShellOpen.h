// Handing a text (a web address, or a mail address with "mailto:") to the desktop to open with
// the user's chosen program.
#pragma once

#include <QString>

#include <functional>

class ShellOpen
{
public:
    // Asks the desktop (xdg-open and the like) to open the text. The result is not looked at: a
    // desktop with no program for it shows nothing, and nothing is reported.
    static void open(const QString &text);

    // Tests see the texts here instead of the desktop starting anything (an empty function
    // restores the desktop).
    static void setSink(std::function<void(const QString &text)> sink);
};
