/*
 * Sends balloons to the desktop's notification service over the session bus and passes its
 * NotificationClosed and ActionInvoked signals on to the onClosed and onAction callbacks. The
 * constructor registers the image-data type and subscribes to both signals. When the session bus
 * is not connected, connected_ stays false, notify returns 0 and close does nothing.
 */
#include "platform/tray/dbus_desktop_notifications.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QImage>
#include <QVariantMap>

namespace vellumo {

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// The picture as the image-data hint carries it: RGBA, 8 bits a channel, rows as they lie in memory.
struct ImageData {
    QImage image;
};

QDBusArgument& operator<<(QDBusArgument& arg, const ImageData& data) {
    const QImage& img = data.image;
    arg.beginStructure();
    // Writes the fields in the hint's iiibiiay order: width, height, row stride, has-alpha true, 8
    // bits, 4 channels, then the raw pixels, which must therefore already be RGBA8888.
    arg << img.width() << img.height() << static_cast<int>(img.bytesPerLine()) << true << 8 << 4
        << QByteArray(reinterpret_cast<const char*>(img.constBits()), static_cast<int>(img.sizeInBytes()));
    arg.endStructure();
    return arg;
}

// Exists because registering the type with Qt D-Bus needs marshalling in both directions.
const QDBusArgument& operator>>(const QDBusArgument& arg, ImageData&) {
    // Never read: the hint only goes out.
    return arg;
}

} // namespace

} // namespace vellumo

// Declared outside the namespace so that QVariant::fromValue can wrap ImageData in the hints map.
Q_DECLARE_METATYPE(vellumo::ImageData)

namespace vellumo {

DbusDesktopNotifications::DbusDesktopNotifications() {
    // Registered before the first notify, since the hints map marshals ImageData through the type
    // system.
    qDBusRegisterMetaType<ImageData>();
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    connected_ = true;
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(NotificationClosed(quint32, quint32)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(ActionInvoked(quint32, QString)));
}

quint32 DbusDesktopNotifications::notify(const DesktopNotification& n) {
    if (!connected_)
        return 0;
    QVariantMap hints;
    // Sent as uchar so that the bus carries the byte the hint expects.
    hints.insert(QStringLiteral("urgency"), QVariant::fromValue(static_cast<uchar>(n.urgency)));
    hints.insert(QStringLiteral("desktop-entry"), QStringLiteral("vellumo"));
    if (!n.picture.isNull()) {
        // Scaled to at most 64 by 64 and converted to RGBA8888 to match the layout ImageData
        // writes.
        const QImage image = n.picture.pixmap(64, 64).toImage().convertToFormat(QImage::Format_RGBA8888);
        if (!image.isNull())
            hints.insert(QStringLiteral("image-data"), QVariant::fromValue(ImageData{image}));
    }
    QStringList actions;
    // The action list alternates keys and labels, so this is one action, "default", with an empty
    // label.
    if (n.clickable)
        actions << QString::fromLatin1(DefaultAction) << QString();
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("Notify"));
    call << QString::fromLatin1(AppName) << n.replacesId << QStringLiteral("vellumo") << n.summary << n.body << actions
         << hints << n.timeoutMs;
    // Waits at most NotifyTimeoutMs; an error, a time-out or an empty reply all give 0.
    const QDBusMessage reply = QDBusConnection::sessionBus().call(call, QDBus::Block, NotifyTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return 0;
    return reply.arguments().constFirst().toUInt();
}

void DbusDesktopNotifications::close(quint32 id) {
    if (!connected_ || id == 0)
        return;
    QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kPath, kInterface, QStringLiteral("CloseNotification"));
    call << id;
    // The reply is not awaited.
    QDBusConnection::sessionBus().call(call, QDBus::NoBlock);
}

// Connected by name in the constructor; an unset callback drops the signal.
void DbusDesktopNotifications::NotificationClosed(quint32 id, quint32 reason) {
    if (onClosed)
        onClosed(id, reason);
}

void DbusDesktopNotifications::ActionInvoked(quint32 id, const QString& action) {
    if (onAction)
        onAction(id, action);
}

} // namespace vellumo
