#pragma once
// What the X11 window manager is asked directly, where Qt's own requests do not hold on every window
// manager. A raise (ConfigureWindow) from a program the user is not working in is refused by mutter,
// and a stay-on-top state set and taken back before the window manager has managed the window is lost.
// The Extended Window Manager Hints give requests that openbox, mutter, xfwm4 and KWin honour
// without moving the focus:
//
//   request              message (to the root window)   data
//   RestackAbove         _NET_RESTACK_WINDOW            source 2 (a pager), sibling none, Above
//   SetAboveState        _NET_WM_STATE                  1 add / 0 remove, _NET_WM_STATE_ABOVE, source 1
//   ActivateFromStart    _NET_ACTIVE_WINDOW             source 1, the time of the start-up id
//                        _NET_STARTUP_INFO              "remove: ID=<id>" (the start's feedback ends)
//
// Each does nothing and returns false when the program does not run on X11 or the window is not on
// the desktop. Stateless; GUI thread.

#include <QByteArray>

class QWidget;

namespace vellumo {

// True when the program's windows are X11 windows (the xcb platform).
bool OnX11();
// True when they are Wayland windows (no placement, raise or stacking for a program to ask).
bool OnWaylandOnly();
// Waits (at most timeoutMs, letting events run) until the window manager shows the window.
bool WaitUntilShown(QWidget* window, int timeoutMs = 1000);
bool RestackAbove(QWidget* window);
bool SetAboveState(QWidget* window, bool above);
// Activates the window with the time of a start-up id ("..._TIME<n>") and ends that start's feedback.
// Without a time in the id the window is activated as Qt does it.
bool ActivateFromStart(QWidget* window, const QByteArray& startupId);
// Ends the desktop's feedback of a start whose window is not shown (the program starts into the tray).
bool EndStartupFeedback(QWidget* window, const QByteArray& startupId);
// The time carried by a start-up id, 0 when it has none.
quint32 StartupIdTime(const QByteArray& startupId);

} // namespace vellumo
