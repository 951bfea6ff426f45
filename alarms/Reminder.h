// How a due alarm reaches the user: the alert sound and the "Warning" box. The alarm rules call
// show(); the program installs the desktop's way of doing it, tests a recorder of their own.
#pragma once

#include <QString>

#include <functional>

class Reminder
{
public:
    using Handler = std::function<void(const QString &text, bool sound)>;

    // Hands the reminder to the installed handler; nothing happens without one.
    static void show(const QString &text, bool sound);
    static void setHandler(Handler handler);
};
