#pragma once
// DesktopNotifications: the desktop's notification service, where a balloon goes when no tray can
// show it (no notification area, or a status-notifier tray whose host hands balloons on to the
// desktop). One notification is one call of Notify on org.freedesktop.Notifications:
//
//   argument         value
//   app_name         "Vellumo"
//   replaces_id      the notification it takes the place of, 0 for a new one
//   app_icon         "vellumo" (the desktop entry's icon; the picture itself goes in image-data)
//   summary, body    the balloon's title and text
//   actions          "default" with an empty label: a click on the notification
//   hints            urgency (byte) 1 normal, 2 critical; desktop-entry "vellumo"; image-data
//                    (iiibiiay: width, height, row stride, alpha, 8 bits, 4 channels, RGBA bytes)
//   expire_timeout   milliseconds, -1 for the service's own
//
// What the service reports back (NotificationClosed with its reason, ActionInvoked with the action's
// key) goes to the one listener, the tray shell.
//
// desktopNotifications() is the service in force: the session bus's unless a test installs another.
// The caller keeps ownership of what it installs. GUI thread only.

#include <QIcon>
#include <QString>
#include <QtGlobal>

#include <functional>

namespace vellumo {

struct DesktopNotification {
    QString summary;
    QString body;
    QIcon picture;
    int urgency = 1; // 0 low, 1 normal, 2 critical
    int timeoutMs = -1;
    quint32 replacesId = 0;
    bool clickable = true; // offers the "default" action
};

class DesktopNotifications {
public:
    static constexpr const char* AppName = "Vellumo";
    static constexpr const char* DefaultAction = "default";
    // NotificationClosed's reasons.
    static constexpr quint32 Expired = 1, Dismissed = 2, ClosedByCall = 3;

    virtual ~DesktopNotifications() = default;
    // The notification's identifier, 0 when no service took it.
    virtual quint32 notify(const DesktopNotification& notification) = 0;
    virtual void close(quint32 id) = 0;

    std::function<void(quint32 id, quint32 reason)> onClosed;
    std::function<void(quint32 id, const QString& action)> onAction;
};

DesktopNotifications& desktopNotifications();
// Installs a service for the rest of the process (nullptr goes back to the session bus's).
void setDesktopNotifications(DesktopNotifications* service);

class ScopedDesktopNotifications {
public:
    explicit ScopedDesktopNotifications(DesktopNotifications& service);
    ~ScopedDesktopNotifications();
    ScopedDesktopNotifications(const ScopedDesktopNotifications&) = delete;
    ScopedDesktopNotifications& operator=(const ScopedDesktopNotifications&) = delete;

private:
    DesktopNotifications* previous_;
};

} // namespace vellumo
