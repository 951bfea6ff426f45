#include "desktop/DesktopWindow.h"
#include "platform/Rounding.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// The X connection of a window on the xcb platform; none elsewhere, or before it has a window.
xcb_connection_t *connectionOf(QWidget *window)
{
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() != QLatin1String("xcb") || !x11 || !window->windowHandle())
        return nullptr;
    return x11->connection();
}

// _NET_WM_STATE and the two states that keep a window off the taskbar and the pager, asked for
// together: one round trip. False when the server has none of them.
bool stateAtoms(xcb_connection_t *c, xcb_atom_t (&atoms)[3])
{
    const char *names[] = {"_NET_WM_STATE", "_NET_WM_STATE_SKIP_TASKBAR", "_NET_WM_STATE_SKIP_PAGER"};
    xcb_intern_atom_cookie_t cookies[3];
    for (int i = 0; i < 3; ++i)
        cookies[i] = xcb_intern_atom(c, 0, uint16_t(strlen(names[i])), names[i]);
    bool all = true;
    for (int i = 0; i < 3; ++i) {
        xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(c, cookies[i], nullptr);
        atoms[i] = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        all = all && atoms[i] != XCB_ATOM_NONE;
        free(reply);
    }
    return all;
}

} // namespace

void DesktopWindow::showBeforeParts(QWidget *window)
{
    // The parts that show with the window: all but those hidden on purpose.
    QList<QWidget *> parts;
    for (QWidget *part : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        if (!part->isWindow()
            && !(part->testAttribute(Qt::WA_WState_ExplicitShowHide) && part->testAttribute(Qt::WA_WState_Hidden)))
            parts.append(part);
    }
    for (QWidget *part : parts)
        part->hide();
    // Qt leaves the map request in the connection's buffer until it next waits for events.
    QMetaObject::Connection flush;
    auto *x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (QGuiApplication::platformName() == QLatin1String("xcb") && x11 && x11->connection()) {
        window->winId();
        flush = QObject::connect(window->windowHandle(), &QWindow::visibleChanged, window,
                                 [c = x11->connection()](bool visible) {
                                     if (visible)
                                         xcb_flush(c);
                                 });
    }
    window->show();
    QObject::disconnect(flush);
    for (QWidget *part : parts)
        part->show();
}

void DesktopWindow::keepOffTaskbar(QWidget *window)
{
    xcb_connection_t *c = connectionOf(window);
    xcb_atom_t atoms[3];
    if (!c || !stateAtoms(c, atoms))
        return;
    // The EWMH request to a mapped window's manager: add both states (source: an application).
    xcb_client_message_event_t message = {};
    message.response_type = XCB_CLIENT_MESSAGE;
    message.format = 32;
    message.window = xcb_window_t(window->winId());
    message.type = atoms[0];
    message.data.data32[0] = 1;
    message.data.data32[1] = atoms[1];
    message.data.data32[2] = atoms[2];
    message.data.data32[3] = 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char *>(&message));
    xcb_flush(c);
}

void DesktopWindow::keepOffTaskbarWhenMapped(QWidget *window)
{
    xcb_connection_t *c = connectionOf(window);
    xcb_atom_t atoms[3];
    if (!c || !stateAtoms(c, atoms))
        return;
    const xcb_window_t id = xcb_window_t(window->winId());
    // Added to the states already there (Qt writes its own as it maps the window, keeping ours),
    // each once however often the window is shown.
    xcb_get_property_reply_t *held =
        xcb_get_property_reply(c, xcb_get_property(c, 0, id, atoms[0], XCB_ATOM_ATOM, 0, 1024), nullptr);
    const auto *have = held && held->format == 32 ? static_cast<const xcb_atom_t *>(xcb_get_property_value(held))
                                                  : nullptr;
    const int count = have ? xcb_get_property_value_length(held) / 4 : 0;
    xcb_atom_t add[2];
    int adding = 0;
    for (xcb_atom_t wanted : {atoms[1], atoms[2]}) {
        if (std::find(have, have + count, wanted) == have + count)
            add[adding++] = wanted;
    }
    free(held);
    if (adding)
        xcb_change_property(c, XCB_PROP_MODE_APPEND, id, atoms[0], XCB_ATOM_ATOM, 32, adding, add);
}

bool DesktopWindow::startMove(QWidget *window)
{
    QWindow *handle = window->windowHandle();
    return handle && handle->startSystemMove();
}

QPoint DesktopWindow::centredOnPrimary(const QSize &size)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return screen.topLeft()
        + QPoint(Round((screen.width() - size.width()) / 2.0), Round((screen.height() - size.height()) / 2.0));
}
