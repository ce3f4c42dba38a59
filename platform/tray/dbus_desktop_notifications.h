#pragma once
// DbusDesktopNotifications: DesktopNotifications over the session bus (org.freedesktop.Notifications,
// see desktop_notifications.h for the call). Notify is answered within NotifyTimeoutMs or the balloon
// is lost (0): a hung service must not hold the program's only thread. Owned by
// desktopNotifications() for the whole run.

#include "platform/tray/desktop_notifications.h"

#include <QObject>

namespace vellumo {

class DbusDesktopNotifications : public QObject, public DesktopNotifications {
    Q_OBJECT
public:
    static constexpr int NotifyTimeoutMs = 2000;

    DbusDesktopNotifications();

    quint32 notify(const DesktopNotification& notification) override;
    void close(quint32 id) override;

private slots:
    void NotificationClosed(quint32 id, quint32 reason);
    void ActionInvoked(quint32 id, const QString& action);

private:
    bool connected_ = false;
};

} // namespace vellumo
