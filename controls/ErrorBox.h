// The error box: how every error that ends a command or event is shown to the user, who then
// carries on.
#pragma once

#include <QString>

#include <functional>

class QWidget;

class ErrorBox
{
public:
    // The program's title, the caption of its boxes.
    static QString title();

    // The text as shown: a full stop is added when the last character sorts after the full stop
    // (letters and digits do).
    static QString text(const QString &message);

    // Shows the message in a modal box with a stop icon and "OK". The box opens from the event
    // loop, after the handler that failed has returned, so that a timer whose handler failed
    // keeps ticking while the box is open.
    static void show(const QString &message);

    // The same box opened at once, for when no event loop is left to open it (at exit).
    static void showNow(const QString &message);

    // Runs a command or event handler; an error that escapes it is shown, and the program goes on.
    static void guard(const std::function<void()> &handler);

    // Tests see the shown texts here instead of a box (an empty function restores the box).
    static void setSink(std::function<void(const QString &shownText)> sink);
};
