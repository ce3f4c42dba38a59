// vellumo: the main program. Everything it does lives in the app libraries; this only makes the
// application object, the module-level state, the station and its window, and runs the message loop.
#include "app/core/mod_vellumo.h"
#include "app/core/text_ids.h"
#include "app/station/station.h"
#include "app/windows/main/frm_main.h"
#include "platform/hosting/control_loader.h"
#include "platform/net/running_copy_door.h"
#include "platform/runtime/termination_signals.h"
#include "platform/runtime/ui_hooks.h"
#include "platform/settings/file_registry.h"
#include "platform/shell/process_shell_start.h"
#include "platform/widgets/qt_ui_hooks.h"
#include "platform/widgets/screen_fit.h"
#include "platform/widgets/x11_stacking.h"

#include <QApplication>
#include <QDir>

#include <csignal>
#include <cstdio>
#include <unistd.h>

int main(int argc, char** argv) {
    // The launcher hands the program its own output and ends; when that output was a pipe whose reader
    // has gone, a line written to it must fail quietly, not end the program.
    std::signal(SIGPIPE, SIG_IGN);
    // A request to end (SIGTERM, SIGINT, SIGHUP) goes through the program's own quit path once the
    // window is there; one that comes before waits for it.
    vellumo::TerminationSignals endRequests;
    const bool noDisplay = qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
    if (noDisplay && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        std::fprintf(stderr, "vellumo: no display found; running without windows on the offscreen platform. "
                             "Messages are still received and stored.\n");
    }
    // In a Wayland session with Xwayland the program runs on X11: a Wayland compositor cannot be asked
    // to place a window, raise it or show it without giving it the keyboard, and a received message
    // must do all three. The user's own choice of platform stands.
    if (!qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") && !qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "xcb");
    // The desktop's token of this start, read before Qt takes it for the first window: a second start
    // hands it to the running copy instead.
    const QByteArray activationToken = !qEnvironmentVariableIsEmpty("XDG_ACTIVATION_TOKEN")
                                           ? qgetenv("XDG_ACTIVATION_TOKEN")
                                           : qgetenv("DESKTOP_STARTUP_ID");
    QApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("Vellumo"));
    // The program lives in the tray: hiding the last window does not end it.
    app.setQuitOnLastWindowClosed(false);
    // Every window opens wholly on the screen, however small the screen or large the scale.
    vellumo::ScreenFit screenFit;
    app.installEventFilter(&screenFit);

    vellumo::QtUiHooks desktopHooks;
    if (QApplication::platformName() != QStringLiteral("offscreen"))
        vellumo::setUiHooks(&desktopHooks);

    const QString programFolder = QCoreApplication::applicationDirPath();
    vellumo::FileRegistry registry;
    vellumo::ProcessShellStart shell;
    vellumo::modVellumo state(programFolder, registry, shell);
    // An installed copy keeps the user's files in the user's own folders; the first run makes them.
    QString folderError;
    if (!state.Folders().make(&folderError)) {
        std::fprintf(stderr, "vellumo: cannot make the folder of your files, %s\n", qUtf8Printable(folderError));
        return 1;
    }
    // The boxes' standard buttons speak the program's language, once its string table is loaded.
    desktopHooks.setButtonText([&state](int answer) { return state.Localisation.ButtonText(answer); });
    vellumo::ControlLoader loader(programFolder);
    // A document that no program opens, on a desktop that offers no chooser: the user is told.
    vellumo::setNoProgramNotice([&state](const QString& file) {
        vellumo::ui().messageBox(
            state.GetString(vellumo::txt::NoProgramForDocument).replace(QStringLiteral("%1"), file),
            vellumo::mb::Information, QStringLiteral("Vellumo"));
    });

    vellumo::Station station(state);
    // Started from a terminal, the program says where it listens; started by the launcher or the
    // desktop's log-on, its output is no terminal and it says nothing.
    if (::isatty(STDERR_FILENO))
        station.setListeningNotice([](const QString& line) { std::fprintf(stderr, "%s\n", qUtf8Printable(line)); });
    if (!station.Start()) {
        if (station.StartFailure().isEmpty()) {
            // Another copy runs in this folder: its window comes up instead, and this start ends.
            const auto pid = vellumo::RunningCopyDoor::askToShow(state.DataFolder(), activationToken);
            const QString folder = QDir::toNativeSeparators(state.DataFolder());
            if (pid)
                std::fprintf(stderr, "vellumo: a copy already runs for %s (process %lld); its window is shown.\n",
                             qUtf8Printable(folder), static_cast<long long>(*pid));
            else
                std::fprintf(stderr, "vellumo: a copy already runs for %s; it does not answer.\n",
                             qUtf8Printable(folder));
            return 0;
        }
        std::fprintf(stderr, "vellumo: cannot take the lock of the program folder: %s\n",
                     station.StartFailure().toLocal8Bit().constData());
        return 1;
    }
    vellumo::frmMain window(station, loader);
    window.Form_Load();
    // Started into the tray, no window comes to end the desktop's start-up feedback (a busy pointer).
    if (!window.isVisible())
        vellumo::EndStartupFeedback(&window, activationToken);

    // The end of the desktop session and the termination signals quit as a Yes to the quit question
    // does: the other windows closed, the tray icon removed, the lock released; the store closes as
    // the station goes, after the loop.
    QObject::connect(&endRequests, &vellumo::TerminationSignals::Received, &window,
                     [&window] { window.EndWithoutAsking(); });
    QObject::connect(&app, &QCoreApplication::aboutToQuit, &window, [&window] { window.EndWithoutAsking(); });
    endRequests.watch();

    const int code = app.exec();
    vellumo::setUiHooks(nullptr);
    return code;
}
