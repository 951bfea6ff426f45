// Saying a short text to the screen reader: a change that no move of the focus and no control of
// its own tells (a reminder put off, an alarm deleted, a time refused, a link that does not open,
// an empty list).
#pragma once

#include <QString>

class QWidget;

// Qt 6.4 has no announcement (QAccessibleAnnouncementEvent came with Qt 6.8), and Orca 43 says
// nothing of the name and description changes Qt 6.4 sends: their value is the object, not the
// text ("Could not process object:property-change"). What Orca does say, wherever the focus is
// and after what it is saying (it queues, it does not cut in), is an object of the notification
// role that starts showing: "уведомление" and its name. Each text is such an object, a pixel in
// its window's top-left corner beneath the controls that draws nothing, gone a while later
// (docs/DEVELOPING.md has what was measured).
class ReaderNotice
{
public:
    // How long a text's notification stays, for a reader's review.
    static constexpr int ShownMs = 10000;

    // Says the text in `near`'s window, or, when there is none or it is hidden, in the active
    // window or else another window of the program that is shown. Nothing happens while no
    // screen reader listens (QAccessible::isActive).
    static void say(const QString &text, QWidget *near = nullptr);
};
