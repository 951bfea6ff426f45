// Accessible names that can be held back while the first window is made. The first name given
// to any widget starts Qt's accessibility bridge, some milliseconds of session-bus set-up; held
// back until the window has asked to be mapped, that time runs while the window manager maps it.
#pragma once

#include <QString>

class QWidget;

class AccessibleNames
{
public:
    // Gives the widget its accessible name now, or, while names are held back, on release().
    static void set(QWidget *widget, const QString &name);
    // The same for its accessible description.
    static void setDescription(QWidget *widget, const QString &description);
    // A hint that is the widget's name: shown as its tool tip where the pointer rests, as Qt shows
    // a tool tip, and given to screen readers as the name only (through set()). Qt tells a widget's
    // tool tip as its description too, which Orca then says again after the same name.
    static void setNamingHint(QWidget *widget, const QString &hint);
    // The hint set with setNamingHint.
    static QString namingHint(const QWidget *widget);

    // From now until release(), names and descriptions given through set() and setDescription()
    // wait.
    static void holdBack();
    // Gives every waiting widget that still exists its last name and description, and stops
    // holding them back.
    static void release();
};
