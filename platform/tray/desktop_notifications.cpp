#include "platform/tray/desktop_notifications.h"

#include "platform/tray/dbus_desktop_notifications.h"

#include <QCoreApplication>
#include <QPointer>

namespace vellumo {

namespace {
DesktopNotifications* g_current = nullptr;
} // namespace

DesktopNotifications& desktopNotifications() {
    if (g_current)
        return *g_current;
    // Made on first use and owned by the application object, so that it goes before Qt does.
    static QPointer<DbusDesktopNotifications> bus;
    if (!bus) {
        bus = new DbusDesktopNotifications;
        bus->setParent(QCoreApplication::instance());
    }
    return *bus;
}

void setDesktopNotifications(DesktopNotifications* service) {
    g_current = service;
}

ScopedDesktopNotifications::ScopedDesktopNotifications(DesktopNotifications& service) : previous_(g_current) {
    g_current = &service;
}
ScopedDesktopNotifications::~ScopedDesktopNotifications() {
    g_current = previous_;
}

} // namespace vellumo
