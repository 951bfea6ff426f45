// The focus told again to a screen reader that comes late. Qt sends accessibility events only once
// its bridge to the accessibility bus is up: a window that took the focus before (the bridge is
// started after the clock's window is mapped, and a screen reader may be started after the clock)
// is never announced, and the reader does not know where the user is until the next key.
#pragma once

class AccessibleFocus
{
public:
    // From now on, each time accessibility becomes active while a window is active, that window
    // and its focus are announced once the bridge is ready (on the next turn of the event loop).
    static void retellWhenActive();

    // Announces the active window's activation and its focused widget now, if accessibility is
    // active; returns whether there was a focus to tell.
    static bool retell();
};
