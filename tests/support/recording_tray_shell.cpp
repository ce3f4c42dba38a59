/*
 * Logs each notifyIcon call in full and keeps the icon table the way a shell would, keyed by
 * window and identifier. Texts are logged both raw and decoded from Windows-1252. Icons enter the
 * table only through an accepted add, and the callback message stored there is what inject later
 * posts, through MessageWindow, so that the owner sees injected codes and broadcasts from the
 * event loop.
 */
#include "tests/support/recording_tray_shell.h"

#include "platform/runtime/windows1252.h"

namespace vellumo::test {

bool RecordingTrayShell::notifyIcon(int message, const NotifyIconData& data) {
    ShellCall call;
    call.message = message;
    call.size = data.cbSize;
    call.flags = data.uFlags;
    call.hWnd = data.hWnd;
    call.uID = data.uID;
    call.callbackMessage = data.uCallbackMessage;
    call.hasIcon = !data.hIcon.isNull();
    call.iconKey = data.hIcon.cacheKey();
    call.rawTip = data.szTip;
    call.rawInfo = data.szInfo;
    call.rawTitle = data.szInfoTitle;
    call.tip = cp1252::decode(data.szTip);
    call.info = cp1252::decode(data.szInfo);
    call.infoTitle = cp1252::decode(data.szInfoTitle);
    call.timeoutOrVersion = data.uTimeoutOrVersion;
    call.infoFlags = data.dwInfoFlags;

    // Two windows may each hold an icon with the same identifier, so both values form the key.
    const std::pair<WindowHandle, quint32> key{data.hWnd, data.uID};
    const auto it = icons.find(key);
    // An add needs the key free, and a modify or a delete needs it held. Any other message, or a
    // set fail flag, is refused without touching the table.
    bool ok = !fail;
    if (ok && message == NIM_ADD)
        ok = it == icons.end();
    else if (ok && (message == NIM_MODIFY || message == NIM_DELETE))
        ok = it != icons.end();
    else if (ok)
        ok = false;
    if (ok && message == NIM_DELETE) {
        icons.erase(it);
    } else if (ok) {
        // operator[] creates the entry on an add; on a modify the entry already exists. Only the
        // fields whose flag is set change, so a modify with NIF_TIP alone keeps the callback
        // message and the balloon texts.
        Icon& icon = icons[key];
        if (data.uFlags & NIF_MESSAGE)
            icon.callbackMessage = data.uCallbackMessage;
        if (data.uFlags & NIF_ICON) {
            icon.hasIcon = call.hasIcon;
            icon.iconKey = call.iconKey;
        }
        if (data.uFlags & NIF_TIP)
            icon.tip = call.tip;
        // Balloon fields are taken only from a record at least SizeV2 long, so a shorter record
        // carrying NIF_INFO leaves them as they were.
        if ((data.uFlags & NIF_INFO) && data.cbSize >= static_cast<quint32>(SizeV2)) {
            icon.info = call.info;
            icon.infoTitle = call.infoTitle;
            icon.infoFlags = data.dwInfoFlags;
        }
        if (message == NIM_ADD)
            lastAdded = key;
    }
    // Refused calls are logged as well, with accepted false.
    call.accepted = ok;
    calls.push_back(call);
    return ok;
}

bool RecordingTrayShell::inject(qintptr code) {
    return inject(lastAdded.first, lastAdded.second, code);
}

bool RecordingTrayShell::inject(WindowHandle hWnd, quint32 uID, qintptr code) {
    const auto it = icons.find({hWnd, uID});
    if (it == icons.end())
        return false;
    // The message is posted, not sent, so the owner's handler runs when the event loop next turns.
    // uID goes as the first parameter and the code as the second.
    return MessageWindow::postMessage(hWnd, it->second.callbackMessage, static_cast<qintptr>(uID), code);
}

void RecordingTrayShell::recreateTaskbar() {
    // The icons are dropped before the broadcast, so an owner reacting to TaskbarCreated must add
    // its icons again.
    icons.clear();
    MessageWindow::broadcastMessage(MessageWindow::registerWindowMessage(QString::fromLatin1(TaskbarCreated)), 0, 0);
}

void RecordingTrayShell::trayGoes() {
    // The icon table is kept; only availability changes.
    available = false;
    MessageWindow::broadcastMessage(MessageWindow::registerWindowMessage(QString::fromLatin1(TrayGone)), 0, 0);
}

const RecordingTrayShell::Icon* RecordingTrayShell::icon(WindowHandle hWnd, quint32 uID) const {
    const auto it = icons.find({hWnd, uID});
    return it == icons.end() ? nullptr : &it->second;
}

std::vector<ShellCall> RecordingTrayShell::callsOf(int message) const {
    std::vector<ShellCall> out;
    for (const ShellCall& c : calls)
        if (c.message == message)
            out.push_back(c);
    return out;
}

} // namespace vellumo::test
