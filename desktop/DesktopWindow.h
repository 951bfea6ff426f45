// What the window system offers the clock's borderless window beyond Qt: staying off the
// taskbar and the pager, and being dragged by the window manager.
#pragma once

#include <QPoint>

class QSize;
class QWidget;

class DesktopWindow
{
public:
    // Asks the window manager to keep the window off the taskbar and the pager. Window managers
    // drop the request when the window is hidden: call it again after every show.
    static void keepOffTaskbar(QWidget *window);
    // The same for a window about to be mapped (from its show event): the states are written on
    // the window for the window manager to read as it maps it, so that no request follows while
    // it does.
    static void keepOffTaskbarWhenMapped(QWidget *window);

    // Lets the window manager move the window with the pointer, as if its title bar had been
    // grabbed; where it cannot (no window manager), returns false.
    static bool startMove(QWidget *window);

    // Shows a window that has not been shown yet, its map request sent to the X server before
    // its parts are shown: showing a widget is what starts Qt's accessibility bridge, and that
    // then runs while the window manager maps the window rather than before the window asks.
    static void showBeforeParts(QWidget *window);

    // Where a window of this size stands centred on the primary screen (halves rounded to even).
    static QPoint centredOnPrimary(const QSize &size);
};
