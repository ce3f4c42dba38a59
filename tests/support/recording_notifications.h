#pragma once
// RecordingNotifications: DesktopNotifications for tests. Every notification asked for is kept, with
// the identifier it was given (1, 2, 3, ... unless `refuse` is set, which answers 0 as a session
// without a notification service does); a test injects what the service reports back: a click on a
// notification's default action, or its closing with a reason.

#include "platform/tray/desktop_notifications.h"

#include <vector>

namespace vellumo::test {

class RecordingNotifications : public DesktopNotifications {
public:
    struct Sent {
        quint32 id = 0;
        DesktopNotification notification;
    };

    quint32 notify(const DesktopNotification& notification) override {
        const quint32 id = refuse ? 0 : ++lastId;
        sent.push_back({id, notification});
        return id;
    }
    void close(quint32 id) override { closed.push_back(id); }

    void click(quint32 id) {
        if (onAction)
            onAction(id, QString::fromLatin1(DefaultAction));
    }
    void closeBy(quint32 id, quint32 reason) {
        if (onClosed)
            onClosed(id, reason);
    }

    bool refuse = false;
    quint32 lastId = 0;
    std::vector<Sent> sent;
    std::vector<quint32> closed;
};

} // namespace vellumo::test
