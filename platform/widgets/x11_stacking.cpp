/*
 * Sends Extended Window Manager Hints client messages to the X11 root window over Qt's own xcb
 * connection: a restack above the other windows, the stay-on-top state, an activation carrying the
 * time of a start-up id, and the "remove" message that ends start-up feedback. The requests first
 * check that the program runs on the xcb platform and, except for EndStartupFeedback, that the
 * window is already on the desktop. They then build either one 32-bit client message (sendToRoot)
 * or a run of 8-bit pieces (sendStartupMessage) and flush at once. Atoms are interned afresh on
 * each call, with a blocking round trip, and nothing is kept between calls.
 */
#include "platform/widgets/x11_stacking.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

namespace vellumo {

namespace {

xcb_connection_t* connection() {
    // Null without a QGuiApplication or off X11, where the native interface is absent, so every
    // caller tests the result before use.
    auto* app = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return app ? app->connection() : nullptr;
}

xcb_atom_t atom(xcb_connection_t* c, const char* name) {
    // only_if_exists is 0, so a missing atom is created; the call waits for the server's reply,
    // which xcb allocates and the caller must free.
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, static_cast<quint16>(std::strlen(name)), name), nullptr);
    if (!reply)
        return XCB_ATOM_NONE;
    const xcb_atom_t a = reply->atom;
    std::free(reply);
    return a;
}

xcb_window_t rootOf(xcb_connection_t* c) {
    // Always the first screen's root, the one the messages below are sent to.
    return xcb_setup_roots_iterator(xcb_get_setup(c)).data->root;
}

// The window's X11 id once it is on the desktop, 0 otherwise.
xcb_window_t shownWindow(QWidget* window) {
    if (!window)
        return 0;
    QWidget* top = window->window();
    // Checking windowHandle before winId keeps this from creating a native window for a widget not
    // yet shown.
    if (!top->isVisible() || !top->windowHandle())
        return 0;
    return static_cast<xcb_window_t>(top->winId());
}

void sendToRoot(xcb_connection_t* c, xcb_window_t window, xcb_atom_t type, const quint32 (&data)[5]) {
    xcb_client_message_event_t event;
    std::memset(&event, 0, sizeof event);
    event.response_type = XCB_CLIENT_MESSAGE;
    // Format 32: the five data words are read as 32-bit values, as the hints require.
    event.format = 32;
    event.window = window;
    event.type = type;
    for (int i = 0; i < 5; ++i)
        event.data.data32[i] = data[i];
    // Propagate 0 with these two masks is how the hints address the window manager, which listens
    // on the root window.
    xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT | XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(c);
}

// A startup-notification message: the text in pieces of 20 bytes, the first one of type _BEGIN.
void sendStartupMessage(xcb_connection_t* c, xcb_window_t window, const QByteArray& text) {
    const xcb_atom_t begin = atom(c, "_NET_STARTUP_INFO_BEGIN");
    const xcb_atom_t more = atom(c, "_NET_STARTUP_INFO");
    QByteArray bytes = text;
    // The NUL marks the end for the receiver. For example, 45 bytes plus the NUL make 46, sent as
    // 20, 20 and 6 bytes; the last piece's remaining bytes stay zero from the memset.
    bytes.append('\0');
    for (qsizetype at = 0; at < bytes.size(); at += 20) {
        xcb_client_message_event_t event;
        std::memset(&event, 0, sizeof event);
        event.response_type = XCB_CLIENT_MESSAGE;
        event.format = 8;
        event.window = window;
        event.type = at == 0 ? begin : more;
        std::memcpy(event.data.data8, bytes.constData() + at,
                    static_cast<std::size_t>(std::min<qsizetype>(20, bytes.size() - at)));
        // Start-up notification messages go to the root window with the property-change mask.
        xcb_send_event(c, 0, rootOf(c), XCB_EVENT_MASK_PROPERTY_CHANGE, reinterpret_cast<const char*>(&event));
    }
    xcb_flush(c);
}

} // namespace

bool OnX11() {
    return QGuiApplication::platformName() == QLatin1String("xcb") && connection();
}

bool OnWaylandOnly() {
    // startsWith also matches platform names that add a suffix to "wayland".
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

bool WaitUntilShown(QWidget* window, int timeoutMs) {
    if (!window)
        return false;
    QWindow* native = window->window()->windowHandle();
    if (!native)
        return false;
    QDeadlineTimer deadline(timeoutMs);
    while (!native->isExposed() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
    return native->isExposed();
}

bool RestackAbove(QWidget* window) {
    xcb_connection_t* c = OnX11() ? connection() : nullptr;
    const xcb_window_t id = c ? shownWindow(window) : 0;
    if (!id)
        return false;
    // Source 2: the request of a pager, which a window manager honours whoever has the focus.
    sendToRoot(c, id, atom(c, "_NET_RESTACK_WINDOW"), {2, 0, 0, 0, 0});
    return true;
}

bool SetAboveState(QWidget* window, bool above) {
    xcb_connection_t* c = OnX11() ? connection() : nullptr;
    const xcb_window_t id = c ? shownWindow(window) : 0;
    if (!id)
        return false;
    // Data: 1 add or 0 remove, the above atom, no second property, source 1 (an application).
    sendToRoot(c, id, atom(c, "_NET_WM_STATE"), {above ? 1u : 0u, atom(c, "_NET_WM_STATE_ABOVE"), 0, 1, 0});
    return true;
}

quint32 StartupIdTime(const QByteArray& startupId) {
    // The last "_TIME" is used. "id_TIME12345" gives 12345; "id_TIME" or "id_TIME12x" fail toUInt
    // and give 0, as does "id_TIME0".
    const qsizetype at = startupId.lastIndexOf("_TIME");
    if (at < 0)
        return 0;
    bool ok = false;
    const quint32 time = startupId.mid(at + 5).toUInt(&ok);
    return ok ? time : 0;
}

bool EndStartupFeedback(QWidget* window, const QByteArray& startupId) {
    xcb_connection_t* c = OnX11() ? connection() : nullptr;
    if (!c || !window || startupId.isEmpty())
        return false;
    // Any window of the program's may carry the message; it need not be shown.
    sendStartupMessage(c, static_cast<xcb_window_t>(window->window()->winId()), "remove: ID=" + startupId);
    return true;
}

bool ActivateFromStart(QWidget* window, const QByteArray& startupId) {
    xcb_connection_t* c = OnX11() ? connection() : nullptr;
    const xcb_window_t id = c ? shownWindow(window) : 0;
    if (!id)
        return false;
    if (!startupId.isEmpty())
        sendStartupMessage(c, id, "remove: ID=" + startupId);
    const quint32 time = StartupIdTime(startupId);
    if (time == 0)
        return false;
    // Source 1 (an application) with the time of the user's start: a window manager that prevents
    // focus stealing lets a window have the focus the user asked for at that time.
    sendToRoot(c, id, atom(c, "_NET_ACTIVE_WINDOW"), {1, time, 0, 0, 0});
    return true;
}

} // namespace vellumo
